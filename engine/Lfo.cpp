/*
 * Reads LFO waveforms: each entry wraps the new phase into 0..1, builds the point of settings and
 * phase, and shapes it, a voice's LFO through the settings' shared memo.
 */
#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::dsp {

namespace {

// Fractional part of x; a result of 1 or more (rounding) becomes 0.
float wrapUnit(float x) noexcept {
    if (!std::isfinite(x)) return 0.0f;
    const float f = x - std::floor(x);
    // An x just below an integer, such as -1e-9, gives x - floor(x) rounded to 1.0f, which wraps
    // to 0.
    return f >= 1.0f ? 0.0f : f;
}

float lfoValueAt(const LfoPoint& at) noexcept {
    const LfoShape shape = LfoShape::fromSettings(at.shape, at.skew, at.warp);
    // The phase setting, clamped to 0..1, shifts the read position before it is wrapped again.
    return shape.valueAt(wrapUnit(at.phase + std::clamp(at.offset, 0.0f, 1.0f)));
}

LfoPoint pointOf(const LfoSettings& settings, float phase) noexcept {
    return {settings.shape, settings.skew, settings.warp, settings.phase, phase};
}

} // namespace

float runLfoWaveform(LfoState& lfo, float newPhase, const LfoSettings& settings) noexcept {
    lfo.phase = wrapUnit(newPhase);
    lfo.output = lfoValueAt(pointOf(settings, lfo.phase));
    return lfo.output;
}

void moveLfo(LfoState& lfo, float newPhase) noexcept {
    lfo.phase = wrapUnit(newPhase);
}

float runVoiceLfo(LfoState& lfo, float newPhase, const LfoSettings& settings) noexcept {
    lfo.phase = wrapUnit(newPhase);
    const LfoPoint at = pointOf(settings, lfo.phase);
    lfo.output = settings.voicePoint.get(at, [&at] { return lfoValueAt(at); });
    return lfo.output;
}

} // namespace zorvalinth::dsp
