/*
 * Splits the text into runs of ASCII letters and looks each run up, lower-cased, in a table of six
 * voice-mode words. A listed word passes only where its entry is true for the given mode index,
 * and an unlisted word always passes. The first failing word makes the whole text false.
 */
#include "presets/VoiceModeWords.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace zorvalinth {
namespace {

struct ModeWord {
    std::string_view word;      // lower case
    std::array<bool, 3> trueOf; // of Poly, Mono and Retrig, the choices in order
};

constexpr std::array<ModeWord, 6> kModeWords{{
    {"mono", {false, true, true}},
    {"monophonic", {false, true, true}},
    {"legato", {false, true, false}},
    {"retrig", {false, false, true}},
    {"poly", {true, false, false}},
    {"polyphonic", {true, false, false}},
}};

// False only for a word that names a voice mode other than `voiceMode`'s.
bool trueOfVoiceMode(std::string_view word, int voiceMode) {
    std::string lower(word);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const auto named = std::find_if(kModeWords.begin(), kModeWords.end(),
                                    [&](const ModeWord& m) { return m.word == lower; });
    if (named == kModeWords.end()) return true;
    // A mode index outside 0..2 fails every listed word, so "poly" with mode 3 is false.
    return voiceMode >= 0 && voiceMode < int(named->trueOf.size()) &&
           named->trueOf[size_t(voiceMode)];
}

} // namespace

bool wordsTrueOfVoiceMode(std::string_view text, int voiceMode) {
    size_t start = 0;
    // Running i up to size() inclusive closes the final run: for "Mono", i reaches 4 and the word
    // is checked there.
    for (size_t i = 0; i <= text.size(); ++i) {
        const bool letter = i < text.size() && std::isalpha(static_cast<unsigned char>(text[i]));
        if (letter) continue;
        if (i > start && !trueOfVoiceMode(text.substr(start, i - start), voiceMode)) return false;
        start = i + 1;
    }
    return true;
}

} // namespace zorvalinth
