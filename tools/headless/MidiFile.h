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
// library reads without surprises: a six-byte header, then the tracks the header counts, each
// holding its channel, system-exclusive and tempo events with explicit status bytes and ending in
// one End-of-Track. Other meta events and escaped bytes are dropped, their time kept. A track
// without an End-of-Track, or whose last event is cut short, ends after its last whole event, as
// common readers take it; chunks of unknown kinds are skipped. False with `error` saying what is
// wrong when the file cannot be played as it is: a chunk longer than the rest of the file, fewer
// tracks than the header counts, a format or time division the library does not read, a status
// byte that is not one, or a track longer than 2^31 ticks.
bool normaliseMidiFile(std::string_view bytes, std::string& normalised, std::string& error);

// Reads a Standard MIDI File (a regular file of at most kMaxMidiFileBytes): the channel messages
// and system-exclusive messages of every track, in time order; meta events are skipped. False
// with `error` set, naming the file, when it cannot be read.
bool readMidiFile(const std::string& path, std::vector<ScoreEvent>& score, std::string& error);

} // namespace zvhost
