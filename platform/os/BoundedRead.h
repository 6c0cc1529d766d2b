#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace ovos {

enum class ReadStatus { Read, NotOpened, TooLarge, ReadFailed };

struct FileBytes {
    ReadStatus status = ReadStatus::NotOpened;
    std::string bytes; // empty unless status is Read
};

// The whole of a regular file (links followed) holding at most `maxBytes`. Only regular files:
// a FIFO another program left in a user folder would block the reader, and a device never ends.
// Reads up to one byte past the limit instead of trusting a size query, which a file growing
// meanwhile answers with a stale size.
[[nodiscard]] FileBytes readRegularFile(const std::filesystem::path& path, std::size_t maxBytes);

} // namespace ovos
