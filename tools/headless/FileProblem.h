#pragma once

#include "platform/os/AtomicFile.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zvhost {

// Why `path` cannot be read as a regular file: the system's reason ("No such file or directory",
// "Permission denied"), "is a folder" or "is not a regular file" (a FIFO or a device, which a
// reader would wait on for ever). Empty when it can be read.
[[nodiscard]] std::string fileProblem(const std::filesystem::path& path);

// Why `path` could not be written, from the system's `reason`.
using ovos::writeProblem;

} // namespace zvhost
