#include "platform/os/SharedFile.h"

#include "platform/os/AtomicFile.h"
#include "platform/os/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace ovos {
namespace {

using Clock = std::chrono::steady_clock;

// A writer holds the lock for one read, change and write of a small file: far less than this,
// unless it was stopped. The main thread waits no longer.
constexpr auto kLockWait = std::chrono::seconds(3);

// Every kind of the program; constant-initialised, so kinds defined anywhere join it safely.
SharedFileKind* firstKind = nullptr;

class SharedFileCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "shared file"; }
    [[nodiscard]] std::string message(int value) const override {
        switch (SharedFileProblem(value)) {
        case SharedFileProblem::Busy:
            return "Another program kept the file busy";
        case SharedFileProblem::NotRegular:
            return "Not a regular file";
        }
        return "Not a regular file";
    }
};

// Takes the exclusive lock of the open `fd`, waiting until `deadline` at most.
std::error_code lockWithin(int fd, Clock::time_point deadline) {
    auto pause = std::chrono::milliseconds(1);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return {};
        if (errno == EINTR) continue;
        if (errno != EWOULDBLOCK) return {errno, std::generic_category()};
        if (Clock::now() >= deadline) return SharedFileProblem::Busy;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(32));
    }
}

// The lock one change of a shared file holds: on the file the path leads to, or, while nothing
// is there, on the folder the file will be made in. A file replaced while its lock was awaited
// is no longer the one the path names, so the lock is taken again on the new one. Where there is
// nothing to lock (no folder yet, or something the reader refuses in the file's place) it holds
// nothing: no write follows that another could lose, or the file is made with its folder.
class ChangeLock {
public:
    ChangeLock() = default;
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;
    ~ChangeLock() { release(); }

    [[nodiscard]] std::error_code take(const std::filesystem::path& file) {
        const Clock::time_point deadline = Clock::now() + kLockWait;
        for (;;) {
            bool folder = false;
            if (!open(file, folder)) return {};
            if (const std::error_code error = lockWithin(fd_, deadline)) {
                release();
                return error;
            }
            if (stillNamed(file, folder)) return {};
            release();
            if (Clock::now() >= deadline) return SharedFileProblem::Busy;
        }
    }

private:
    // Opens the file, or the folder where it is not there yet; false when there is nothing to
    // lock.
    bool open(const std::filesystem::path& file, bool& folder) {
        fd_ = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) {
            if (errno != ENOENT) return false;
            const std::filesystem::path parent =
                file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
            fd_ = ::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            folder = true;
            return fd_ >= 0;
        }
        struct stat info {};
        if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode)) return true;
        release();
        return false;
    }

    // Whether what the lock was taken on is still what the path comes to: the file itself, or,
    // for its folder, still no file.
    [[nodiscard]] bool stillNamed(const std::filesystem::path& file, bool folder) const {
        struct stat now {};
        if (::stat(file.c_str(), &now) != 0) return folder || errno != ENOENT;
        if (folder) return false;
        struct stat held {};
        return ::fstat(fd_, &held) == 0 && held.st_dev == now.st_dev && held.st_ino == now.st_ino;
    }

    void release() noexcept {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
};

} // namespace

std::error_code make_error_code(SharedFileProblem problem) {
    static const SharedFileCategory category;
    return {int(problem), category};
}

std::error_code readSmallFile(const std::filesystem::path& file, std::size_t maxBytes,
                              std::string& bytes) {
    FileBytes read = readRegularFile(file, maxBytes);
    switch (read.status) {
    case ReadStatus::Read:
        bytes = std::move(read.bytes);
        return {};
    case ReadStatus::TooLarge:
        return std::make_error_code(std::errc::file_too_large);
    case ReadStatus::ReadFailed:
        return std::make_error_code(std::errc::io_error);
    case ReadStatus::NotOpened:
        break;
    }
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT) return {}; // not there yet
        return {errno, std::generic_category()};
    }
    if (S_ISDIR(info.st_mode)) return std::make_error_code(std::errc::is_a_directory);
    if (!S_ISREG(info.st_mode)) return SharedFileProblem::NotRegular;
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    return std::make_error_code(std::errc::io_error);
}

SharedFileKind::SharedFileKind(const char* name, Reader reader, std::vector<SharedKeys> keys,
                               ProbeMaker makeProbe)
    : name_(name), reader_(reader), keys_(std::move(keys)), makeProbe_(makeProbe),
      next_(firstKind) {
    firstKind = this;
}

SharedFileKind::~SharedFileKind() {
    for (SharedFileKind** link = &firstKind; *link; link = &(*link)->next_)
        if (*link == this) {
            *link = next_;
            return;
        }
}

std::vector<const SharedFileKind*> SharedFileKind::all() {
    std::vector<const SharedFileKind*> kinds;
    for (const SharedFileKind* kind = firstKind; kind; kind = kind->next_)
        kinds.push_back(kind);
    return kinds;
}

SharedFile::SharedFile(const SharedFileKind& kind, std::filesystem::path path)
    : kind_(&kind), path_(std::move(path)) {}

std::error_code SharedFile::read(std::string& bytes) const {
    bytes.clear();
    if (path_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    return kind_->reader()(path_, bytes);
}

std::error_code SharedFile::update(const Change& change) const {
    if (path_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    ChangeLock lock;
    if (const std::error_code busy = lock.take(path_)) return busy;
    std::string bytes;
    if (const std::error_code unread = read(bytes)) return unread; // never written over
    const std::string before = bytes;
    change(bytes);
    if (bytes == before) return {};
    std::error_code error;
    if (!replaceFileAtomically(path_, bytes, error) && !error)
        error = std::make_error_code(std::errc::io_error);
    return error;
}

} // namespace ovos
