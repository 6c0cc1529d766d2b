#pragma once

#include "platform/os/SharedFile.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <system_error>

namespace ovos {

// The lock one change of a shared file holds while it reads, changes and writes the file, which
// every writer of the file takes: an advisory lock (flock) on the file, or, while nothing is
// there, on the folder the file will be made in. A file replaced while its lock was awaited is
// no longer the one its name leads to, so the lock is taken again on the new one. Where there is
// nothing to lock (no folder yet, or no regular file in the file's place) it holds nothing: no
// write follows that another could lose, or the file is made with its folder. Held until it goes.
class ChangeLock {
public:
    ChangeLock() = default;
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    ~ChangeLock() { release(); }

    // Takes the lock of the file `file` leads to, trying for `wait` at most: empty once held (or
    // with nothing to lock), SharedFileProblem::Busy while another holds it, else the system's
    // reason.
    [[nodiscard]] std::error_code take(const std::filesystem::path& file,
                                       std::chrono::milliseconds wait);
    // The same for `name` in the folder open at `folderFd`, a writer's that reaches its files
    // without following links: a link in the file's place is nothing to lock.
    [[nodiscard]] std::error_code takeAt(int folderFd, const std::string& name,
                                         std::chrono::milliseconds wait);

    // Whether the locked file has names beside the one it was reached by.
    [[nodiscard]] bool hasOtherNames() const;

private:
    enum class Links { Followed, NotFollowed };
    struct Place {
        int at;             // the folder `name` and `folder` are relative to (or AT_FDCWD)
        const char* name;   // the file
        const char* folder; // its folder, locked while the file is not there
        Links links;        // whether a link in the file's place leads to the file
    };

    [[nodiscard]] std::error_code take(const Place& place, std::chrono::milliseconds wait);
    // Opens the file, or its folder while it is not there; false when there is nothing to lock.
    bool open(const Place& place);
    // Whether what the lock was taken on is still what the name comes to: the file itself, or,
    // for its folder, still no file.
    [[nodiscard]] bool stillNamed(const Place& place) const;
    void release() noexcept;

    int fd_ = -1;
    bool folder_ = false;
};

} // namespace ovos
