#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ovos {

// Writes all of `bytes` to `fd` (a file, a pipe, standard output), however many writes that
// takes. The system's reason when it cannot (EIO for a write that takes nothing), which errno
// holds as well.
[[nodiscard]] std::error_code writeAll(int fd, std::string_view bytes);

// Flushes the folder's entries to the disk, so that a file just renamed, linked or removed there
// stays so through a power cut. A file system that has no way to flush a folder (EINVAL) keeps
// them as it can, which counts as done. The system's reason when it cannot.
[[nodiscard]] std::error_code syncFolder(const std::filesystem::path& folder);
// The same for the folder open at `folderFd`.
[[nodiscard]] std::error_code syncFolder(int folderFd);

} // namespace ovos
