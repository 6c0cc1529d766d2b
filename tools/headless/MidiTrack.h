#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zvhost {

// One event of a track, kept for the merge of all tracks: its time in ticks from the start and
// its bytes (a status byte first, never running status) in a store the tracks share.
struct TrackEvent {
    std::int64_t tick = 0;
    std::uint32_t at = 0; // offset of the bytes in the store
    std::uint32_t size = 0;
};

// Defects a file still plays without, each kind said in one line: the first found, and how many
// more of that kind followed, so that a file of thousands of them prints a line, not thousands.
class MidiWarnings {
public:
    enum Kind { kCutTrack, kTempoZero, kLibrary, kKinds };

    void add(Kind kind, std::string text);
    [[nodiscard]] std::vector<std::string> lines() const;
    // The first warning of a kind, empty when none was added.
    [[nodiscard]] const std::string& first(Kind kind) const noexcept { return first_[kind]; }

private:
    std::array<std::string, kKinds> first_;
    std::array<std::size_t, kKinds> more_{};
};

// The most ticks a track may last: the MIDI library counts time in a signed 32-bit number.
inline constexpr std::int64_t kMaxTrackTicks = INT32_MAX;

// Reads one track chunk's events. Channel messages, system-exclusive messages and tempo changes
// are kept; other meta events and escaped packets (0xF7) are dropped, their time kept. The track
// ends at its End-of-Track, or after its last whole event when it has none, as common readers
// take it. An event cut short by the end of the chunk (a note-on without its velocity, a meta
// event without its length) or whose declared length runs past it ends the track where the
// event starts, with a warning, as does a chunk of no bytes at all; a delta time cut short loses
// no event and ends the track silently. A tempo of 0 is passed over with a warning, the tempo
// before it holding. Byte positions in messages count from the start of the chunk's data.
class MidiTrackReader {
public:
    // `number` counts from 1, as the messages name the track.
    MidiTrackReader(std::string_view data, int number) : data_(data), number_(number) {}

    // Appends the track's events, in time order, to `events` and their bytes to `store`. False
    // with `error` set when the track cannot be played: a status byte that is not one, a data
    // byte where a status belongs, a number longer than four bytes, or more than kMaxTrackTicks.
    bool read(std::vector<TrackEvent>& events, std::string& store, MidiWarnings& warnings,
              std::string& error);
    // Ticks from the start to the track's end (its End-of-Track, else its last event), after read.
    [[nodiscard]] std::int64_t endTick() const noexcept { return ticks_; }

private:
    enum class Outcome { Ok, Short, End, Bad };

    bool fail(std::string& error, const std::string& what, std::size_t at) const;
    bool variable(std::uint32_t& value, std::string& error);
    Outcome channelMessage(std::uint8_t status, std::size_t eventAt, std::string& error);
    Outcome systemExclusive(std::uint8_t status, std::size_t eventAt, std::string& error);
    Outcome metaEvent(std::size_t eventAt, std::string& error);
    // An event the chunk ends inside of, `why` saying how: the track is cut at the event.
    Outcome cut(std::size_t eventAt, const std::string& why);
    Outcome cutByLength(std::size_t eventAt, const char* event, std::uint32_t length);
    void keep(std::string_view bytes);
    void keep(std::uint8_t status, std::string_view data);

    std::string_view data_;
    int number_;
    std::size_t pos_ = 0;
    std::uint8_t running_ = 0;
    std::int64_t ticks_ = 0;
    std::vector<TrackEvent>* events_ = nullptr;
    std::string* store_ = nullptr;
    MidiWarnings* warnings_ = nullptr;
};

} // namespace zvhost
