#include "tools/headless/MidiFile.h"

#include "platform/os/BoundedRead.h"
#include "tools/headless/FileProblem.h"

#include <cstdint>
#include <limits>
#include <smf.h>

namespace zvhost {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;

constexpr std::int64_t kMaxTicks = std::numeric_limits<std::int32_t>::max();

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
    char groups[5];
    int n = 0;
    do {
        groups[n++] = char(value & 0x7F);
        value >>= 7;
    } while (value != 0);
    while (n > 1)
        out.push_back(char(groups[--n] | 0x80));
    out.push_back(groups[0]);
}

std::string hexByte(std::uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// Reads one track's events and writes them out plainly; see normaliseMidiFile.
class TrackReader {
public:
    TrackReader(std::string_view data, int number) : data_(data), number_(number) {}

    bool read(std::string& out, std::string& error) {
        std::string events;
        while (pos_ < data_.size()) {
            const std::size_t start = pos_;
            std::uint32_t delta = 0;
            if (!variable(delta, error)) {
                if (!error.empty()) return false;
                break; // cut short
            }
            ticks_ += delta;
            pending_ += delta;
            if (ticks_ > kMaxTicks) return fail(error, "lasts more than 2^31 ticks", start);
            if (pos_ >= data_.size()) break;
            const std::size_t eventAt = pos_;
            const std::uint8_t first = std::uint8_t(data_[pos_]);
            std::uint8_t status = first;
            if (first >= 0x80)
                ++pos_;
            else if (running_ != 0)
                status = running_;
            else
                return fail(error, "holds a data byte without a status", eventAt);
            Outcome outcome = Outcome::Ok;
            if (status < 0xF0)
                outcome = channelMessage(status, events, error);
            else if (status == 0xF0 || status == 0xF7)
                outcome = systemExclusive(status, events, error);
            else if (status == 0xFF)
                outcome = metaEvent(events, error);
            else
                return fail(error, "holds the status byte " + hexByte(status), eventAt);
            if (outcome == Outcome::Bad) return false;
            if (outcome == Outcome::Short || outcome == Outcome::End) break;
        }
        putVariable(events, std::uint32_t(pending_));
        events += "\xFF\x2F\x00"sv;
        out += "MTrk";
        putBigEndian(out, std::uint32_t(events.size()), 4);
        out += events;
        return true;
    }

private:
    enum class Outcome { Ok, Short, End, Bad };

    bool fail(std::string& error, const std::string& what, std::size_t at) const {
        error = "track " + std::to_string(number_) + " " + what + " at byte " + std::to_string(at);
        return false;
    }

    // A variable-length number of at most four bytes; false at the end of the data (error empty)
    // or for a longer one (error set).
    bool variable(std::uint32_t& value, std::string& error) {
        value = 0;
        const std::size_t start = pos_;
        for (int i = 0; i < 4; ++i) {
            if (pos_ >= data_.size()) return false;
            const std::uint8_t b = std::uint8_t(data_[pos_++]);
            value = value << 7 | (b & 0x7F);
            if (b < 0x80) return true;
        }
        return fail(error, "holds a number longer than four bytes", start);
    }

    // Sends what is pending with the event's bytes.
    void emit(std::string& events, std::string_view bytes) {
        putVariable(events, std::uint32_t(pending_));
        pending_ = 0;
        events += bytes;
    }

    Outcome channelMessage(std::uint8_t status, std::string& events, std::string& error) {
        running_ = status;
        const std::size_t size = (status & 0xE0) == 0xC0 ? 1 : 2; // program change, pressure
        if (data_.size() - pos_ < size) return Outcome::Short;
        std::string message(1, char(status));
        for (std::size_t i = 0; i < size; ++i, ++pos_) {
            const std::uint8_t b = std::uint8_t(data_[pos_]);
            if (b >= 0x80) {
                fail(error, "holds the byte " + hexByte(b) + " inside a channel message", pos_);
                return Outcome::Bad;
            }
            message.push_back(char(b));
        }
        emit(events, message);
        return Outcome::Ok;
    }

    Outcome systemExclusive(std::uint8_t status, std::string& events, std::string& error) {
        running_ = 0;
        std::uint32_t length = 0;
        if (!variable(length, error)) return error.empty() ? Outcome::Short : Outcome::Bad;
        if (data_.size() - pos_ < length) return Outcome::Short;
        if (status == 0xF0) {
            std::string message(1, char(status));
            putVariable(message, length);
            message += data_.substr(pos_, length);
            emit(events, message);
        }
        // An escaped packet (0xF7) carries no whole message of its own: dropped.
        pos_ += length;
        return Outcome::Ok;
    }

    Outcome metaEvent(std::string& events, std::string& error) {
        running_ = 0;
        if (pos_ >= data_.size()) return Outcome::Short;
        const std::uint8_t type = std::uint8_t(data_[pos_++]);
        std::uint32_t length = 0;
        if (!variable(length, error)) return error.empty() ? Outcome::Short : Outcome::Bad;
        if (data_.size() - pos_ < length) return Outcome::Short;
        const std::string_view body = data_.substr(pos_, length);
        pos_ += length;
        if (type == 0x2F) return Outcome::End;
        if (type == 0x51 && length == 3) emit(events, "\xFF\x51\x03"s + std::string(body));
        return Outcome::Ok;
    }

    std::string_view data_;
    int number_;
    std::size_t pos_ = 0;
    std::uint8_t running_ = 0;
    std::int64_t ticks_ = 0;
    std::int64_t pending_ = 0; // ticks since the last event written
};

} // namespace

