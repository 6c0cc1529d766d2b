#pragma once

#include <cmath>

namespace zorvalinth::genetics::detail {

// The one conversion from a stored double to a whole number (a choice index, a mode, a list
// position): the nearest integer, halves away from zero, limited to [lo, hi]. A Genome may hold
// anything a move or a damaged preset put there, so NaN gives lo and values beyond the ends give
// the nearer end instead of an undefined conversion.
[[nodiscard]] inline int nearestInRange(double x, int lo, int hi) noexcept {
    if (!(x >= lo)) return lo; // NaN too
    if (x >= hi) return hi;
    return static_cast<int>(std::round(x));
}

} // namespace zorvalinth::genetics::detail
