#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::dsp {

namespace {

// Fractional part of x; a result of 1 or more (rounding) becomes 0.
float wrapUnit(float x) noexcept {
    if (!std::isfinite(x)) return 0.0f;
    const float f = x - std::floor(x);
    return f >= 1.0f ? 0.0f : f;
}

} // namespace

float runLfoWaveform(LfoState& lfo, float newPhase, const LfoSettings& settings) noexcept {
    const LfoShape shape = LfoShape::fromSettings(settings.shape, settings.skew, settings.warp);
    lfo.phase = wrapUnit(newPhase);
    lfo.output = shape.valueAt(wrapUnit(lfo.phase + std::clamp(settings.phase, 0.0f, 1.0f)));
    return lfo.output;
}

} // namespace zorvalinth::dsp
