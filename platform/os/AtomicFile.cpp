#include "platform/os/AtomicFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// A temporary is ".<name>.zv-staged-" and six letters or digits: hidden while it is written,
// and named as no user file is, so that the clean-up never takes a user's own file.
constexpr std::string_view kTemporaryMark = ".zv-staged-";
constexpr std::string_view kTemporaryLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kTemporaryRandomLetters = 6;

bool isTemporaryName(std::string_view name) {
    const size_t end = kTemporaryMark.size() + kTemporaryRandomLetters;
    if (name.size() < end + 2 || name.front() != '.') return false;
    const size_t mark = name.size() - end;
    return name.substr(mark, kTemporaryMark.size()) == kTemporaryMark &&
           name.find_first_not_of(kTemporaryLetters, mark + kTemporaryMark.size()) ==
               std::string_view::npos;
}

// Six letters or digits, as unpredictable as the system makes them.
std::string randomLetters() {
    unsigned char bytes[kTemporaryRandomLetters];
    if (::getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != ssize_t(sizeof bytes)) {
        // Without the system's randomness the exclusive creation still keeps this safe; the
        // next try gets other letters.
        static std::atomic<unsigned> counter{0};
        const unsigned seed = unsigned(::getpid()) * 2654435761u + unsigned(::time(nullptr)) +
                              counter.fetch_add(40503u);
        for (size_t i = 0; i < sizeof bytes; ++i)
            bytes[i] = static_cast<unsigned char>(seed >> (4 * i));
    }
    std::string letters;
    for (const unsigned char b : bytes)
        letters += kTemporaryLetters[b % kTemporaryLetters.size()];
    return letters;
}

// The temporaries being written, for a terminating signal to remove: a fixed table that the
// handler reads without a lock or an allocation. A slot points at a path owned by its
// StagedFile. The handler takes each path out before removing its file; a StagedFile that then
// finds its slot empty leaves its path to the dying process. A full table only means a killed
// write's temporary waits for the stale clean-up.
constexpr int kListedTemporaries = 1024;
std::atomic<const char*> gListed[kListedTemporaries];
static_assert(std::atomic<const char*>::is_always_lock_free);

int listTemporary(const char* path) noexcept {
    for (int i = 0; i < kListedTemporaries; ++i) {
        const char* free = nullptr;
        if (gListed[i].compare_exchange_strong(free, path)) return i;
    }
    return -1;
}

// What stops a program, by the user's wish (Ctrl-C, a closed terminal, SIGTERM) or by a file
// grown past the size limit.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void removeListedAndEnd(int signal) {
    for (std::atomic<const char*>& slot : gListed)
        if (const char* path = slot.exchange(nullptr)) ::unlink(path);
    // The handler was reset to the default as it ran: the signal now ends the program as it
    // would have, once this returns.
    ::raise(signal);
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

