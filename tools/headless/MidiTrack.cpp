/*
 * Decodes one track chunk of a Standard MIDI File into TrackEvents: a tick, plus an offset and
 * size into a byte store shared by all tracks. Only channel messages, system-exclusive messages
 * and nonzero tempos are kept. read drives the walk, dispatching each event to a handler that
 * returns Ok to go on, Bad for a fatal error, or Short or End to stop early. Defects that are
 * passed over go to MidiWarnings, which keeps the first text of each kind and counts the rest.
 */
#include "tools/headless/MidiTrack.h"

namespace zvhost {
namespace {

// Two uppercase digits after 0x; 0x9A gives "0x9A".
std::string hexByte(std::uint8_t b) {
    constexpr char kDigits[] = "0123456789ABCDEF";
    return std::string("0x") + kDigits[b >> 4] + kDigits[b & 0xF];
}

// A channel message's kind, as a warning names it.
const char* channelMessageName(std::uint8_t status) {
    constexpr const char* kNames[] = {"a note-off",       "a note-on",        "a key pressure",
                                      "a control change", "a program change", "a channel pressure",
                                      "a pitch bend"};
    // Status is always 0x80 to 0xEF here, so the index is 0 to 6; 0x90 gives index 1, a note-on.
    return kNames[(status >> 4) - 8];
}

} // namespace

void MidiWarnings::add(Kind kind, std::string text) {
    if (first_[kind].empty())
        first_[kind] = std::move(text);
    else
        ++more_[kind];
}

// Three cut-track warnings, for example, give the first text followed by " (and 2 more)".
std::vector<std::string> MidiWarnings::lines() const {
    std::vector<std::string> lines;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (first_[kind].empty()) continue;
        lines.push_back(first_[kind]);
        if (more_[kind] > 0) lines.back() += " (and " + std::to_string(more_[kind]) + " more)";
    }
    return lines;
}

bool MidiTrackReader::read(std::vector<TrackEvent>& events, std::string& store,
                           MidiWarnings& warnings, std::string& error) {
    // The output pointers are set only here, so keep and the warning calls work only inside read.
    events_ = &events;
    store_ = &store;
    warnings_ = &warnings;
    // An empty track still succeeds, with a cut warning and no events.
    if (data_.empty())
        warnings.add(MidiWarnings::kCutTrack, "track " + std::to_string(number_) +
                                                  " declares 0 bytes, not even its End-of-Track");
    while (pos_ < data_.size()) {
        const std::size_t start = pos_;
        std::uint32_t delta = 0;
        // Running off the end inside a delta ends the track as a success, with error left empty; a
        // five-byte delta fails.
        if (!variable(delta, error)) return error.empty(); // cut short, or too long a number
        // Checked before adding, so ticks_ never passes kMaxTrackTicks; the fault is placed at the
        // delta's first byte.
        if (ticks_ + delta > kMaxTrackTicks)
            return fail(error, "lasts more than 2^31 ticks", start);
        ticks_ += delta;
        // A trailing delta with no event still counts towards ticks_, and so towards the track's
        // end.
        if (pos_ >= data_.size()) break;
        const std::size_t eventAt = pos_;
        const std::uint8_t first = std::uint8_t(data_[pos_]);
        std::uint8_t status = first;
        // A status byte is consumed. A data byte stays for the message to read, under the last
        // channel status (running status).
        if (first >= 0x80)
            ++pos_;
        else if (running_ != 0)
            status = running_;
        else
            return fail(error, "holds a data byte without a status", eventAt);
        Outcome outcome = Outcome::Ok;
        if (status < 0xF0)
            outcome = channelMessage(status, eventAt, error);
        else if (status == 0xF0 || status == 0xF7)
            outcome = systemExclusive(status, eventAt, error);
        else if (status == 0xFF)
            outcome = metaEvent(eventAt, error);
        else
            return fail(error, "holds the status byte " + hexByte(status), eventAt);
        // Bad carries an error. Short and End stop the track but still succeed, and the events
        // kept so far stand.
        if (outcome == Outcome::Bad) return false;
        if (outcome != Outcome::Ok) break;
    }
    return true;
}

bool MidiTrackReader::fail(std::string& error, const std::string& what, std::size_t at) const {
    error = "track " + std::to_string(number_) + " " + what + " at byte " + std::to_string(at);
    return false;
}

// A variable-length number of at most four bytes; false at the end of the data (error empty)
// or for a longer one (error set).
bool MidiTrackReader::variable(std::uint32_t& value, std::string& error) {
    value = 0;
    const std::size_t start = pos_;
    for (int i = 0; i < 4; ++i) {
        if (pos_ >= data_.size()) return false;
        const std::uint8_t b = std::uint8_t(data_[pos_++]);
        // Seven bits per byte, with the high bit meaning more follow: 0x81 then 0x00 give 1, then
        // 1<<7 = 128.
        value = value << 7 | (b & 0x7F);
        if (b < 0x80) return true;
    }
    return fail(error, "holds a number longer than four bytes", start);
}

