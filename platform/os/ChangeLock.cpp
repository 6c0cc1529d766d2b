#include "platform/os/ChangeLock.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace ovos {
namespace {

using Clock = std::chrono::steady_clock;

// Takes the exclusive lock of the open `fd`, trying until `deadline` at most.
std::error_code lockWithin(int fd, Clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return {errno, std::generic_category()};
        if (Clock::now() >= deadline) return SharedFileProblem::Busy;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(8));
    }
}

} // namespace

std::error_code ChangeLock::take(const std::filesystem::path& file,
                                 std::chrono::milliseconds wait) {
    const std::filesystem::path folder =
        file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    return take({AT_FDCWD, file.c_str(), folder.c_str(), Links::Followed}, wait);
}

std::error_code ChangeLock::takeAt(int folderFd, const std::string& name,
                                   std::chrono::milliseconds wait) {
    return take({folderFd, name.c_str(), ".", Links::NotFollowed}, wait);
}

std::error_code ChangeLock::take(const Place& place, std::chrono::milliseconds wait) {
    release();
    const Clock::time_point deadline = Clock::now() + wait;
    for (;;) {
        if (!open(place)) return {};
        if (const std::error_code error = lockWithin(fd_, deadline)) {
            release();
            return error;
        }
        if (stillNamed(place)) return {};
        release();
        if (Clock::now() >= deadline) return SharedFileProblem::Busy;
    }
}

bool ChangeLock::hasOtherNames() const {
    struct stat held {};
    return fd_ >= 0 && !folder_ && ::fstat(fd_, &held) == 0 && held.st_nlink > 1;
}

bool ChangeLock::open(const Place& place) {
    folder_ = false;
    const int noLink = place.links == Links::NotFollowed ? O_NOFOLLOW : 0;
    fd_ = ::openat(place.at, place.name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | noLink);
    if (fd_ < 0) {
        if (errno != ENOENT) return false;
        fd_ = ::openat(place.at, place.folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder_ = true;
        return fd_ >= 0;
    }
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) return true;
    release();
    return false;
}

bool ChangeLock::stillNamed(const Place& place) const {
    struct stat now {};
    const int noLink = place.links == Links::NotFollowed ? AT_SYMLINK_NOFOLLOW : 0;
    if (::fstatat(place.at, place.name, &now, noLink) != 0) return folder_ || errno != ENOENT;
    if (folder_) return false;
    struct stat held {};
    return ::fstat(fd_, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
}

void ChangeLock::release() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace ovos
