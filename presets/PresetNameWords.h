#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace zorvalinth {

using PresetNameWordList = std::span<const char* const>;

// The lists behind {A}, in the order their weights are walked.
enum class AdjectiveMood : std::size_t { General, Bright, Dark, Harsh, Soft, Spacious, Wobbly };
inline constexpr std::size_t kAdjectiveMoodCount = 7;

// The lists behind {C}, in the order their weights are walked.
enum class SoundClass : std::size_t { Bass, Pluck, Pad, Lead, Keys, Grit, Movement, Breath };
inline constexpr std::size_t kSoundClassCount = 8;

// Name patterns: {A} adjective, {C} sound-class noun, {I} invented word, {M} household or office
// object, {N} noun, {P} place, {V} word ending in -ing, {X} abstract noun.
struct PresetNameTemplateTables {
    PresetNameWordList joke;
    PresetNameWordList plain;
};

struct PresetNameWordTables {
    PresetNameWordList nouns;
    PresetNameWordList objects;
    PresetNameWordList places;
    PresetNameWordList gerunds;
    PresetNameWordList abstracts;
    std::array<PresetNameWordList, kAdjectiveMoodCount> adjectives; // by AdjectiveMood
    std::array<PresetNameWordList, kSoundClassCount> classNouns;    // by SoundClass
    // Syllables of invented words.
    PresetNameWordList onsets;
    PresetNameWordList vowels;
    PresetNameWordList codas;
    PresetNameWordList endings;
};

extern const PresetNameTemplateTables presetNameTemplates;
extern const PresetNameWordTables presetNameWords;

} // namespace zorvalinth
