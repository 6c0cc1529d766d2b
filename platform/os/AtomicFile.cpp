#include "platform/os/AtomicFile.h"

#include "platform/os/FileSync.h"
#include "platform/os/PinnedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ovos {
namespace {

std::error_code lastError() noexcept {
    return {errno, std::generic_category()};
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

// The names of the extended attributes of `path`, each ended by a zero byte; false with errno set
// when they cannot be listed. A file system without them, or a file gone, has none.
bool attributeNames(const char* path, std::vector<char>& names) {
    for (;;) {
        names.clear();
        const ssize_t size = ::llistxattr(path, nullptr, 0);
        if (size < 0) return errno == ENOTSUP || errno == ENOENT;
        names.resize(size_t(size));
        const ssize_t listed = ::llistxattr(path, names.data(), names.size());
        if (listed >= 0) {
            names.resize(size_t(listed));
            return true;
        }
        if (errno != ERANGE) return false; // ERANGE: an attribute was added meanwhile
    }
}

// The value of the attribute `name` of `path`, false with errno set when it cannot be read.
bool attributeValue(const char* path, const char* name, std::vector<char>& value) {
    for (;;) {
        const ssize_t size = ::lgetxattr(path, name, nullptr, 0);
        if (size < 0) return false;
        value.resize(size_t(size));
        const ssize_t read = ::lgetxattr(path, name, value.data(), value.size());
        if (read >= 0) {
            value.resize(size_t(read));
            return true;
        }
        if (errno != ERANGE) return false;
    }
}

// Whether the file `fd` holds the attribute `name` with `value` already (the security label the
// system gave the new file, say), so that it need not be set.
bool holdsAttribute(int fd, const char* name, const std::vector<char>& value) {
    std::vector<char> held(value.size() + 1);
    const ssize_t size = ::fgetxattr(fd, name, held.data(), held.size());
    return size == ssize_t(value.size()) && std::equal(value.begin(), value.end(), held.begin());
}

// Gives the file `fd` the extended attributes of the file at `path`, its access ACL
// (system.posix_acl_access) included; false with errno set and `failed` naming the attribute
// when one cannot be read (a user attribute of a file this process may only write) or set (a
// security attribute only root may set): what is not kept would be lost with the old file.
bool copyAttributes(const char* path, int fd, std::string& failed) {
    std::vector<char> names, value;
    if (!attributeNames(path, names)) return false;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        // The right to run with privileges belongs to the contents it was given for: no new
        // contents take it, root's included, and the file that holds it stays.
        if (std::string_view(name) == "security.capability") {
            failed = name;
            errno = EPERM;
            return false;
        }
        if (!attributeValue(path, name, value)) {
            if (errno == ENODATA) continue; // gone meanwhile
            failed = name;
            return false;
        }
        if (holdsAttribute(fd, name, value)) continue;
        if (::fsetxattr(fd, name, value.data(), value.size(), 0) != 0) {
            failed = name;
            return false;
        }
    }
    return true;
}

// Whether the folder `folder` is sticky and keeps the file `file` for its owner: another user
// (not root, nor the folder's owner) may write into the file but not replace it.
bool stickyKeepsFromUs(const struct stat& folder, const struct stat& file) {
    const uid_t us = ::geteuid();
    return (folder.st_mode & S_ISVTX) != 0 && us != 0 && file.st_uid != us && folder.st_uid != us;
}

// A file made in `folder` to try there what a new file takes, gone once closed: one that no
// name leads to (O_TMPFILE), so that the folder is not changed, or, where the file system makes
// none, a held temporary named for `file`. Holds nothing, error() saying why, when none can be
// made.
class TrialFile {
public:
    TrialFile(const std::filesystem::path& folder, const std::filesystem::path& file)
        : fd_(::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600)) {
        // A kernel or file system without such files says EISDIR or EOPNOTSUPP.
        if (fd_ >= 0 || (errno != EISDIR && errno != EOPNOTSUPP))
            error_ = fd_ >= 0 ? std::error_code() : lastError();
        else
            named_ = HeldTemporary::create(folder, HeldTemporary::Kind::File, "." + file.native(),
                                           kStagedMark, 0600, error_);
    }
    ~TrialFile() {
        if (fd_ >= 0) ::close(fd_);
    }
    TrialFile(const TrialFile&) = delete;
    TrialFile& operator=(const TrialFile&) = delete;

    [[nodiscard]] int descriptor() const noexcept { return fd_ >= 0 ? fd_ : named_.descriptor(); }
    [[nodiscard]] const std::error_code& error() const noexcept { return error_; }

private:
    int fd_;
    HeldTemporary named_;
    std::error_code error_;
};

