#pragma once

// CLAP streams over bytes in memory: what a host hands to state save and load. Main thread.

#include "platform/clap/abi.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

namespace clap::helpers {

// Every write is appended to `bytes`.
class ByteSink {
public:
    ByteSink() = default;
    ByteSink(const ByteSink&) = delete;
    ByteSink& operator=(const ByteSink&) = delete;
    [[nodiscard]] const clap_ostream_t* stream() const noexcept { return &stream_; }

    std::vector<uint8_t> bytes;

private:
    static int64_t write(const clap_ostream_t* s, const void* data, uint64_t size) {
        auto& sink = *static_cast<ByteSink*>(s->ctx);
        const auto* b = static_cast<const uint8_t*>(data);
        sink.bytes.insert(sink.bytes.end(), b, b + size);
        return static_cast<int64_t>(size);
    }

    clap_ostream_t stream_{this, &ByteSink::write};
};

// Each read hands out up to what is left of the bytes, and 0 at the end. The bytes must outlive
// the source.
class ByteSource {
public:
    explicit ByteSource(std::span<const uint8_t> bytes) noexcept : bytes_(bytes) {}
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;
    [[nodiscard]] const clap_istream_t* stream() const noexcept { return &stream_; }

private:
    static int64_t read(const clap_istream_t* s, void* out, uint64_t size) {
        auto& source = *static_cast<ByteSource*>(s->ctx);
        const size_t n =
            static_cast<size_t>(std::min<uint64_t>(size, source.bytes_.size() - source.at_));
        std::copy_n(source.bytes_.data() + source.at_, n, static_cast<uint8_t*>(out));
        source.at_ += n;
        return static_cast<int64_t>(n);
    }

    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
    clap_istream_t stream_{this, &ByteSource::read};
};

} // namespace clap::helpers
