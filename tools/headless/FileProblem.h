#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace zvhost {

// Why `path` cannot be read as a regular file: the system's reason ("No such file or directory",
// "Permission denied"), "is a folder" or "is not a regular file" (a FIFO or a device, which a
// reader would wait on for ever). Empty when it can be read.
[[nodiscard]] std::string fileProblem(const std::filesystem::path& path);

// Why `path` could not be written, from the system's `reason`. Where a file is made beside it
// and the system says only "No such file or directory", the folder is the cause: it does not
// exist, is no folder, or takes no new files (as /proc, whose files exist all the same). A FIFO
// is written only while a program reads from it, which is said so.
[[nodiscard]] std::string writeProblem(const std::filesystem::path& path, std::error_code reason);

} // namespace zvhost