// Removes the temporary `name` of the folder `dirFd` when the writer that made it is gone: no one
// holds its lock. The lock is held until it is removed, so that no writer starts on that file
// meanwhile (a writer that finds its new file locked, or removed, makes another).
bool removeIfAbandoned(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    struct stat named {};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                         S_ISREG(opened.st_mode) &&
                         ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                         ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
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

// Gives the file `fd` the extended attributes of the file at `path` that this process may read,
// its access ACL (system.posix_acl_access) included; false with errno set when one cannot be set.
bool copyAttributes(const char* path, int fd) {
    std::vector<char> names, value;
    if (!attributeNames(path, names)) return false;
    for (size_t at = 0; at < names.size(); at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        // The right to run with privileges belongs to the contents it was given for.
        if (std::string_view(name) == "security.capability") continue;
        if (!attributeValue(path, name, value)) {
            // Gone meanwhile, or not this process's to read (a user attribute of a file it may
            // only write): what it cannot read it cannot keep.
            if (errno == ENODATA || errno == EACCES || errno == EPERM) continue;
            return false;
        }
        if (holdsAttribute(fd, name, value)) continue;
        if (::fsetxattr(fd, name, value.data(), value.size(), 0) != 0) return false;
    }
    return true;
}

// Flushes the folder's entries to the disk, so that a file just renamed or linked there survives a
// power cut. A file system that has no way to flush a folder (EINVAL) keeps them as it can.
bool syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0 || errno == EINVAL;
    const int reason = errno;
    ::close(fd);
    errno = reason;
    return synced;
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
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (!isTemporaryName(entry->d_name)) continue;
        struct stat info {};
        if (::fstatat(dirFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        if (removeIfAbandoned(dirFd, entry->d_name)) ++removed;
    }
    ::closedir(dir);
    return removed;
}

StagedFile::StagedFile(std::filesystem::path path, MissingFolder missing, ExistingFile existing)
    : path_(std::move(path)), keepExisting_(existing == ExistingFile::Keep) {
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
        openStream(S_ISSOCK(info.st_mode));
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
    std::error_code ec;
    if (missing == MissingFolder::Create) std::filesystem::create_directories(folder, ec);
    removeStaleTemporaries(folder);
    // A new file is created with the usual bits, which the umask (or the folder's default ACL)
    // narrows as for any program's file; a replacement stays private until its commit gives it
    // the old file's.
    std::string hidden(1, '.');
    hidden += file.filename().native();
    if (!createLockedTemporary((folder / hidden).native(), replaced ? 0600 : 0666)) {
        error_ = lastError();
        return;
    }
    if (!replaced) return;
    replacing_ = true;
    replacedMode_ = replaced->st_mode & 07777;
    // Root replacing another user's file hands the new one to that user, as the old one was, at
    // once, so that the user's own programs can tell whether its writer still runs; where the
    // file system keeps no owners this fails and changes nothing.
    if (::geteuid() == 0) (void)::fchown(fd_, replaced->st_uid, replaced->st_gid);
}

bool StagedFile::createLockedTemporary(const std::string& stem, unsigned mode) {
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        const std::string name = stem + std::string(kTemporaryMark) + randomLetters();
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return false;
        if (fd < 0) continue;
        // Locked before anything is written. A clean-up that came between the creation and the
        // lock holds the lock itself or has removed the file: it is left to it, and another
        // name taken. A file system without locks leaves the temporary to no clean-up.
        struct stat info {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (!locked || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
            ::close(fd);
            continue;
        }
        fd_ = fd;
        temporary_ = std::make_unique<char[]>(name.size() + 1);
        name.copy(temporary_.get(), name.size());
        listed_ = listTemporary(temporary_.get());
        return true;
    }
    errno = EEXIST;
    return false;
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
      temporary_(std::move(other.temporary_)), listed_(other.listed_), fd_(other.fd_),
      replacedMode_(other.replacedMode_), replacing_(other.replacing_),
      keepExisting_(other.keepExisting_), stream_(other.stream_), flushed_(other.flushed_),
      error_(other.error_) {
    other.listed_ = -1;
    other.fd_ = -1;
}

StagedFile::~StagedFile() {
    discard();
}

void StagedFile::unlist() noexcept {
    const char* path = temporary_.get();
    if (listed_ >= 0 && !gListed[listed_].compare_exchange_strong(path, nullptr))
        (void)temporary_.release(); // a signal handler holds it while the program ends
    listed_ = -1;
    temporary_.reset();
}

void StagedFile::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (temporary_) ::unlink(temporary_.get());
    unlist();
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
    if (stream_) {
        const int fd = fd_;
        fd_ = -1;
        if (::close(fd) == 0) return true;
        fail(lastError());
        return false;
    }
    if ((replacing_ && !takeOverAttributes()) || !putInPlace()) {
        fail(lastError());
        return false;
    }
    // In place: the temporary's name is free, and its lock goes with the descriptor, which has
    // nothing left to flush.
    unlist();
    ::close(fd_);
    fd_ = -1;
    if (!syncFolder(target_.has_parent_path() ? target_.parent_path() : ".")) {
        error_ = lastError();
        return false;
    }
    return true;
}

bool StagedFile::takeOverAttributes() {
    // An ACL the new file took from the folder's default goes first: the old file's own, copied
    // with the other attributes, decides who may use it, or, where it had none, its mode.
    if (::fremovexattr(fd_, "system.posix_acl_access") != 0 && errno != ENODATA && errno != ENOTSUP)
        return false;
    // After the change of owner, which clears the set-id bits. Where the mode cannot be set, the
    // new file stays private.
    (void)::fchmod(fd_, replacedMode_);
    return copyAttributes(target_.c_str(), fd_);
}

bool StagedFile::putInPlace() {
    if (!keepExisting_) return ::rename(temporary_.get(), target_.c_str()) == 0;
    // A new file takes its name only where nothing is: link(2) never replaces.
    if (::link(temporary_.get(), target_.c_str()) != 0) return false;
    (void)::unlink(temporary_.get());
    return true;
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
    std::error_code reason;
    if (replaceFileAtomically(path, bytes, reason, MissingFolder::Fail)) return true;
    problem = writeProblem(path, reason);
    return false;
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
    if (reason == std::errc::permission_denied && ::access(folder.c_str(), W_OK | X_OK) != 0) {
        const bool exists = ::access(lands.c_str(), F_OK) == 0;
        if (!exists || ::access(lands.c_str(), W_OK) == 0)
            return "the folder " + folder.string() + " is not writable" +
                   (exists ? " (the file is replaced by a new one made there)" : "") + ": " +
                   reason.message();
    }
    return reason.message();
}

bool writeToDescriptor(int fd, std::string_view bytes, std::error_code& error) {
    if (writeAll(fd, bytes)) return true;
    error = lastError();
    return false;
}

void removeTemporariesOnTermination() {
    for (const int signal : kEndingSignals) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO) != 0 ||
            current.sa_handler != SIG_DFL)
            continue;
        struct sigaction action {};
        action.sa_handler = removeListedAndEnd;
        // One handler at a time; it runs once, the default then taking over.
        sigemptyset(&action.sa_mask);
        for (const int other : kEndingSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(signal, &action, nullptr);
    }
}

} // namespace ovos
