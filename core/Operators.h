#pragma once

#include <array>

// The FM voice's operators as every layer counts them: 0 .. kOperatorCount - 1, shown as "1" to
// "4", each with the parameters of param::operatorParam and one "Freq Mode"; and the laws the
// voice plays them by that the level model behind breeding reads too (floats in the voice,
// doubles in the model).
namespace zorvalinth {

inline constexpr int kOperatorCount = 4;

// An operator's amplitude is its level (0..1) to this power; so is the modulation it sends.
template <class T> inline constexpr T kLevelExponent = T(1.4);

// The phase shift operator 4 gives itself at a sample: the average of its last two outputs times
// the feedback scale (the phase per unit of output: the voice's 2^32 steps a cycle, the level
// model's radians).
template <class T> [[nodiscard]] constexpr T feedbackPhase(T last, T before, T scale) noexcept {
    return (last + before) * T(0.5) * scale;
}

// An operator's "Freq Mode", the number its parameter stores: new modes go at the end.
enum FreqMode : int {
    kFreqModeRatio = 0, // a whole-number ratio of the note ("Freq Ratio")
    kFreqModeFree = 1,  // any multiplier of the note ("Freq Free")
    kFreqModeFixed = 2, // an absolute frequency, not key-tracked ("Freq Fixed")
};
inline constexpr auto kFreqModeNames = std::to_array<const char*>({"Ratio", "Free", "Fixed"});
static_assert(kFreqModeNames.size() == kFreqModeFixed + 1, "one name per frequency mode");

} // namespace zorvalinth
