#pragma once

#include "engine/ovsp/ovsp_denormal.h"

// Fixed-frequency one-pole filter of the modulation effect.
namespace ovsp_meshtide {

// First-order low- or high-pass by the bilinear transform, prewarped to its corner frequency.
struct OnePoleFilter {
    OnePoleFilter(float hz, bool isHighPass) noexcept;

    // Clears the state and recomputes the coefficients for the new rate.
    void setSampleRate(float rate) noexcept;
    void clear() noexcept { x1 = y1 = 0.0f; }
    [[nodiscard]] float process(float x) noexcept;
    // process(x[i]) into y[i] for each of n frames, x and y apart: the feed-forward half of every
    // frame in a straight loop, then the recursion alone.
    void processBlock(const float* x, float* y, int n) noexcept;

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

inline void OnePoleFilter::processBlock(const float* x, float* y, int n) noexcept {
    if (n <= 0) return;
    y[0] = b0 * x[0] + b1 * x1;
    for (int i = 1; i < n; ++i)
        y[i] = b0 * x[i] + b1 * x[i - 1];
    float last = y1;
    for (int i = 0; i < n; ++i)
        y[i] = last = ovsp_flush(y[i] - a1 * last);
    x1 = x[n - 1];
    y1 = last;
}

} // namespace ovsp_meshtide
