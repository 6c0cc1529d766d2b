#pragma once

#include <cstddef>
#include <filesystem>
#include <span>

namespace ovinstaller {

// One file the installer carries inside its executable: its name in the payload folder and its
// bytes (none when the build had nothing to put there).
struct PayloadEntry {
    const char* fileName;
    const unsigned char* data;
    std::size_t size;
};

// Writes every entry that has bytes into `folder` as a new file (O_EXCL, links never followed);
// an empty entry or one that cannot be written in full leaves no file, so its format is simply
// not offered. The folder is the installer's own private one.
void writePayload(const std::filesystem::path& folder, std::span<const PayloadEntry> entries);

} // namespace ovinstaller
