#include "platform/ovsp/ovsp_swirlane_section.h"

#include "platform/ovsp/ovsp_convert.h"
#include "platform/ovsp/ovsp_denormal.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovsp_swirlane {

namespace {
constexpr float kDesignRate = 44100.0f;
constexpr float kFeedbackCutoff = 11000.0f; // Hz
} // namespace

PhaserSection::PhaserSection() {
    // Measured notch curve: 216.5 Hz at the bottom, 3350.8 Hz in the middle, 11390.8 Hz on top.
    for (int i = 0; i < kTableSize; ++i) {
        const double a = i / 4000.0;
        frequencyTable[i] = static_cast<float>(39150.513 * a * a * a - 22961.01 * a * a * a * a -
                                               8732.7785 * a * a + 3717.5425 * a + 216.50643);
    }
    setSampleRate(kDesignRate);
    setSweep(0.0f);
}

void PhaserSection::setSweep(float position) noexcept {
    const float p = std::clamp((position + 1.0f) * 0.5f * 4000.0f, 0.0f, 4000.0f);
    const int i = std::min(ovsp_to_int(p), kTableSize - 2);
    const float frac = p - static_cast<float>(i);
    const float f = (1.0f - frac) * frequencyTable[i] + frac * frequencyTable[i + 1];
    if (std::fabs(f - lastFrequency) >= 1e-12f) {
        lastFrequency = f;
        const float t =
            std::tan(cornerAt(f, lpSampleRate) * std::numbers::pi_v<float> / lpSampleRate);
        coefficient = (t - 1.0f) / (t + 1.0f);
    }
}

void PhaserSection::setSampleRate(float rate) noexcept {
    riseTime = fallTime = 0.01f;
    riseCoefficient = std::exp(-1.0f / (rate * riseTime));
    fallCoefficient = std::exp(-1.0f / (rate * fallTime));
    // Every corner stays where the 44.1 kHz design puts it, so the response does not move with
    // the host rate.
    lpSampleRate = rate;
    const double cutoff = cornerAt(lpCutoff, rate);
    lpOmega = 2.0 * std::numbers::pi * cutoff;
    lpK = lpOmega / std::tan(std::numbers::pi * cutoff / lpSampleRate);
    lpB0 = lpB1 = lpOmega / (lpK + lpOmega);
    lpA1 = (lpOmega - lpK) / (lpK + lpOmega);
    feedbackFilter.setSampleRate(rate);
    feedbackFilter.setFrequency(cornerAt(kFeedbackCutoff, rate));
    lastFrequency = -1.0f; // the next sweep recomputes the all-pass coefficient
}

void PhaserSection::clearSignal() noexcept {
    for (Stage& s : stage)
        s.x1 = s.y1 = 0.0f;
    lpX1 = lpY1 = 0.0f;
    clearBiquad(feedbackFilter);
    lastOutput = 0.0f;
}

void PhaserSection::reset() noexcept {
    clearSignal();
    amount = 0.0f;
    lastTarget = 0.0f;
    clearPending = false;
}

} // namespace ovsp_swirlane