bool normaliseMidiFile(std::string_view bytes, std::string& normalised, std::string& error) {
    normalised.clear();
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
    normalised = "MThd";
    putBigEndian(normalised, 6, 4);
    putBigEndian(normalised, tracks > 1 ? 1 : format, 2);
    putBigEndian(normalised, tracks, 2);
    putBigEndian(normalised, division, 2);

    unsigned found = 0;
    std::size_t pos = 8 + headerLength;
    // Fewer than eight bytes after the last chunk are padding, not a chunk.
    while (bytes.size() - pos >= 8 && found < tracks) {
        const bool track = bytes.substr(pos, 4) == "MTrk";
        const std::uint32_t length = bigEndian(bytes, pos + 4, 4);
        const std::size_t left = bytes.size() - pos - 8;
        if (length > left) {
            error = (track ? "track " + std::to_string(found + 1) : std::string("a chunk")) +
                    " declares " + std::to_string(length) + " bytes, but only " +
                    std::to_string(left) + " follow";
            return false;
        }
        if (track &&
            !TrackReader(bytes.substr(pos + 8, length), int(found + 1)).read(normalised, error))
            return false;
        found += track;
        pos += 8 + length;
    }
    if (found < tracks) {
        error = "declares " + std::to_string(tracks) + " tracks but holds " + std::to_string(found);
        return false;
    }
    return true;
}

bool readMidiFile(const std::string& path, std::vector<ScoreEvent>& score, std::string& error) {
    score.clear();
    const std::filesystem::path file = std::filesystem::u8path(path);
    const ovos::FileBytes read = ovos::readRegularFile(file, kMaxMidiFileBytes);
    std::string normalised;
    std::string problem;
    if (read.status == ovos::ReadStatus::TooLarge)
        problem = "is larger than " + std::to_string(kMaxMidiFileBytes >> 20) + " MiB";
    else if (read.status != ovos::ReadStatus::Read)
        problem = fileProblem(file);
    else
        normaliseMidiFile(read.bytes, normalised, problem);
    if (!problem.empty()) {
        error = path + ": " + problem;
        return false;
    }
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
    smf_delete(smf);
    return true;
}

} // namespace zvhost
