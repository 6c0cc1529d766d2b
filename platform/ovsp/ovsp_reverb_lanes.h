#pragma once

#include "platform/ovsp/ovsp_denormal.h"

#include <cstdint>
#include <cstring>

// Four samples side by side for the reverb's block loops. GCC and Clang compile the arithmetic on
// these to SIMD instructions that round each lane as the scalar float code does, so a loop over
// lanes gives the scalar loop's bits; it just does not depend on the auto-vectoriser, which gives
// up on short loops whose inputs and outputs may be the same array.
namespace ovsp_reverb_lanes {

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

// Sample i or samples i..i+3 of an array, by the type asked for.
template <class T, class Element> [[nodiscard]] inline T at(const Element* p) noexcept {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T, class Element> inline void put(Element* p, T v) noexcept {
    std::memcpy(p, &v, sizeof v);
}

// Conversions between float and int lanes, truncating toward zero as static_cast does.
[[nodiscard]] inline Int4 truncate(Float4 x) noexcept {
    return __builtin_convertvector(x, Int4);
}
[[nodiscard]] inline int truncate(float x) noexcept {
    return static_cast<int>(x);
}
[[nodiscard]] inline Float4 toFloat(Int4 x) noexcept {
    return __builtin_convertvector(x, Float4);
}
[[nodiscard]] inline float toFloat(int x) noexcept {
    return static_cast<float>(x);
}

// ovsp_flush on every lane: a lane whose exponent bits are all zero becomes +0.
[[nodiscard]] inline Float4 flush(Float4 x) noexcept {
    return ovsp_flush_lanes(x);
}
[[nodiscard]] inline float flush(float x) noexcept {
    return ovsp_flush(x);
}

// x in every lane.
template <class T> [[nodiscard]] inline T splat(float x) noexcept {
    if constexpr (sizeof(T) == sizeof(float))
        return x;
    else
        return Float4{x, x, x, x};
}

// first, first + 1, ... as floats (exact for the block's small counts).
template <class T> [[nodiscard]] inline T counting(int first) noexcept {
    if constexpr (sizeof(T) == sizeof(float))
        return static_cast<float>(first);
    else
        return toFloat(first + Int4{0, 1, 2, 3});
}

// +1 at even samples, -1 at odd ones, from sample i on (i even for a Float4).
template <class T> [[nodiscard]] inline T alternating(int i) noexcept {
    if constexpr (sizeof(T) == sizeof(float))
        return i % 2 == 0 ? 1.0f : -1.0f;
    else
        return Float4{1.0f, -1.0f, 1.0f, -1.0f};
}

// The lanes moved up by one, the last lane of `before` entering lane 0: the values before each.
// Written as two shuffles of two lanes from each side, which SSE2 does in one instruction each;
// as a single shuffle GCC builds it from five.
[[nodiscard]] inline Float4 shiftIn(Float4 before, Float4 x) noexcept {
    const Float4 edges = __builtin_shufflevector(before, x, 3, 3, 4, 4); // before[3], x[0]
    return __builtin_shufflevector(edges, x, 0, 2, 5, 6);
}
[[nodiscard]] inline float shiftIn(Float4 before, float) noexcept {
    return before[3];
}
// The `before` of the samples after x: its last sample in the last lane.
[[nodiscard]] inline Float4 carry(Float4 x) noexcept {
    return x;
}
[[nodiscard]] inline Float4 carry(float x) noexcept {
    return splat<Float4>(x);
}

// Rows of four become columns: afterwards x[j][lane] holds what x[lane][j] held.
inline void transpose(Float4 (&x)[4]) noexcept {
    const Float4 low01 = __builtin_shufflevector(x[0], x[1], 0, 4, 1, 5);
    const Float4 high01 = __builtin_shufflevector(x[0], x[1], 2, 6, 3, 7);
    const Float4 low23 = __builtin_shufflevector(x[2], x[3], 0, 4, 1, 5);
    const Float4 high23 = __builtin_shufflevector(x[2], x[3], 2, 6, 3, 7);
    x[0] = __builtin_shufflevector(low01, low23, 0, 1, 4, 5);
    x[1] = __builtin_shufflevector(low01, low23, 2, 3, 6, 7);
    x[2] = __builtin_shufflevector(high01, high23, 0, 1, 4, 5);
    x[3] = __builtin_shufflevector(high01, high23, 2, 3, 6, 7);
}

// Whether all n values equal the first.
[[nodiscard]] inline bool allEqual(const int* v, int n) noexcept {
    // Bits that differ from the first value gather in `differ`, folded inside the register at
    // the end (read back through memory, its halves would wait on the vector's store).
    Int4 differ{};
    int i = 0;
    for (; i + 4 <= n; i += 4)
        differ |= at<Int4>(v + i) ^ v[0];
    for (; i < n; ++i)
        differ[0] |= v[i] ^ v[0];
    differ |= __builtin_shufflevector(differ, differ, 2, 3, 0, 1);
    differ |= __builtin_shufflevector(differ, differ, 1, 0, 3, 2);
    return differ[0] == 0;
}

// body.template operator()<T>(i) for i = 0..n-1: four samples at a time as Float4, the rest one
// at a time as float. The body reads and writes sample i onwards through at<T> and put. A block of
// kWhole samples, the usual length, runs with its length known to the compiler.
inline constexpr int kWhole = 16;
template <class Body> inline void forEachLane(int n, Body&& body) noexcept {
    if (n == kWhole) {
        for (int i = 0; i < kWhole; i += 4)
            body.template operator()<Float4>(i);
        return;
    }
    int i = 0;
    for (; i + 4 <= n; i += 4)
        body.template operator()<Float4>(i);
    for (; i < n; ++i)
        body.template operator()<float>(i);
}

} // namespace ovsp_reverb_lanes
