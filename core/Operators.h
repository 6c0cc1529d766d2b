#pragma once

#include <array>

// The FM voice's operators as every layer counts them: 0 .. kOperatorCount - 1, shown as "1" to
// "4", each with the parameters of param::operatorParam and one "Freq Mode".
namespace zorvalinth {

inline constexpr int kOperatorCount = 4;

// An operator's "Freq Mode", the number its parameter stores: new modes go at the end.
enum FreqMode : int {
    kFreqModeRatio = 0, // a whole-number ratio of the note ("Freq Ratio")
    kFreqModeFree = 1,  // any multiplier of the note ("Freq Free")
    kFreqModeFixed = 2, // an absolute frequency, not key-tracked ("Freq Fixed")
};
inline constexpr auto kFreqModeNames = std::to_array<const char*>({"Ratio", "Free", "Fixed"});
static_assert(kFreqModeNames.size() == kFreqModeFixed + 1, "one name per frequency mode");

} // namespace zorvalinth
