#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

// Number conversions shared by the effect processors. A plain float-to-int cast is undefined for
// NaN and for values outside the int range, and effect inputs and settings can be anything a host
// sends, so every such conversion in the processors goes through these.

// Truncates toward zero, saturating at the int range; NaN gives 0.
[[nodiscard]] inline int ovsp_to_int(double x) noexcept {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// Zero for a zero or subnormal value (all exponent bits clear), the value itself otherwise.
[[nodiscard]] inline float ovsp_flush(float x) noexcept {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits & 0x7f800000u) == 0 ? 0.0f : x;
}
