#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zvhost {

// One timed input of a render: a CLAP note, a MIDI 1.0 channel message or a system-exclusive
// message, in seconds from the start.
struct ScoreEvent {
    enum Kind { NoteOn, NoteOff, Midi, Sysex };
    double seconds = 0.0;
    Kind kind = NoteOn;
    int32_t noteId = -1;
    int16_t key = 0;
    double velocity = 0.0;
    std::vector<uint8_t> bytes; // Midi: status and data bytes; Sysex: the whole message
};

// A short built-in phrase (a few seconds at 120 BPM) of CLAP notes: an arpeggio, then a held
// chord. Sorted by time.
[[nodiscard]] std::vector<ScoreEvent> builtInPhrase();
// Seconds until the last event.
[[nodiscard]] double scoreLength(const std::vector<ScoreEvent>& score);

} // namespace zvhost