// Where a file made at `path` lands: `path`, or where the links there lead when nothing is at
// their end yet (the shell's `>` makes a dangling link's target the same way). Empty with
// `error` set when the links run in a loop.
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

// Whether the disk of the file `fd` has room for a block of it (a full disk says ENOSPC); the
// file keeps the block until it is closed. Within the file size limit, which a small file may
// keep under a block: what it cannot keep is said when it is written.
std::error_code roomForABlock(int fd) {
    constexpr rlim_t kBlockBytes = 4096;
    rlimit limit{};
    const rlim_t bytes = ::getrlimit(RLIMIT_FSIZE, &limit) == 0
                             ? std::min(limit.rlim_cur, kBlockBytes)
                             : kBlockBytes;
    if (bytes == 0) return {};
    const int reason = ::posix_fallocate(fd, 0, off_t(bytes));
    if (reason != EOPNOTSUPP && reason != EINVAL) return {reason, std::generic_category()};
    // A file system that allocates no blocks ahead takes them as they are written.
    return writeAll(fd, std::string(bytes, '\0'));
}

FileIdentity identityOf(const struct stat& info) {
    return {info.st_dev, info.st_ino, (unsigned long long)info.st_size,
            info.st_mtim.tv_sec * 1'000'000'000ll + info.st_mtim.tv_nsec};
}

} // namespace

bool identityAt(const std::filesystem::path& path, FileIdentity& identity, Links links) {
    struct stat info {};
    const int found =
        links == Links::Followed ? ::stat(path.c_str(), &info) : ::lstat(path.c_str(), &info);
    if (found != 0) return false;
    identity = identityOf(info);
    return true;
}

int removeStaleTemporaries(const std::filesystem::path& folder) {
    return removeAbandonedTemporaries(folder, HeldTemporary::Kind::File, kStagedMark);
}

StagedFile::StagedFile(std::filesystem::path path, MissingFolder missing, ExistingFile existing)
    : path_(std::move(path)), keepExisting_(existing == ExistingFile::Keep) {
    open(missing);
}

StagedFile::StagedFile(std::filesystem::path path, Trial) : path_(std::move(path)), trial_(true) {
    open(MissingFolder::Fail);
}

StagedFile StagedFile::tried(const std::filesystem::path& path) {
    return {path, Trial{}};
}

StagedFile::StagedFile(int folderFd, const std::filesystem::path& folder, const std::string& name,
                       std::string_view stem, unsigned mode)
    : path_(folder / name), target_(path_), folder_(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0)) {
    if (folder_ < 0)
        error_ = lastError();
    else
        temporary_ = HeldTemporary::createAt(folder_, folder, HeldTemporary::Kind::File, stem,
                                             kStagedMark, mode, error_);
}

StagedFile StagedFile::inFolder(int folderFd, const std::filesystem::path& folder,
                                const std::string& name, std::string_view stem, unsigned mode) {
    return {folderFd, folder, name, stem, mode};
}

void StagedFile::open(MissingFolder missing) {
    if (path_.empty() || !path_.has_filename()) {
        error_ = std::make_error_code(std::errc::is_a_directory);
        return;
    }
    struct stat info {};
    if (keepExisting_) {
        // The file is made at the path itself: a link there, dangling or not, is kept as it is.
        if (::lstat(path_.c_str(), &info) == 0)
            error_ = std::make_error_code(std::errc::file_exists);
        else if (errno != ENOENT)
            error_ = lastError();
        else
            stage(path_, missing, nullptr);
        return;
    }
    if (::stat(path_.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            error_ = lastError();
            return;
        }
        const std::filesystem::path made = whereLinksLead(path_, error_);
        if (!error_) stage(made, missing, nullptr);
    } else if (S_ISDIR(info.st_mode)) {
        error_ = std::make_error_code(std::errc::is_a_directory);
    } else if (!S_ISREG(info.st_mode)) {
        // Opened only to be written: closing it would end what its reader reads.
        if (!trial_)
            openStream(S_ISSOCK(info.st_mode));
        else if (::access(path_.c_str(), W_OK) != 0)
            error_ = lastError();
    } else if (::access(path_.c_str(), W_OK) != 0) {
        error_ = lastError(); // replacing it would bypass its permissions
    } else {
        const std::filesystem::path file = realPath(path_, error_);
        if (!error_) stage(file, missing, &info);
    }
}

