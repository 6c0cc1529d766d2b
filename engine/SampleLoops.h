#pragma once

#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// Small helpers that keep the per-sample loops of the voices vectorisable: written with plain
// conditionals, the compiler would move both sides of a choice into branches (floating-point
// operations may trap) and give up on the loop.
namespace zorvalinth::dsp {

// a when the condition holds, else b, chosen bit by bit.
[[nodiscard]] inline float selectFloat(bool condition, float a, float b) noexcept {
    const std::uint32_t mask = 0u - static_cast<std::uint32_t>(condition);
    return std::bit_cast<float>((std::bit_cast<std::uint32_t>(a) & mask) |
                                (std::bit_cast<std::uint32_t>(b) & ~mask));
}

// floor(x) for |x| < 2^22 without a library call: adding and removing 1.5 x 2^23 rounds to the
// nearest integer, which is then corrected downward.
[[nodiscard]] inline float floorSmall(float x) noexcept {
    constexpr float kMagic = 12582912.0f;
    const float r = (x + kMagic) - kMagic;
    return r - selectFloat(r > x, 1.0f, 0.0f);
}

// Square roots of n non-negative values in place. The library call may set errno, which keeps
// the compiler from vectorising it, so the vector instruction is used directly.
inline void squareRoots(float* x, int n) noexcept {
    int s = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; s + 4 <= n; s += 4)
        _mm_storeu_ps(x + s, _mm_sqrt_ps(_mm_loadu_ps(x + s)));
#endif
    for (; s < n; ++s)
        x[s] = std::sqrt(x[s]);
}

} // namespace zorvalinth::dsp
