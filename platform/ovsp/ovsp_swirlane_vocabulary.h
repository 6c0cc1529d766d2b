#pragma once

#include <array>

// What the dual phaser is, for every layer that names it (its processor ovsp_Swirlane, the
// parameter table, breeding and the editor): the indexes of the processor's settings and the
// choices among them, with their names.
namespace ovsp_swirlane {

// The processor's setParameter indexes, in knob units.
enum Parameter : int {
    kGen1Rate = 0,   // knob 1..10
    kGen1RateSource, // above 0.5 generator 1 runs at kGen1Rate, else at a rate from kFixedPosition
    kGen1Shape,      // Shape
    kGen2Rate,       // knob 1..10
    kGen2Shape,      // Shape
    kAActive,        // section A on when not 0
    kAStages,        // 0: 6 stages, else 12
    kADepth,         // knob 1..10
    kARegen,         // knob 0..10
    kASweepSource,   // exactly 1: generator 1, else the fixed position
    kBActive,
    kBStages,
    kBInput, // Input
    kBDepth,
    kBRegen,
    kBSweepSource,  // SweepSource
    kBDirection,    // 0: against its source, else with it
    kFixedPosition, // 0..1
    kParameterCount
};

// A sweep generator's shape. kTriangle is what the generator makes (SweepLfo: from -1 up to 0
// and back, cheap to step once per control tick); the control offers it as "Sine", the smooth
// sweep as against the square's jumps, and the block draws a sine wave for it. The name is the
// control's text, which hosts and users see; presets store the number, so the two may differ.
enum Shape : int { kSquare, kTriangle };
inline constexpr auto kShapeNames = std::to_array<const char*>({"Square", "Sine"});
static_assert(kShapeNames.size() == kTriangle + 1);

// What section B takes: the left input, section A's output, or the right input.
enum Input : int { kInA, kOutA, kInB };
inline constexpr int kInputCount = kInB + 1;
inline constexpr auto kInputNames = std::to_array<const char*>({"In A", "Out A", "In B"});
static_assert(kInputNames.size() == kInputCount);

// What sweeps section B; the fixed position is not offered as a setting, so it has no name.
enum SweepSource : int { kFromGen1, kFromGen2, kFromFixedPosition };
inline constexpr auto kSweepSourceNames = std::to_array<const char*>({"Gen 1", "Gen 2"});
static_assert(kSweepSourceNames.size() == kFromFixedPosition);

inline constexpr auto kStageNames = std::to_array<const char*>({"6", "12"});
inline constexpr auto kDirectionNames = std::to_array<const char*>({"Reverse", "Normal"});

} // namespace ovsp_swirlane
