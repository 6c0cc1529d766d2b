// Curve functions the engine's modulators and the editor's module pictures share, so that a
// picture always draws what the engine plays. Pure; any thread.
#pragma once

#include <algorithm>
#include <cmath>

namespace zorvalinth::dsp {

// The LFO's shape settings and its waveform over one cycle.
struct LfoShape {
    float shape = 0.25f;    // 0 double sine, 0.25 sine, 0.75 triangle, 1 square; blends between
    float skewPoint = 0.5f; // 0.001..0.999: triangle peak and square duty
    float skewBend = 0.0f;  // 2 x skewPoint - 1
    float warpBend = 0.0f;  // -1..1, bends the output

    // From the 0..1 settings: shape, skew and warp are clamped first.
    [[nodiscard]] static LfoShape fromSettings(float shape, float skew, float warp) noexcept;

    // Bends x in 0..1: amount 0 leaves it, +1 gives an exponential rise, -1 a logarithmic one.
    [[nodiscard]] static float bend(float amount, float x) noexcept;

    // Output 0..1 at cycle position x (0..1; both ends are valid and may differ).
    [[nodiscard]] float valueAt(float x) const noexcept;
};

// y of the quadratic Bezier response curve at x, solving ax t^2 + bx t = x in a form that stays
// exact as ax nears 0: 0 for x <= 0, 1 for x >= 1. Inline: envelopes run it per sample.
[[nodiscard]] inline float solveResponseCurve(float x, float bx, float ax, float ay,
                                              float by) noexcept {
    if (!(x > 0.0f)) return 0.0f;
    if (x >= 1.0f) return 1.0f;
    const float t = 2.0f * x / (bx + std::sqrt(std::max(0.0f, bx * bx + 4.0f * ax * x)));
    return ay * t * t + by * t;
}

} // namespace zorvalinth::dsp
