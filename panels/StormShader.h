// The storm picture, one pixel at a time: a swirling cylinder of glowing particles seen through
// a turning camera, over a drifting fog. Evaluated on the CPU by the kit's shader quad.
#pragma once

#include "platform/gui/graphics/shader.h"

#include <cmath>

namespace zorvalinth {

// Value vectors the storm reads (see StormView::draw):
//   0: phase, energy, focal distance, note flash
//   1: camera attitude as a quaternion (x, y, z, w)
//   2: output peak 0..1, particle intensity, sharp particle size over the height (0: a pixel)
// Arguments stay well inside the int range (|x| < 2^31).
[[nodiscard]] kit::Color stormPixel(const kit::ShaderPixel& pixel);

// sin(x) by a polynomial after range reduction; about 1e-3 absolute error. Cheap enough for the
// few hundred sines a storm pixel needs, and branch-free so the compiler can vectorise it.
[[nodiscard]] inline float fastFloor(float x) noexcept {
    const float t = float(int(x));
    return t - float(t > x); // arithmetic, not a branch: the sign is random across a pixel
}

// sin(x) by a polynomial after range reduction; about 1e-3 absolute error. Cheap enough for the
// few hundred sines a storm pixel needs, and free of branches.
[[nodiscard]] inline float fastSin(float x) noexcept {
    constexpr float kInvTwoPi = 0.15915494f;
    float r = x * kInvTwoPi;
    r -= fastFloor(r + 0.5f);                           // -0.5..0.5 turns
    const float y = 8.0f * r - 16.0f * r * std::abs(r); // parabola through zeros and peaks
    return 0.225f * (y * std::abs(y) - y) + y;
}

} // namespace zorvalinth
