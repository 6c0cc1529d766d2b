#pragma once

#include <cstdint>
#include <vector>

namespace zvhost {

// One note of a phrase, in seconds from the start.
struct PhraseNote {
    double start;
    double length;
    int16_t key;
    double velocity;
};

// A short built-in phrase (a few seconds at 120 BPM): an arpeggio, then a held chord.
[[nodiscard]] std::vector<PhraseNote> builtInPhrase();
// Seconds until the last note ends.
[[nodiscard]] double phraseLength(const std::vector<PhraseNote>& notes);

} // namespace zvhost
