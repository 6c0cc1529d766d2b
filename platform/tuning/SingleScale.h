#pragma once

#include "platform/tuning/StringParser.h"

#include <array>
#include <string>
#include <vector>

namespace anamark {

// One scale of an AnaMark tuning file: a frequency for each of its 128 notes, the keyboard
// mapping from MIDI keys to notes, and the scale's name. Reads the [Tuning] section (cents above
// 8.1757989 Hz, the older form), the [Exact Tuning] section (fractional cents above its
// BaseFreq, which wins where both give a note), the [Functional Tuning] section (formulas, which
// win where they reach; see FunctionalTuning), the per-key assignments of [Mapping] (keys it
// does not assign play the note of their own number) and the name from [Info]. Files holding
// several scales give their first one. Unknown sections and keys are skipped so that newer files
// still load.
class SingleScale {
public:
    static constexpr int kKeyCount = 128;
    // MIDI key 0 in equal temperament with A4 = 440 Hz.
    static constexpr double kDefaultBaseFrequencyHz = 8.1757989156437073336;

    SingleScale(); // equal temperament, no name

    // Replaces the scale by the one in the parser's text. On failure the scale is left as it
    // was and error() says why, starting with "Line N: " (0-based) when a line is to blame.
    bool read(StringParser& parser);
    [[nodiscard]] const std::string& error() const { return error_; }

    // Index into frequencies() that the keyboard mapping gives a key, as the file wrote it (it
    // may lie outside the list); -1 for keys outside 0..127.
    [[nodiscard]] int noteIndex(int key) const;
    [[nodiscard]] const std::vector<double>& frequencies() const { return frequenciesHz_; }
    // As written in the file, in whatever encoding the file uses.
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    std::vector<double> frequenciesHz_;
    std::array<int, kKeyCount> keyboard_{};
    std::string name_;
    std::string error_;
};

} // namespace anamark
