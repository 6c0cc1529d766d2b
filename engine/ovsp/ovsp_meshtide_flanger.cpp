#include "engine/ovsp/ovsp_meshtide_flanger.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_denormal.h"
#include "engine/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>

namespace ovsp_meshtide {

namespace {
constexpr float kTableSize = 512.0f;
constexpr float kSpanMs = 5.0f; // the two lines of a channel always add up to this
} // namespace

Flanger::Flanger() {
    // Parabolic segments rising to 1 and back, then the same negated: a rounded triangle.
    for (int i = 0; i < 128; ++i) {
        const float v = static_cast<float>(i) / 128.0f * (static_cast<float>(i) / 128.0f);
        flangeTable[i] = v;
        flangeTable[128 + i] = 1.0f - v;
        flangeTable[256 + i] = -v;
        flangeTable[384 + i] = -(1.0f - v);
    }
    increment = rate * kTableSize / lfoSampleRate;
    updateRegenTarget();
}

void Flanger::setSampleRate(float sampleRate) noexcept {
    for (ModLine* line : {&lineA, &lineC, &lineB, &lineD})
        line->setSampleRate(sampleRate);
    for (int c = 0; c < 2; ++c) {
        flangeLowPass[c].setSampleRate(sampleRate);
        flangeHighPass[c].setSampleRate(sampleRate);
    }
    lfoSampleRate = sampleRate;
    increment = rate * kTableSize / lfoSampleRate;
    for (LinearRamp* ramp : {&rampA, &rampB, &rampC})
        ramp->setTimes(ramp->upTime, sampleRate);
}

void Flanger::clear() noexcept {
    for (ModLine* line : {&lineA, &lineC, &lineB, &lineD})
        line->clear();
    for (int c = 0; c < 2; ++c) {
        flangeLowPass[c].clear();
        flangeHighPass[c].clear();
    }
    feedbackL = feedbackR = 0.0f;
}

void Flanger::setRate(float hz) noexcept {
    rate = hz;
    increment = hz * kTableSize / lfoSampleRate;
}

void Flanger::setRegenDb(float db) noexcept {
    regenDb = db;
    updateRegenTarget();
}

void Flanger::setInvert(bool on) noexcept {
    invert = on;
    updateRegenTarget();
}

void Flanger::updateRegenTarget() noexcept {
    regenTarget = ovsp_db_to_gain(regenDb) * (invert ? -1.0f : 1.0f);
}

// The lines take their delays from the glides at the next frame processed, so only the sweep and
// the glides move here. A swept delay has the glides chase it every frame, which has no shortcut.
void Flanger::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    if (depth == 0.0f) {
        phase = ovsp_phase_after(phase, increment, frames, kTableSize);
        const float c = std::clamp(manual, 0.0f, kSpanMs);
        rampA.pass(c, frames);
        rampB.pass(c + offset, frames);
    } else {
        for (std::int64_t i = 0; i < frames; ++i) {
            const float c = std::clamp(sweep() * depth + manual, 0.0f, kSpanMs);
            static_cast<void>(rampA.next(c));
            static_cast<void>(rampB.next(c + offset));
        }
    }
    rampC.pass(regenTarget, frames);
    regen = rampC.output;
}

float Flanger::sweep() noexcept {
    phase += increment;
    if (phase >= kTableSize)
        phase -= kTableSize;
    else if (phase < 0.0f)
        phase += kTableSize;
    const int i = std::clamp(ovsp_to_int(phase), 0, 511);
    const float f = phase - static_cast<float>(i);
    return flangeTable[i] + f * (flangeTable[(i + 1) & 511] - flangeTable[i]);
}

float Flanger::channel(int c, float x, ModLine& first, ModLine& second) noexcept {
    const float filtered = flangeLowPass[c].process(flangeHighPass[c].process(x));
    const float a = first.read();
    first.write(filtered);
    const float b = second.read();
    second.write(filtered);
    return a + b;
}

void Flanger::process(const float* inL, const float* inR, float* outL, float* outR,
                      int frames) noexcept {
    for (int i = 0; i < frames; ++i) {
        const float c = std::clamp(sweep() * depth + manual, 0.0f, kSpanMs);
        const float b = rampA.next(c);
        lineA.setDelayMs(b);
        lineB.setDelayMs(kSpanMs - b);
        const float o = rampB.next(c + offset);
        lineC.setDelayMs(o);
        lineD.setDelayMs(std::clamp(kSpanMs - o, 0.0f, kSpanMs));
        const float fb = rampC.next(regenTarget);
        regen = fb;

        const float l = inL[i];
        const float r = inR[i];
        outL[i] = feedbackL = channel(0, l + fb * feedbackL, lineA, lineB);
        outR[i] = feedbackR = channel(1, r + fb * feedbackR, lineC, lineD);
    }
    feedbackL = ovsp_flush(feedbackL);
    feedbackR = ovsp_flush(feedbackR);
}

} // namespace ovsp_meshtide
