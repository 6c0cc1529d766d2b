#pragma once

#include <array>
#include <cstddef>

// The check of every table that holds a row for each kind of an effect (each algorithm of the
// distortion, each mode of the modulation effect, ...), wherever it stands: each kind 0..count-1
// has its row, in order, and there are no more rows. Such a table states it in a static_assert
// where it is declared (its size deduced from its rows, std::to_array), so a kind added to an
// effect's vocabulary fails to compile until every table that needs a row for it has one.
template <class Row, std::size_t N, class Kind>
[[nodiscard]] constexpr bool ovsp_one_row_per_kind(const std::array<Row, N>& rows, Kind Row::*kind,
                                                   int count) noexcept {
    if (N != static_cast<std::size_t>(count)) return false;
    for (std::size_t i = 0; i < N; ++i)
        if (static_cast<std::size_t>(rows[i].*kind) != i) return false;
    return true;
}
