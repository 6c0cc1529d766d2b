#pragma once

#include <bit>
#include <cstdint>

// Four-lane single-precision vectors for the compressor (left and right of two bands at once),
// with branch-free log2 and exp2 accurate to a few units in the last place of a float: far
// below anything a gain in dB can show. GCC and Clang compile these to SIMD instructions on any
// target.
namespace ovsp_pressa {

typedef float Vec4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

[[nodiscard]] inline Vec4 splat(float x) noexcept {
    return Vec4{x, x, x, x};
}

[[nodiscard]] inline Vec4 select(Int4 mask, Vec4 yes, Vec4 no) noexcept {
    return mask ? yes : no;
}

// log2 of positive normal lanes.
[[nodiscard]] inline Vec4 log2Lanes(Vec4 x) noexcept {
    const Int4 bits = std::bit_cast<Int4>(x);
    Vec4 e = __builtin_convertvector((bits >> 23) - 127, Vec4);
    const Int4 mantissaBits = (bits & 0x007fffff) | 0x3f800000;
    Vec4 m = std::bit_cast<Vec4>(mantissaBits); // 1..2
    // Center the mantissa on 1 (sqrt(1/2)..sqrt(2)) so the series below converges fast.
    const Int4 high = m > 1.41421356f;
    m = select(high, m * 0.5f, m);
    e = select(high, e + 1.0f, e);
    // log2(m) = 2 / ln 2 x atanh(t), t = (m - 1) / (m + 1), |t| <= 0.1716.
    const Vec4 t = (m - 1.0f) / (m + 1.0f);
    const Vec4 t2 = t * t;
    const Vec4 series =
        2.8853900818f +
        t2 * (0.9617966939f + t2 * (0.5770780164f + t2 * (0.4121985831f + t2 * 0.3205988980f)));
    return e + t * series;
}

// 2^y per lane, y limited to the normal float range.
[[nodiscard]] inline Vec4 exp2Lanes(Vec4 y) noexcept {
    y = select(y < -126.0f, splat(-126.0f), select(y > 127.0f, splat(127.0f), y));
    const Int4 n = __builtin_convertvector(y + select(y >= 0.0f, splat(0.5f), splat(-0.5f)), Int4);
    const Vec4 f = y - __builtin_convertvector(n, Vec4); // -0.5..0.5
    // 2^f = e^(f ln 2), Taylor to the 7th power (error below 1e-8 on this interval).
    const Vec4 z = f * 0.6931471806f;
    const Vec4 p =
        1.0f + z * (1.0f + z * (0.5f + z * (0.1666666667f +
                                            z * (0.0416666667f +
                                                 z * (0.0083333333f +
                                                      z * (0.0013888889f + z * 0.0001984127f))))));
    const Int4 scaleBits = (n + 127) << 23;
    return p * std::bit_cast<Vec4>(scaleBits);
}

} // namespace ovsp_pressa
