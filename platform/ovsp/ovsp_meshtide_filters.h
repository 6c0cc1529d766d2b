#pragma once

#include "platform/ovsp/ovsp_denormal.h"

// Fixed-frequency one-pole filter of the modulation effect.
namespace ovsp_meshtide {

// First-order low- or high-pass by the bilinear transform, prewarped to its corner frequency.
struct OnePoleFilter {
    OnePoleFilter(float hz, bool isHighPass) noexcept;

    // Clears the state and recomputes the coefficients for the new rate.
    void setSampleRate(float rate) noexcept;
    void clear() noexcept { x1 = y1 = 0.0f; }
    [[nodiscard]] float process(float x) noexcept;

    float b0 = 1.0f, b1 = 0.0f, a1 = 0.0f;
    float x1 = 0.0f, y1 = 0.0f;
    float frequency;
    float sampleRate = 44100.0f;
    bool highPass;

private:
    void computeCoefficients() noexcept;
};

inline float OnePoleFilter::process(float x) noexcept {
    y1 = ovsp_flush(b0 * x + b1 * x1 - a1 * y1);
    x1 = x;
    return y1;
}

} // namespace ovsp_meshtide
