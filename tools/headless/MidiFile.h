#pragma once

#include "tools/headless/Phrase.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zvhost {

// The largest MIDI file read: far beyond any song, small enough that its events fit in memory.
inline constexpr std::size_t kMaxMidiFileBytes = 8u << 20;

// Checks a Standard MIDI File's chunk structure and writes it out in the plain form that the MIDI
// library reads without surprises, and in time linear in the file's size: a six-byte header and
// one track that holds the channel, system-exclusive and tempo events of every track (see
// MidiTrackReader), merged in time order (at one time, in track order), each with its status
// byte. Every delta fits the library's four-byte numbers: a longer gap is carried by empty text
// events. One End-of-Track ends it where the longest track ends. Chunks of unknown kinds are
// skipped. `warnings` gets a line for each kind of defect passed over, and one when the file
// holds no notes (no note-on of a velocity above 0). False with `error` saying what is wrong when
// the file cannot be played as it is: a chunk longer than the rest of the file, fewer tracks
// than the header counts, a format or time division the library does not read, a track that
// cannot be read, or a cut track (see MidiTrackReader) when no note is left before the cuts.
bool normaliseMidiFile(std::string_view bytes, std::string& normalised,
                       std::vector<std::string>& warnings, std::string& error);

// Reads a Standard MIDI File (a regular file of at most kMaxMidiFileBytes): the channel messages
// and system-exclusive messages of every track, in time order; meta events are skipped. False
// with `error` set, naming the file, when it cannot be read; else `warnings` says, each line
// naming the file, what was passed over. The MIDI library's own messages are kept off stderr.
bool readMidiFile(const std::string& path, std::vector<ScoreEvent>& score,
                  std::vector<std::string>& warnings, std::string& error);

} // namespace zvhost