void StagedFile::stage(const std::filesystem::path& file, MissingFolder missing,
                       const struct stat* replaced) {
    target_ = file;
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : ".";
    // Known now rather than at the rename, after all was written.
    struct stat folderInfo {};
    if (replaced && ::stat(folder.c_str(), &folderInfo) == 0 &&
        stickyKeepsFromUs(folderInfo, *replaced)) {
        error_ = std::make_error_code(std::errc::operation_not_permitted);
        return;
    }
    if (trial_) {
        // A file no name leads to shows the folder takes one, the folder left as it is, and
        // that its disk has room for a block of it.
        const TrialFile trial(folder, file.filename());
        error_ = trial.error() ? trial.error() : roomForABlock(trial.descriptor());
        if (!error_ && replaced) error_ = attributesKept();
        return;
    }
    std::error_code ec;
    if (missing == MissingFolder::Create) std::filesystem::create_directories(folder, ec);
    removeStaleTemporaries(folder);
    // A new file is created with the usual bits, which the umask (or the folder's default ACL)
    // narrows as for any program's file; a replacement stays private until its commit gives it
    // the old file's.
    temporary_ =
        HeldTemporary::create(folder, HeldTemporary::Kind::File, "." + file.filename().native(),
                              kStagedMark, replaced ? 0600 : 0666, error_);
    if (error_ || !replaced) return;
    replacing_ = true;
    if (const std::error_code reason = attributesKept()) {
        fail(reason);
        return;
    }
    replacedMode_ = replaced->st_mode & 07777;
    // Root replacing another user's file hands the new one to that user, as the old one was, at
    // once, so that the user's own programs can tell whether its writer still runs; where the
    // file system keeps no owners this fails and changes nothing.
    if (::geteuid() == 0) (void)::fchown(descriptor(), replaced->st_uid, replaced->st_gid);
}

void StagedFile::openStream(bool socket) {
    if (socket) {
        stream_ = connectTo(path_);
    } else {
        // Opening a FIFO that nobody reads would wait for ever; it fails at once instead
        // (ENXIO). The writes then wait for the reader as usual.
        stream_ = ::open(path_.c_str(), O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
        if (stream_ >= 0) ::fcntl(stream_, F_SETFL, ::fcntl(stream_, F_GETFL) & ~O_NONBLOCK);
    }
    if (stream_ < 0) error_ = lastError();
}

StagedFile::StagedFile(StagedFile&& other) noexcept
    : path_(std::move(other.path_)), target_(std::move(other.target_)),
      temporary_(std::move(other.temporary_)), folder_(std::exchange(other.folder_, -1)),
      stream_(std::exchange(other.stream_, -1)), replacedMode_(other.replacedMode_),
      replacing_(other.replacing_), keepExisting_(other.keepExisting_), trial_(other.trial_),
      flushed_(other.flushed_), error_(other.error_), detail_(std::move(other.detail_)) {}

StagedFile::~StagedFile() {
    discard();
    if (folder_ >= 0) ::close(folder_);
}

int StagedFile::descriptor() const noexcept {
    return stream_ >= 0 ? stream_ : temporary_.descriptor();
}

void StagedFile::discard() noexcept {
    if (stream_ >= 0) ::close(stream_);
    stream_ = -1;
    temporary_.remove();
}

bool StagedFile::write(std::string_view bytes) {
    if (error_ || descriptor() < 0) return false;
    if (const std::error_code reason = writeAll(descriptor(), bytes)) fail(reason);
    return !error_;
}

void StagedFile::fail(std::error_code reason) noexcept {
    if (!error_) error_ = reason ? reason : std::make_error_code(std::errc::io_error);
    discard();
}

bool StagedFile::flush() {
    if (error_ || descriptor() < 0) return false;
    // A pipe or a terminal holds nothing to flush to a disk.
    if (!flushed_ && stream_ < 0 && ::fsync(descriptor()) != 0) fail(lastError());
    flushed_ = !error_;
    return flushed_;
}

std::optional<FileIdentity> StagedFile::identity() {
    struct stat info {};
    if (!flush() || stream_ >= 0) return std::nullopt;
    if (::fstat(descriptor(), &info) != 0) {
        fail(lastError());
        return std::nullopt;
    }
    return identityOf(info);
}

bool StagedFile::commit() {
    if (!flush()) return false;
    if (stream_ >= 0) {
        if (::close(std::exchange(stream_, -1)) == 0) return true;
        fail(lastError());
        return false;
    }
    if ((replacing_ && !takeOverAttributes()) || !putInPlace()) {
        fail(lastError());
        return false;
    }
    // In place: the temporary's name is free, and its hold goes with the descriptor, which has
    // nothing left to flush.
    temporary_.release();
    error_ = folder_ >= 0 ? syncFolder(folder_)
                          : syncFolder(target_.has_parent_path() ? target_.parent_path() : ".");
    return !error_;
}

std::error_code StagedFile::attributesKept() {
    const TrialFile trial(target_.has_parent_path() ? target_.parent_path() : ".",
                          target_.filename());
    std::string attribute;
    if (trial.error() || copyAttributes(target_.c_str(), trial.descriptor(), attribute))
        return trial.error();
    if (!attribute.empty()) detail_ = "its extended attribute " + attribute + " cannot be kept";
    return lastError();
}

bool StagedFile::takeOverAttributes() {
    const int fd = descriptor();
    // An ACL the new file took from the folder's default goes first: the old file's own, copied
    // with the other attributes, decides who may use it, or, where it had none, its mode.
    if (::fremovexattr(fd, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    // After the change of owner, which clears the set-id bits. Where the mode cannot be set, the
    // new file stays private.
    (void)::fchmod(fd, replacedMode_);
    std::string attribute;
    if (copyAttributes(target_.c_str(), fd, attribute)) return true;
    if (!attribute.empty()) detail_ = "its extended attribute " + attribute + " cannot be kept";
    return false;
}

bool StagedFile::putInPlace() {
    const std::filesystem::path temporary = temporary_.path();
    if (folder_ >= 0)
        return ::renameat(folder_, temporary.filename().c_str(), folder_,
                          target_.filename().c_str()) == 0;
    if (!keepExisting_) return ::rename(temporary.c_str(), target_.c_str()) == 0;
    // A new file takes its name only where nothing is: link(2) never replaces. A file system
    // without hard links (EPERM: FAT, many network shares) renames without replacing instead.
    if (::link(temporary.c_str(), target_.c_str()) == 0) {
        (void)::unlink(temporary.c_str());
        return true;
    }
    if (errno != EPERM) return false;
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target_.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // Neither: the reason is the file system, not a permission the user lacks.
    detail_ = "the file system makes no hard links and cannot rename without replacing, which a "
              "new file needs";
    errno = EPERM;
    return false;
}

namespace {

bool writeStaged(StagedFile file, std::string_view bytes, std::error_code& error) {
    const bool done = file.write(bytes) && file.commit();
    error = file.error();
    return done;
}

} // namespace

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                           std::error_code& error, MissingFolder missing) {
    return writeStaged(StagedFile(path, missing), bytes, error);
}

bool createFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                          std::error_code& error, MissingFolder missing) {
    return writeStaged(StagedFile(path, missing, ExistingFile::Keep), bytes, error);
}

bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes) {
    std::error_code ignored;
    return replaceFileAtomically(path, bytes, ignored);
}

