#include "platform/os/AtomicFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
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
    const std::filesystem::path folder = path_.has_parent_path() ? path_.parent_path() : ".";
    std::error_code ec;
    if (missing == MissingFolder::Create) std::filesystem::create_directories(folder, ec);
    removeStaleTemporaries(folder);
    temporary_ = path_.string() + ".tmp-XXXXXX";
    fd_ = ::mkstemp(temporary_.data());
    if (fd_ < 0) {
        error_ = lastError();
        temporary_.clear();
        return;
    }
    // mkstemp makes the file private; keep the old file's permissions, else the usual 0644.
    struct stat old {};
    ::fchmod(fd_, ::stat(path_.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644);
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)), temporary_(std::move(other.temporary_)), fd_(other.fd_),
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
    if (!flushed_ && ::fsync(fd_) != 0) fail(lastError());
    flushed_ = ok();
    return ok();
}

bool StagedFile::commit() {
    if (!flush()) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0 || ::rename(temporary_.c_str(), path_.c_str()) != 0) {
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
