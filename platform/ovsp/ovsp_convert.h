#pragma once

#include <cmath>
#include <limits>

// A plain float-to-int cast is undefined for NaN and for values outside the int range, and effect
// inputs and settings can be anything a host sends, so the effect processors convert with this.

// Truncates toward zero, saturating at the int range; NaN gives 0.
[[nodiscard]] inline int ovsp_to_int(double x) noexcept {
    if (!(x == x)) return 0;
    if (x >= 2147483647.0) return std::numeric_limits<int>::max();
    if (x <= -2147483648.0) return std::numeric_limits<int>::min();
    return static_cast<int>(x);
}

// Amplitude factor of a level in decibels.
[[nodiscard]] inline float ovsp_db_to_gain(float db) noexcept {
    return std::pow(10.0f, db / 20.0f);
}
