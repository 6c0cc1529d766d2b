#pragma once

#include "core/AlgorithmTable.h"
#include "core/Operators.h"
#include "core/ParameterIds.h"

#include <cstdint>

// What the sources of the genetics layer share among themselves, and no layer above needs: the
// key a named parameter id has in a Genome, the flag every catalogue move carries, and the few
// settings and measures more than one of them reads.
namespace zorvalinth::genetics::detail {

// A Genome keys its values by unsigned id; the named ids are signed.
[[nodiscard]] constexpr uint32_t idOf(param::ParamId id) noexcept {
    return static_cast<uint32_t>(id);
}

// Move::flag: whether the move counts for "every child gets at least one flagged move".
inline constexpr bool kFlagged = true;
inline constexpr bool kUnflagged = false;

// The sound's "Algorithm" past the stock ones: "Custom", its own operator graph.
inline constexpr int kCustomAlgorithm = dsp::kAlgorithmCount;

// The level (0..1) from which an operator counts as heard.
inline constexpr double kAudibleLevel = 0.15;
// Loudness follows an operator's level (0..1) to the power its amplitude does: the loudness
// measure, the modulation index and the moves that keep loudness while they move levels.
inline constexpr double kLoudnessExponent = kLevelExponent<double>;
// The rows one modulation source may feed; breeding adds no more.
inline constexpr int kMaxRowsFromSource = 6;

} // namespace zorvalinth::genetics::detail
