#include "tools/headless/WavFile.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sndfile.h>

namespace zvhost {
namespace {

// Where libsndfile writes a WAV through its virtual I/O, for a descriptor that need not seek.
// libsndfile writes the header before the samples with the sizes still unknown, and again over
// the first when it closes. So the samples go through twice: the first pass keeps the header
// and drops the rest, which leaves the final header; the second sends that header, then all
// that follows it, in order.
class WavSink {
public:
    // The first pass: nothing is sent.
    WavSink() = default;
    // Where the second pass sends its bytes, in order; the system's reason when it cannot.
    using Out = ByteWriter;
    // The second pass: `header` goes out first, then the samples, to `out`.
    WavSink(Out out, std::string header) : out_(std::move(out)), finalHeader_(std::move(header)) {}

    // The callbacks libsndfile calls with this sink as its user data.
    static SF_VIRTUAL_IO io() {
        return {[](void* s) { return self(s).end_; }, // get_filelen
                [](sf_count_t offset, int whence, void* s) { return self(s).seek(offset, whence); },
                [](void*, sf_count_t, void*) -> sf_count_t { return 0; }, // never reads
                [](const void* bytes, sf_count_t count, void* s) {
                    return self(s).write(static_cast<const char*>(bytes), count);
                },
                [](void* s) { return self(s).position_; }};
    }

    // Called once libsndfile has opened: what it wrote so far is the header, as long in both
    // passes.
    void headerWritten() {
        headerSize_ = end_;
        if (out_ && header_.size() != finalHeader_.size())
            error_ = std::make_error_code(std::errc::io_error);
    }
    // Called once libsndfile has closed: sends the header when no sample followed it. (The
    // second pass's own header differs at most in the time stamp of its peak chunk.)
    bool finish() {
        if (out_ && !sent_) send(finalHeader_);
        return !error_;
    }

    [[nodiscard]] const std::string& header() const { return header_; }
    [[nodiscard]] const std::error_code& error() const { return error_; }

private:
    static WavSink& self(void* sink) { return *static_cast<WavSink*>(sink); }

    sf_count_t seek(sf_count_t offset, int whence) {
        const sf_count_t base = whence == SEEK_CUR ? position_ : whence == SEEK_END ? end_ : 0;
        position_ = std::max<sf_count_t>(0, base + offset);
        return position_;
    }

    sf_count_t write(const char* bytes, sf_count_t count) {
        const sf_count_t inHeader = std::clamp<sf_count_t>(headerSize_ - position_, 0, count);
        if (inHeader > 0) {
            const auto at = static_cast<size_t>(position_);
            header_.resize(std::max(header_.size(), at + size_t(inHeader)));
            header_.replace(at, size_t(inHeader), bytes, size_t(inHeader));
        }
        if (inHeader < count && out_) {
            // A descriptor that cannot seek takes what follows the header only in order.
            if (position_ + inHeader != std::max(headerSize_, sent_))
                error_ = std::make_error_code(std::errc::invalid_seek);
            if (!sent_) send(finalHeader_);
            send(std::string_view(bytes + inHeader, size_t(count - inHeader)));
        }
        if (error_) return 0;
        position_ += count;
        end_ = std::max(end_, position_);
        return count;
    }

    void send(std::string_view bytes) {
        sent_ += static_cast<sf_count_t>(bytes.size());
        if (!error_) error_ = out_(bytes);
    }

    Out out_; // empty in the first pass
    std::string finalHeader_;
    std::string header_; // as libsndfile wrote it last (in the first pass, the final one)
    sf_count_t headerSize_ = std::numeric_limits<sf_count_t>::max(); // all of it until open ends
    sf_count_t position_ = 0;
    sf_count_t end_ = 0;
    sf_count_t sent_ = 0; // bytes sent out, the header's included: the file's next offset
    std::error_code error_;
};

// Runs the frames through libsndfile into `sink`; false with `error` set.
bool encode(WavSink& sink, const std::vector<float>& interleaved, int sampleRate,
            std::string& error) {
    SF_INFO info{};
    info.samplerate = sampleRate;
    info.channels = 2;
    // The extensible form: its format chunk carries the size field and the float sub-format
    // that strict readers expect of a float WAV.
    info.format = SF_FORMAT_WAVEX | SF_FORMAT_FLOAT;
    SF_VIRTUAL_IO io = WavSink::io();
    SNDFILE* file = sf_open_virtual(&io, SFM_WRITE, &info, &sink);
    if (!file) {
        error = sink.error() ? sink.error().message() : sf_strerror(nullptr);
        return false;
    }
    sink.headerWritten();
    const auto frames = static_cast<sf_count_t>(interleaved.size() / 2);
    const bool written = sf_writef_float(file, interleaved.data(), frames) == frames;
    const std::string reason = sf_strerror(file);
    // Closing writes the final sizes into the header.
    const bool closed = sf_close(file) == 0;
    if (sink.finish() && written && closed) return true;
    error = sink.error() ? sink.error().message() : reason;
    return false;
}

} // namespace

// Encodes the frames twice: once for the final header, once to send them to `out`.
bool writeStereoWav(const ByteWriter& out, const std::vector<float>& interleaved, int sampleRate,
                    std::string& error) {
    WavSink measure;
    if (!encode(measure, interleaved, sampleRate, error)) return false;
    WavSink sink(out, measure.header());
    return encode(sink, interleaved, sampleRate, error);
}

} // namespace zvhost
