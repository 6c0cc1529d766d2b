#include "platform/os/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace ovos {
namespace {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

std::error_code lastError() noexcept {
    return {errno, std::generic_category()};
}

constexpr std::string_view kTemporaryMark = ".tmp-";
constexpr size_t kTemporaryLetters = 6; // mkstemp's XXXXXX

bool isTemporaryName(std::string_view name) {
    const size_t mark =
        name.size() - std::min(name.size(), kTemporaryMark.size() + kTemporaryLetters);
    if (mark == 0 || name.substr(mark, kTemporaryMark.size()) != kTemporaryMark) return false;
    return std::all_of(name.end() - kTemporaryLetters, name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
}

// Where a file made at `path` lands: `path`, or where the links there lead when nothing is at
// their end yet (the shell's `>` makes a dangling link's target the same way).
std::filesystem::path whereLinksLead(std::filesystem::path path, std::error_code& error) {
    constexpr int kMaxLinks = 40; // the system's own limit on links in one lookup
    for (int links = 0; links < kMaxLinks; ++links) {
        std::error_code ec;
        const std::filesystem::path target = std::filesystem::read_symlink(path, ec);
        if (ec) return path; // no link: the file is made here
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
    return {};
}

// `path` with every link resolved.
std::filesystem::path realPath(const std::filesystem::path& path, std::error_code& error) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) {
        error = lastError();
        return {};
    }
    std::filesystem::path resolved = real;
    ::free(real);
    return resolved;
}

// A connection to the local stream socket at `path`; -1 with errno set when there is none.
int connectTo(const std::filesystem::path& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.native().size() >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return -1;
    }
    path.native().copy(address.sun_path, path.native().size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return fd;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return -1;
}

} // namespace

int removeStaleTemporaries(const std::filesystem::path& folder) {
    // Through a descriptor of the folder itself, so that neither the folder nor an entry can be
    // swapped for a link between the check and the removal.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return 0;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return 0;
    }
    const time_t cutoff = ::time(nullptr) - kStaleTemporarySeconds;
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) continue;
        if (!S_ISREG(info.st_mode) || info.st_mtime > cutoff) continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(dir);
    return removed;
}

StagedFile::StagedFile(std::filesystem::path path, MissingFolder missing) : path_(std::move(path)) {
    if (path_.empty() || !path_.has_filename()) {
        error_ = std::make_error_code(std::errc::is_a_directory);
        return;
    }
    struct stat info {};
    if (::stat(path_.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error_ = lastError();
            return;
        }
        const std::filesystem::path made = whereLinksLead(path_, error_);
        if (!error_) stage(made, missing, 0644); // mkstemp's file is private; the usual bits
    } else if (S_ISDIR(info.st_mode)) {
        error_ = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        openStream(S_ISSOCK(info.st_mode));
    } else if (::access(path_.c_str(), W_OK) != 0) {
        error_ = lastError(); // replacing it would bypass its permissions
    } else {
        const std::filesystem::path file = realPath(path_, error_);
        if (!error_) stage(file, missing, info.st_mode & 07777);
    }
}

void StagedFile::stage(const std::filesystem::path& file, MissingFolder missing, unsigned mode) {
    target_ = file;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    std::error_code ec;
    if (missing == MissingFolder::Create) std::filesystem::create_directories(folder, ec);
    removeStaleTemporaries(folder);
    temporary_ = file.string() + ".tmp-XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        error_ = lastError();
        temporary_.clear();
        return;
    }
    ::fchmod(fd_, mode);
}

void StagedFile::openStream(bool socket) {
    stream_ = true;
    if (socket) {
        fd_ = connectTo(path_);
    } else {
        // Opening a FIFO that nobody reads would wait for ever; it fails at once instead
        // (ENXIO). The writes then wait for the reader as usual.
        fd_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (fd_ >= 0) ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    }
    if (fd_ < 0) error_ = lastError();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)), fd_(other.fd_), stream_(other.stream_),
      flushed_(other.flushed_), error_(other.error_) {
    other.temporary_.clear();
    other.fd_ = -1;
}

StagedFile::~StagedFile() {
    discard();
}

void StagedFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    temporary_.clear();
}

bool StagedFile::write(std::string_view bytes) {
    if (!ok() || fd_ < 0) return false;
    if (!writeAll(fd_, bytes)) fail(lastError());
    return ok();
}

void StagedFile::fail(std::error_code reason) noexcept {
    if (!error_) error_ = reason ? reason : std::make_error_code(std::errc::io_error);
    discard();
}

bool StagedFile::flush() {
    if (!ok() || fd_ < 0) return false;
    // A pipe or a terminal holds nothing to flush to a disk.
    if (!flushed_ && !stream_ && ::fsync(fd_) != 0) fail(lastError());
    flushed_ = ok();
    return ok();
}

bool StagedFile::commit() {
    if (!flush()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || (!stream_ && ::rename(temporary_.c_str(), target_.c_str()) != 0)) {
        fail(lastError());
        return false;
    }
    temporary_.clear();
    return true;
}

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::error_code& error, MissingFolder missing) {
    StagedFile file(path, missing);
    const bool done = file.write(bytes) && file.commit();
    error = file.error();
    return done;
}

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ignored;
    return replaceFileAtomically(path, bytes, ignored);
}

} // namespace ovos
