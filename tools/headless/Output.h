#pragma once

#include "platform/os/AtomicFile.h"

#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace zvhost {

// A file the run writes, opened before its work: staged beside its place (a device, FIFO or
// socket opened as it is), or standard output. Every output of a run is written before any is
// put in its place, so that a run that fails at the end leaves none of them.
class Output {
public:
    // `path` as the user gave it; `file` the file opened for it, or none for standard output,
    // whose descriptor is `fd`. Neither when the run writes no such file.
    Output(std::string path, std::optional<ovos::StagedFile> file, int fd)
        : path_(std::move(path)), file_(std::move(file)), fd_(fd) {}

    [[nodiscard]] bool given() const { return file_.has_value() || fd_ >= 0; }
    [[nodiscard]] const std::string& path() const { return path_; }

    // Where the bytes go, in order; the system's reason when they cannot.
    [[nodiscard]] std::error_code write(std::string_view bytes);
    // Puts the file written in its place; nothing to do on standard output.
    [[nodiscard]] bool commit() { return !file_ || file_->commit(); }
    // Why the write or the commit failed, from its `reason`, in the user's words.
    [[nodiscard]] std::string problem(std::error_code reason) const;

private:
    std::string path_;
    std::optional<ovos::StagedFile> file_;
    int fd_ = -1;
};

} // namespace zvhost