bool writeGivenPath(const std::filesystem::path& path, std::string_view bytes,
                    std::string& problem) {
    StagedFile file(path, MissingFolder::Fail);
    if (file.write(bytes) && file.commit()) return true;
    problem = file.problem();
    return false;
}

std::string StagedFile::problem() const {
    const std::string words = writeProblem(path_, error_);
    return detail_.empty() ? words : detail_ + ": " + words;
}

std::string writeProblem(const std::filesystem::path& path, std::error_code reason) {
    struct stat info {};
    if (reason == std::errc::no_such_device_or_address && ::stat(path.c_str(), &info) == 0 &&
        S_ISFIFO(info.st_mode))
        return "no program reads from this FIFO";
    // Where the file is made: past the links, which may lead into another folder.
    std::error_code ignored;
    std::filesystem::path lands = whereLinksLead(path, ignored);
    if (lands.empty()) lands = path;
    const std::filesystem::path folder = lands.has_parent_path() ? lands.parent_path() : ".";
    if (reason == std::errc::no_such_file_or_directory || reason == std::errc::not_a_directory) {
        if (::stat(folder.c_str(), &info) != 0)
            return "the folder " + folder.string() + " does not exist";
        if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
        return "the folder " + folder.string() + " takes no new files";
    }
    // An attribute that keeps the file or its folder as they are, named with how to clear it.
    if (reason == std::errc::operation_not_permitted)
        for (const std::filesystem::path& place : {lands, folder})
            if (std::string pinned = pinnedProblem(place); !pinned.empty()) return pinned;
    struct stat file {};
    if (reason == std::errc::operation_not_permitted && ::stat(folder.c_str(), &info) == 0 &&
        ::stat(lands.c_str(), &file) == 0 && stickyKeepsFromUs(info, file))
        return "the folder " + folder.string() +
               " is sticky and the file is another user's, which only they may replace";
    if (reason == std::errc::permission_denied && ::access(folder.c_str(), W_OK | X_OK) != 0) {
        const bool exists = ::access(lands.c_str(), F_OK) == 0;
        if (!exists || ::access(lands.c_str(), W_OK) == 0)
            return "the folder " + folder.string() + " is not writable" +
                   (exists ? " (the file is replaced by a new one made there)" : "") + ": " +
                   reason.message();
    }
    return reason.message();
}

} // namespace ovos