void MidiTrackReader::keep(std::string_view bytes) {
    events_->push_back({ticks_, std::uint32_t(store_->size()), std::uint32_t(bytes.size())});
    *store_ += bytes;
}

// The status is stored explicitly, so a message read under running status is stored whole.
void MidiTrackReader::keep(std::uint8_t status, std::string_view data) {
    events_->push_back({ticks_, std::uint32_t(store_->size()), std::uint32_t(1 + data.size())});
    store_->push_back(char(status));
    *store_ += data;
}

MidiTrackReader::Outcome MidiTrackReader::channelMessage(std::uint8_t status, std::size_t eventAt,
                                                         std::string& error) {
    running_ = status;
    // 0xC0 and 0xD0 both match (status & 0xE0) == 0xC0 and carry one data byte; the others carry
    // two.
    const std::size_t size = (status & 0xE0) == 0xC0 ? 1 : 2; // program change, pressure
    // Too few bytes left cuts the track with a warning rather than failing it.
    if (const std::size_t left = data_.size() - pos_; left < size)
        return cut(eventAt, std::string(channelMessageName(status)) +
                                (left == 0 ? " there ends before its data"
                                           : " there ends before its last data byte"));
    const std::string_view message = data_.substr(pos_, size);
    for (std::size_t i = 0; i < size; ++i, ++pos_) {
        if (const std::uint8_t b = std::uint8_t(message[i]); b >= 0x80) {
            // A status byte among the data bytes is fatal, and is reported at its own offset.
            fail(error, "holds the byte " + hexByte(b) + " inside a channel message", pos_);
            return Outcome::Bad;
        }
    }
    keep(status, message);
    return Outcome::Ok;
}

MidiTrackReader::Outcome MidiTrackReader::systemExclusive(std::uint8_t status, std::size_t eventAt,
                                                          std::string& error) {
    // System-exclusive and meta events clear running status, so a data byte right after one fails
    // as having no status.
    running_ = 0;
    const char* event = status == 0xF0 ? "a system-exclusive message" : "an escaped packet (0xF7)";
    std::uint32_t length = 0;
    if (!variable(length, error))
        return error.empty() ? cut(eventAt, std::string(event) + " there ends before its length")
                             : Outcome::Bad;
    if (data_.size() - pos_ < length) return cutByLength(eventAt, event, length);
    // pos_ moves past the body first, so the kept slice runs from the status byte to the body's
    // end.
    pos_ += length;
    // An escaped packet carries no whole message of its own: dropped. A message goes on from its
    // status byte, its length field included, as the file has it.
    if (status == 0xF0) keep(data_.substr(eventAt, pos_ - eventAt));
    return Outcome::Ok;
}

MidiTrackReader::Outcome MidiTrackReader::metaEvent(std::size_t eventAt, std::string& error) {
    running_ = 0;
    if (pos_ >= data_.size()) return cut(eventAt, "a meta event there ends before its type");
    const std::uint8_t type = std::uint8_t(data_[pos_++]);
    std::uint32_t length = 0;
    if (!variable(length, error))
        return error.empty() ? cut(eventAt, "a meta event there ends before its length")
                             : Outcome::Bad;
    if (data_.size() - pos_ < length) return cutByLength(eventAt, "a meta event", length);
    const std::string_view body = data_.substr(pos_, length);
    pos_ += length;
    // End-of-Track stops the track even if bytes follow it.
    if (type == 0x2F) return Outcome::End;
    // Only a three-byte set-tempo (0x51) goes on; every other meta event is dropped after being
    // skipped.
    if (type != 0x51 || length != 3) return Outcome::Ok;
    if (body.find_first_not_of('\0') == std::string_view::npos)
        warnings_->add(MidiWarnings::kTempoZero,
                       "track " + std::to_string(number_) + " sets a tempo of 0 at byte " +
                           std::to_string(eventAt) + "; the tempo before it holds");
    else
        keep(data_.substr(eventAt, pos_ - eventAt));
    return Outcome::Ok;
}

// A cut makes read return true with the events so far; the warning alone records it.
MidiTrackReader::Outcome MidiTrackReader::cut(std::size_t eventAt, const std::string& why) {
    warnings_->add(MidiWarnings::kCutTrack, "track " + std::to_string(number_) +
                                                " is cut at byte " + std::to_string(eventAt) +
                                                ": " + why);
    return Outcome::Short;
}

MidiTrackReader::Outcome MidiTrackReader::cutByLength(std::size_t eventAt, const char* event,
                                                      std::uint32_t length) {
    return cut(eventAt, std::string(event) + " there declares " + std::to_string(length) +
                            " bytes, but only " + std::to_string(data_.size() - pos_) + " follow");
}

} // namespace zvhost
