#include "tools/headless/MidiFile.h"

#include "platform/os/BoundedRead.h"
#include "tools/headless/FileProblem.h"
#include "tools/headless/MidiTrack.h"

#include <algorithm>
#include <cstdint>
#include <smf.h>
#include <utility>

namespace zvhost {
namespace {

using namespace std::string_view_literals;

std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = value << 8 | std::uint8_t(bytes[at + i]);
    return value;
}

void putBigEndian(std::string& out, std::uint32_t value, int count) {
    for (int i = count - 1; i >= 0; --i)
        out.push_back(char(value >> (8 * i) & 0xFF));
}

void putVariable(std::string& out, std::uint32_t value) {
    char groups[4];
    int n = 0;
    do {
        groups[n++] = char(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(char(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

// The longest delta the library reads: four bytes of seven bits.
constexpr std::int64_t kMaxDelta = 0x0FFFFFFF;

// A delta of any length up to kMaxTrackTicks, split by empty text events into deltas the library
// reads.
void putDelta(std::string& out, std::int64_t ticks) {
    for (; ticks > kMaxDelta; ticks -= kMaxDelta) {
        putVariable(out, std::uint32_t(kMaxDelta));
        out += "\xFF\x01\x00"sv;
    }
    putVariable(out, std::uint32_t(ticks));
}

// The tracks' events, each track's a run in time order, merged into one track chunk. The library
// finds each next event by looking at every track, which would take a file of many tracks time
// growing with their square; merged here, each event costs a step of a heap of the tracks that
// still have events (some 32 comparisons at most, for the 65,535 tracks a file can hold).
void putMergedTrack(std::string& out, const std::vector<TrackEvent>& events,
                    const std::vector<std::size_t>& runStarts, std::string_view store,
                    std::int64_t endTick) {
    // The next event of each track with events left, earliest first, the earlier track first
    // at one time.
    using Cursor = std::pair<std::size_t, std::size_t>; // next event, end of its run
    const auto later = [&](const Cursor& a, const Cursor& b) {
        const std::int64_t ta = events[a.first].tick;
        const std::int64_t tb = events[b.first].tick;
        return ta != tb ? ta > tb : a.first > b.first;
    };
    std::vector<Cursor> heap;
    for (std::size_t run = 0; run + 1 < runStarts.size(); ++run)
        if (runStarts[run] < runStarts[run + 1])
            heap.emplace_back(runStarts[run], runStarts[run + 1]);
    std::make_heap(heap.begin(), heap.end(), later);

    std::string track;
    std::int64_t now = 0;
    while (!heap.empty()) {
        std::pop_heap(heap.begin(), heap.end(), later);
        Cursor& next = heap.back();
        const TrackEvent& e = events[next.first];
        putDelta(track, e.tick - now);
        now = e.tick;
        track += store.substr(e.at, e.size);
        if (++next.first < next.second)
            std::push_heap(heap.begin(), heap.end(), later);
        else
            heap.pop_back();
    }
    putDelta(track, endTick - now);
    track += "\xFF\x2F\x00"sv;
    out += "MTrk";
    putBigEndian(out, std::uint32_t(track.size()), 4);
    out += track;
}

// Keeps the MIDI library's messages (through glib's log, domain "libsmf") off stderr while it
// reads; what it passed over is said once, in a warning of ours.
class QuietLibrary {
public:
    explicit QuietLibrary(MidiWarnings& warnings)
        : warnings_(warnings),
          handler_(g_log_set_handler("libsmf", kLevels, &QuietLibrary::log, this)) {}
    ~QuietLibrary() { g_log_remove_handler("libsmf", handler_); }
    QuietLibrary(const QuietLibrary&) = delete;
    QuietLibrary& operator=(const QuietLibrary&) = delete;

private:
    static constexpr auto kLevels =
        GLogLevelFlags(G_LOG_LEVEL_MASK | G_LOG_FLAG_FATAL | G_LOG_FLAG_RECURSION);

    static void log(const gchar*, GLogLevelFlags, const gchar*, gpointer self) {
        static_cast<QuietLibrary*>(self)->warnings_.add(
            MidiWarnings::kLibrary,
            "the MIDI library passed over parts of it that it could not read");
    }

    MidiWarnings& warnings_;
    guint handler_;
};

// Frees what the library loaded in time linear in its events. The library's own smf_delete takes
// each event off its track by a search from the track's start, time growing with the square of
// the events (seconds for 100,000 notes); an event no longer attached (its track null, as the
// library's header allows) is freed at once.
void deleteLoaded(smf_t* smf) {
    for (int number = 1; number <= smf->number_of_tracks; ++number) {
        smf_track_t* track = smf_get_track_by_number(smf, number);
        for (guint i = 0; i < track->events_array->len; ++i) {
            auto* event = static_cast<smf_event_t*>(g_ptr_array_index(track->events_array, i));
            event->track = nullptr;
            smf_event_delete(event);
        }
        g_ptr_array_set_size(track->events_array, 0);
        track->number_of_events = 0;
    }
    smf_delete(smf);
}

// A note-on of a velocity above 0: what makes a file sound.
bool holdsNote(const std::vector<TrackEvent>& events, const std::string& store) {
    return std::any_of(events.begin(), events.end(), [&](const TrackEvent& e) {
        return e.size == 3 && (std::uint8_t(store[e.at]) & 0xF0) == 0x90 && store[e.at + 2] != 0;
    });
}

} // namespace

bool normaliseMidiFile(std::string_view bytes, std::string& normalised,
                       std::vector<std::string>& warnings, std::string& error) {
    normalised.clear();
    warnings.clear();
    if (bytes.size() < 14 || bytes.substr(0, 4) != "MThd") {
        error = "is not a Standard MIDI File";
        return false;
    }
    const std::uint32_t headerLength = bigEndian(bytes, 4, 4);
    if (headerLength < 6 || headerLength > bytes.size() - 8) {
        error = "has a damaged header";
        return false;
    }
    const unsigned format = bigEndian(bytes, 8, 2);
    const unsigned tracks = bigEndian(bytes, 10, 2);
    const unsigned division = bigEndian(bytes, 12, 2);
    if (format == 2) {
        error = "is of format 2 (independent patterns), which is not supported";
        return false;
    }
    if (format > 2) {
        error = "is of an unknown format " + std::to_string(format);
        return false;
    }
    if (tracks == 0) {
        error = "holds no track";
        return false;
    }
    if (division & 0x8000) {
        error = "counts time in SMPTE frames, which is not supported";
        return false;
    }
    if (division == 0) {
        error = "has a time division of 0";
        return false;
    }

    std::vector<TrackEvent> events;
    std::string store;
    std::vector<std::size_t> runStarts{0};
    std::int64_t endTick = 0;
    MidiWarnings found;
    std::size_t pos = 8 + headerLength;
    // Fewer than eight bytes after the last chunk are padding, not a chunk.
    while (bytes.size() - pos >= 8 && runStarts.size() <= tracks) {
        const bool track = bytes.substr(pos, 4) == "MTrk";
        const std::uint32_t length = bigEndian(bytes, pos + 4, 4);
        const std::size_t left = bytes.size() - pos - 8;
        if (length > left) {
            error = (track ? "track " + std::to_string(runStarts.size()) : std::string("a chunk")) +
                    " declares " + std::to_string(length) + " bytes, but only " +
                    std::to_string(left) + " follow";
            return false;
        }
        if (track) {
            MidiTrackReader reader(bytes.substr(pos + 8, length), int(runStarts.size()));
            if (!reader.read(events, store, found, error)) return false;
            endTick = std::max(endTick, reader.endTick());
            runStarts.push_back(events.size());
        }
        pos += 8 + length;
    }
    if (runStarts.size() <= tracks) {
        error = "declares " + std::to_string(tracks) + " tracks but holds " +
                std::to_string(runStarts.size() - 1);
        return false;
    }
    // A file whose every note lay past a cut would render only silence: it is refused with what
    // cut it. One that never had a note plays as the silence it is, said so.
    const bool notes = holdsNote(events, store);
    if (!found.first(MidiWarnings::kCutTrack).empty() && !notes) {
        error = found.first(MidiWarnings::kCutTrack) + ", and nothing else in the file plays";
        return false;
    }
    normalised = "MThd";
    putBigEndian(normalised, 6, 4);
    putBigEndian(normalised, 0, 2); // one track
    putBigEndian(normalised, 1, 2);
    putBigEndian(normalised, division, 2);
    putMergedTrack(normalised, events, runStarts, store, endTick);
    warnings = found.lines();
    if (!notes) warnings.emplace_back("holds no notes: it renders as silence");
    return true;
}

bool readMidiFile(const std::string& path, std::vector<ScoreEvent>& score,
                  std::vector<std::string>& warnings, std::string& error) {
    score.clear();
    warnings.clear();
    const std::filesystem::path file = std::filesystem::u8path(path);
    const ovos::FileBytes read = ovos::readRegularFile(file, kMaxMidiFileBytes);
    std::string normalised;
    std::string problem;
    if (read.status == ovos::ReadStatus::TooLarge)
        problem = "is larger than " + std::to_string(kMaxMidiFileBytes >> 20) + " MiB";
    else if (read.status != ovos::ReadStatus::Read)
        problem = fileProblem(file);
    else
        normaliseMidiFile(read.bytes, normalised, warnings, problem);
    if (!problem.empty()) {
        error = path + ": " + problem;
        return false;
    }
    MidiWarnings fromLibrary;
    QuietLibrary quiet(fromLibrary);
    smf_t* smf = smf_load_from_memory(normalised.data(), int(normalised.size()));
    if (!smf) {
        error = path + ": the MIDI library could not read it";
        return false;
    }
    while (smf_event_t* event = smf_get_next_event(smf)) {
        if (smf_event_is_metadata(event) || event->midi_buffer_length < 1) continue;
        const bool sysex = smf_event_is_sysex(event);
        if (!sysex && event->midi_buffer_length > 3) continue;
        ScoreEvent e;
        e.seconds = event->time_seconds;
        e.kind = sysex ? ScoreEvent::Sysex : ScoreEvent::Midi;
        e.bytes.assign(event->midi_buffer, event->midi_buffer + event->midi_buffer_length);
        score.push_back(std::move(e));
    }
    deleteLoaded(smf);
    for (std::string& line : fromLibrary.lines())
        warnings.push_back(std::move(line));
    for (std::string& line : warnings)
        line = path + ": " + line;
    return true;
}

} // namespace zvhost
