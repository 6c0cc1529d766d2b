#pragma once

#include <bit>
#include <cstdint>

// Single-precision lane vectors for the compressor (left and right of two bands at once, or of
// several frames), with branch-free log2 and exp2 accurate to a few units in the last place of a
// float: far below anything a gain in dB can show. GCC and Clang compile these to SIMD
// instructions on any target; the same code at either width gives the same bits in every lane.
namespace ovsp_pressa {

typedef float Vec4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
typedef float Vec8 __attribute__((vector_size(32)));
typedef std::int32_t Int8 __attribute__((vector_size(32)));

// The integer lanes (masks, bits) that go with a float vector.
template <class V> struct IntLanesOf;
template <> struct IntLanesOf<Vec4> { using type = Int4; };
template <> struct IntLanesOf<Vec8> { using type = Int8; };
template <class V> using IntLanes = typename IntLanesOf<V>::type;

template <class V = Vec4> [[nodiscard]] inline V splat(float x) noexcept {
    return V{} + x;
}

template <class V>
[[nodiscard]] inline V select(const IntLanes<V>& mask, const V& yes, const V& no) noexcept {
    return mask ? yes : no;
}

// log2 of positive normal lanes.
template <class V> [[nodiscard]] inline V log2Lanes(const V& x) noexcept {
    using I = IntLanes<V>;
    const I bits = std::bit_cast<I>(x);
    V e = __builtin_convertvector((bits >> 23) - 127, V);
    const I mantissaBits = (bits & 0x007fffff) | 0x3f800000;
    V m = std::bit_cast<V>(mantissaBits); // 1..2
    // Center the mantissa on 1 (sqrt(1/2)..sqrt(2)) so the series below converges fast.
    const I high = m > 1.41421356f;
    m = select<V>(high, m * 0.5f, m);
    e = select<V>(high, e + 1.0f, e);
    // log2(m) = 2 / ln 2 x atanh(t), t = (m - 1) / (m + 1), |t| <= 0.1716.
    const V t = (m - 1.0f) / (m + 1.0f);
    const V t2 = t * t;
    const V series =
        2.8853900818f +
        t2 * (0.9617966939f + t2 * (0.5770780164f + t2 * (0.4121985831f + t2 * 0.3205988980f)));
    return e + t * series;
}

// 2^y per lane, y limited to the normal float range.
template <class V> [[nodiscard]] inline V exp2Lanes(const V& power) noexcept {
    using I = IntLanes<V>;
    const V y = select<V>(power < -126.0f, splat<V>(-126.0f),
                          select<V>(power > 127.0f, splat<V>(127.0f), power));
    const I n =
        __builtin_convertvector(y + select<V>(y >= 0.0f, splat<V>(0.5f), splat<V>(-0.5f)), I);
    const V f = y - __builtin_convertvector(n, V); // -0.5..0.5
    // 2^f = e^(f ln 2), Taylor to the 7th power (error below 1e-8 on this interval).
    const V z = f * 0.6931471806f;
    const V p =
        1.0f + z * (1.0f + z * (0.5f + z * (0.1666666667f +
                                            z * (0.0416666667f +
                                                 z * (0.0083333333f +
                                                      z * (0.0013888889f + z * 0.0001984127f))))));
    const I scaleBits = (n + 127) << 23;
    return p * std::bit_cast<V>(scaleBits);
}

} // namespace ovsp_pressa
