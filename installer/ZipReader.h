#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

struct zip;

namespace ovinstaller {

// Reads a ZIP archive held in memory (libzip). The bytes must outlive the reader.
class ZipReader {
public:
    struct Entry {
        std::string name;         // as stored, with '\' turned into '/'
        bool directory = false;   // the name ends with '/'
        bool unixSymlink = false; // made on Unix with the link file type in its mode bits
        bool executable = false;  // made on Unix with an execute bit set
        std::uint64_t size = 0;   // the unpacked size the archive's directory declares
    };
    // Receives an entry's bytes in order; returning false aborts the extraction.
    using Sink = std::function<bool(const char* data, std::size_t size)>;

    ZipReader() = default;
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // False with libzip's text in `error` when the bytes are not a readable archive; no bytes
    // at all are none either.
    [[nodiscard]] bool open(std::span<const unsigned char> bytes, std::string& error);
    [[nodiscard]] std::size_t entryCount() const;
    [[nodiscard]] bool entry(std::size_t index, Entry& out) const;
    // True when the whole entry reached the sink and its checksum matched. When the archive's
    // data is at fault (not the sink), `error` (when given) receives libzip's text.
    [[nodiscard]] bool extract(std::size_t index, const Sink& sink,
                               std::string* error = nullptr) const;

private:
    zip* archive_ = nullptr;
};

} // namespace ovinstaller
