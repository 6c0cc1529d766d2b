#pragma once

#include "core/Operators.h"

#include <cstdint>

namespace zorvalinth::dsp {

// Routing word of the FM graph: low byte the edge mask, high byte the carrier (audible) mask.
// Edge bits: 0 1->2, 1 1->3, 2 1->4, 3 2->3, 4 2->4, 5 3->4 (operators numbered from 1).
inline constexpr std::uint8_t kOutgoingEdges[kOperatorCount] = {0x07, 0x18, 0x20, 0x00};
inline constexpr int kAlgorithmCount = 10;

// Routing word of algorithm 0..9 (shown as "1".."10"); 0 for any other number.
[[nodiscard]] constexpr std::uint16_t algorithmRouting(int algorithm) noexcept {
    constexpr std::uint8_t edges[kAlgorithmCount] = {0, 1, 33, 7, 25, 30, 52, 49, 42, 41};
    if (algorithm < 0 || algorithm >= kAlgorithmCount) return 0;
    const std::uint8_t e = edges[algorithm];
    unsigned carriers = 0;
    for (int op = 0; op < kOperatorCount; ++op)
        if ((e & kOutgoingEdges[op]) == 0) carriers |= 1u << op;
    return static_cast<std::uint16_t>(e | carriers << 8);
}

} // namespace zorvalinth::dsp
