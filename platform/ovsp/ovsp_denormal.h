#pragma once

#include <bit>
#include <cstdint>

// A float whose exponent bits are all zero (zero or subnormal) becomes exactly 0, so decaying
// recursions never fall into slow subnormal arithmetic.
[[nodiscard]] inline float ovsp_flush(float x) noexcept {
    return (std::bit_cast<std::uint32_t>(x) & 0x7f800000u) == 0 ? 0.0f : x;
}

// ovsp_flush on every lane of a vector of floats. Always inlined, so no vector crosses a call
// between code built for different targets and the note that the calling convention of wide
// vectors depends on AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class Lanes>
[[nodiscard, gnu::always_inline]] inline Lanes ovsp_flush_lanes(const Lanes& x) noexcept {
    using Bits = decltype(x < x);
    const Bits bits = std::bit_cast<Bits>(x);
    return std::bit_cast<Lanes>(bits & ((bits & 0x7f800000) != 0));
}
#pragma GCC diagnostic pop
