#pragma once

#include "presets/PresetNameWords.h"

#include <random>
#include <string>
#include <string_view>

namespace zorvalinth {

// What a sound is like, for tilting the words of its name. Every float is 0..1.
struct SoundProfile {
    float brightness = 0.5f; // dark (0) to bright (1)
    float harshness = 0.0f;  // clean to driven and distorted
    float envelope = 0.5f;   // 0.1 percussive, 0.5 medium, 0.9 slow
    float depth = 0.5f;      // register: 0.5 and below neutral, towards 1 bass-heavy
    float space = 0.0f;      // reverb and echo in use
    float motion = 0.0f;     // phasing and chorus-like movement in use
    float noise = 0.0f;      // oscillator noise level
    bool mono = false;
};

inline constexpr std::size_t kMaxPresetNameBytes = 32;

// A short random name for a sound, such as an adjective and a noun or a joke phrase, at most
// kMaxPresetNameBytes long. Draws only from `rng`, which the caller owns and seeds once.
[[nodiscard]] std::string makePresetName(std::mt19937& rng, const SoundProfile& profile);

// The steps of makePresetName, each drawing from the same engine.
namespace presetname {

[[nodiscard]] std::string makeFrom(std::mt19937& rng, const SoundProfile& profile,
                                   const PresetNameTemplateTables& templates);
[[nodiscard]] std::string expandTemplate(std::string_view pattern, std::mt19937& rng,
                                         const SoundProfile& profile);
[[nodiscard]] std::string pickAdjective(std::mt19937& rng, const SoundProfile& profile);
[[nodiscard]] std::string pickClassNoun(std::mt19937& rng, const SoundProfile& profile);
[[nodiscard]] std::string inventWord(std::mt19937& rng);
// True when a word of three or more letters occurs twice, in any letter case.
[[nodiscard]] bool hasRepeatedWord(std::string_view name);

} // namespace presetname
} // namespace zorvalinth
