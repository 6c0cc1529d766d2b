#include "platform/os/HeldTemporary.h"

#include "platform/os/FileSync.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <string>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ovos {
namespace {

using Kind = HeldTemporary::Kind;

constexpr std::string_view kLetters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr size_t kRandomLetters = 6;
// The marker inside a temporary folder, and what it says: the folder's device and inode.
constexpr char kMarkerName[] = ".zv-temporary";
constexpr char kMarkerFormat[] = "zorvalinth temporary folder %llu:%llu\n";
// What a folder's name becomes while it is made and marked, and while it is emptied and removed:
// hidden, and ending so, as no user names a folder. A killed run can leave a folder without its
// marker only there, where the name alone proves it a temporary.
constexpr std::string_view kPartialEnd = ".zv-partial";
// The letters of the signal list that say what a path is.
constexpr char kFileLetter = 'f';
constexpr char kFolderLetter = 'd';
constexpr char kMadeLetter = 'm'; // MadeFolders': removed only while empty

// Six letters or digits, as unpredictable as the system makes them.
std::string randomLetters() {
    unsigned char bytes[kRandomLetters];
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
        letters += kLetters[b % kLetters.size()];
    return letters;
}

// A temporary's name: a folder's is the mark and the letters; a file's is hidden, a stem first.
bool isTemporaryName(std::string_view name, Kind kind, std::string_view mark) {
    const size_t end = mark.size() + kRandomLetters;
    if (kind == Kind::Folder ? name.size() != end : name.size() < end + 2 || name.front() != '.')
        return false;
    const size_t at = name.size() - end;
    return name.substr(at, mark.size()) == mark &&
           name.find_first_not_of(kLetters, at + mark.size()) == std::string_view::npos;
}

// A folder's name while it is made or removed: "." + its name + kPartialEnd.
bool isPartialName(std::string_view name, std::string_view mark) {
    return name.size() > 1 + kPartialEnd.size() && name.front() == '.' &&
           name.ends_with(kPartialEnd) &&
           isTemporaryName(name.substr(1, name.size() - 1 - kPartialEnd.size()), Kind::Folder,
                           mark);
}

// The partial name of the folder `name` (a path, or a name in a folder): beside it.
std::string partialOf(const std::string& name) {
    const size_t slash = name.rfind('/');
    const size_t leaf = slash == std::string::npos ? 0 : slash + 1;
    std::string partial = name;
    partial.insert(leaf, 1, '.');
    return partial += kPartialEnd;
}

// Renames `from` to `to` in the folder `dirFd` unless something is at `to` (EEXIST), with calls
// that a signal handler may make.
int renameWithoutReplacing(int dirFd, const char* from, const char* to) noexcept {
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return -1;
    // A file system that cannot say so in the rename: a name taken between the look and the
    // rename is as unlikely as six random letters twice over.
    struct stat there {};
    if (::fstatat(dirFd, to, &there, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return ::renameat(dirFd, from, dirFd, to);
}

// What the marker of the folder `info` says.
std::string markerText(const struct stat& info) {
    char text[96];
    std::snprintf(text, sizeof text, kMarkerFormat, (unsigned long long)info.st_dev,
                  (unsigned long long)info.st_ino);
    return text;
}

bool writeMarker(int folderFd) {
    struct stat info {};
    if (::fstat(folderFd, &info) != 0) return false;
    const int fd =
        ::openat(folderFd, kMarkerName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const bool written = !writeAll(fd, markerText(info));
    return ::close(fd) == 0 && written;
}

// Whether the folder `folderFd` holds the marker that names it.
bool holdsOwnMarker(int folderFd, const struct stat& info) {
    const int fd = ::openat(folderFd, kMarkerName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    const std::string expected = markerText(info);
    char text[96];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    return n == ssize_t(expected.size()) &&
           expected.compare(0, expected.size(), text, size_t(n)) == 0;
}

// Far deeper than any folder a run makes; keeps a pathological tree from exhausting the stack.
constexpr int kMaxDepth = 32;

// Removes all that the folder `fd` holds, links never followed, with calls that a signal handler
// may make.
void emptyFolder(int fd, int depth) noexcept {
    // Removing entries while reading the folder may skip some: read it again until a pass
    // removes none.
    for (bool removed = true; removed;) {
        removed = false;
        ::lseek(fd, 0, SEEK_SET);
        alignas(dirent64) char entries[1024];
        for (ssize_t n; (n = ::getdents64(fd, entries, sizeof entries)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) continue;
                if (::unlinkat(fd, name, 0) == 0) {
                    removed = true;
                    continue;
                }
                if (errno != EISDIR || depth >= kMaxDepth) continue;
                const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub < 0) continue;
                emptyFolder(sub, depth + 1);
                ::close(sub);
                removed = ::unlinkat(fd, name, AT_REMOVEDIR) == 0 || removed;
            }
    }
}

// Removes the folder `name` of `dirFd`, held or abandoned, with all it holds: under its partial
// name `partial` (which `name` may be already), so that a kill while it is emptied (its marker
// gone, say) leaves it where a sweep knows it by its name. False when it stays. Safe in a signal
// handler.
bool removeFolder(int dirFd, const char* name, const char* partial) noexcept {
    const char* at = name;
    if (std::strcmp(name, partial) != 0 &&
        (renameWithoutReplacing(dirFd, name, partial) == 0 || errno == ENOENT))
        at = partial; // not at its name: a move or an earlier try took it there
    const int fd = ::openat(dirFd, at, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        emptyFolder(fd, 0);
        ::close(fd);
    }
    return ::unlinkat(dirFd, at, AT_REMOVEDIR) == 0;
}

// A listed temporary: its kind's letter, its path, and a folder's partial name after the path's
// ending zero.
const char* partialOfListed(const char* listed) noexcept {
    return listed + 1 + std::strlen(listed + 1) + 1;
}

// Removes a listed temporary: a file, or a folder with all it holds; or the made folders that
// hold nothing, the innermost first. Safe in a signal handler.
void removeListed(const char* listed) noexcept {
    const char* path = listed + 1;
    if (listed[0] == kMadeLetter) {
        // One not made yet (the run stopped as it made them) is passed over.
        for (; *path != 0 && (::rmdir(path) == 0 || errno == ENOENT);
             path += std::strlen(path) + 1) {
        }
    } else if (listed[0] == kFileLetter) {
        ::unlink(path);
    } else {
        removeFolder(AT_FDCWD, path, partialOfListed(listed));
    }
}

// The temporaries under way, for a terminating signal to remove: a fixed table that the handler
// reads without a lock or an allocation. A slot points at a path owned by its HeldTemporary. The
// handler takes each path out before removing it; a HeldTemporary that then finds its slot
// empty leaves its path to the dying process. A full table only means a killed run's temporary
// waits for the next sweep.
constexpr int kListed = 1024;
std::atomic<const char*> gListed[kListed];
static_assert(std::atomic<const char*>::is_always_lock_free);

int list(const char* listed) noexcept {
    for (int i = 0; i < kListed; ++i) {
        const char* free = nullptr;
        if (gListed[i].compare_exchange_strong(free, listed)) return i;
    }
    return -1;
}

// Takes `listed` off the list at `slot`; one a signal handler holds is left to the dying process.
void takeOffList(int& slot, std::unique_ptr<char[]>& listed) noexcept {
    const char* mine = listed.get();
    if (slot >= 0 && !gListed[slot].compare_exchange_strong(mine, nullptr)) (void)listed.release();
    slot = -1;
    listed.reset();
}

// What stops a program, by the user's wish (Ctrl-C, a closed terminal, SIGTERM) or by a file
// grown past the size limit.
constexpr int kEndingSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};

void removeListedAndEnd(int signal) {
    // The made folders last, once the temporaries in them are gone.
    for (const bool made : {false, true})
        for (std::atomic<const char*>& slot : gListed) {
            const char* listed = slot.load();
            if (listed && (listed[0] == kMadeLetter) == made &&
                slot.compare_exchange_strong(listed, nullptr))
                removeListed(listed);
        }
    // The handler was reset to the default as it ran: the signal now ends the program as it
    // would have, once this returns.
    ::raise(signal);
}

// Makes the file at a free name in the folder `dirFd` and takes its hold; -1 with errno set when
// it cannot. A sweep that came between the creation and the lock holds the lock itself or has
// removed the file: it is left to it, and another name taken. A file system without locks leaves
// the file to no sweep.
int createHeldFile(int dirFd, const std::string& stem, std::string_view mark, unsigned mode,
                   std::string& name) {
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        name = stem + std::string(mark) + randomLetters();
        const int fd = ::openat(dirFd, name.c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST) return -1;
        if (fd < 0) continue;
        struct stat info {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
        if (locked && ::fstat(fd, &info) == 0 && info.st_nlink > 0) return fd;
        ::close(fd);
    }
    errno = EEXIST;
    return -1;
}

// Makes the folder in the folder `dirFd`, holds it and marks it; -1 with errno set when it
// cannot. It is made, held and marked under its partial name, then takes its own by one rename,
// so that it is born marked: a run killed before that leaves it where a sweep knows it by its
// name. A sweep that came between the making and the hold holds the folder itself or has removed
// it: it is left to it, and another name taken.
int createHeldFolder(int dirFd, const std::string& stem, std::string_view mark, std::string& name) {
    constexpr int kTries = 100;
    for (int i = 0; i < kTries; ++i) {
        name = stem + std::string(mark) + randomLetters();
        const std::string partial = partialOf(name);
        if (::mkdirat(dirFd, partial.c_str(), 0700) != 0) {
            if (errno == EEXIST) continue;
            return -1;
        }
        const int fd =
            ::openat(dirFd, partial.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT) continue;
            const int reason = errno;
            ::unlinkat(dirFd, partial.c_str(), AT_REMOVEDIR);
            errno = reason;
            return -1;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            continue;
        }
        if (writeMarker(fd) && renameWithoutReplacing(dirFd, partial.c_str(), name.c_str()) == 0)
            return fd;
        const int reason = errno;
        removeFolder(dirFd, partial.c_str(), partial.c_str());
        ::close(fd);
        if (reason != ENOENT && reason != EEXIST) {
            errno = reason;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// Removes the folder `name` of `dirFd` when it is a temporary folder that nobody holds (one at
// its partial name need not hold its marker), under its hold so that no run starts on it
// meanwhile.
bool removeIfAbandonedFolder(int dirFd, const char* name, bool partial) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    const bool abandoned = ::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
                           ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                           (partial || holdsOwnMarker(fd, info));
    const bool removed =
        abandoned && removeFolder(dirFd, name, partial ? name : partialOf(name).c_str());
    ::close(fd);
    return removed;
}

// Removes the temporary file `name` of `dirFd` when it is this user's (another's is theirs to
// clear) and nobody holds it, under its hold so that no writer starts on it meanwhile (a writer
// that finds its new file locked, or removed, makes another).
bool removeIfAbandonedFile(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat opened {};
    struct stat named {};
    const bool removed = ::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
                         S_ISREG(opened.st_mode) && opened.st_uid == ::geteuid() &&
                         ::fstatat(dirFd, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
                         named.st_dev == opened.st_dev && named.st_ino == opened.st_ino &&
                         ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

} // namespace

HeldTemporary HeldTemporary::create(const std::filesystem::path& folder, Kind kind,
                                    std::string_view stem, std::string_view mark, unsigned fileMode,
                                    std::error_code& error) {
    const int folderFd =
        ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) {
        error = {errno, std::generic_category()};
        return {};
    }
    HeldTemporary made = createAt(folderFd, folder, kind, stem, mark, fileMode, error);
    ::close(folderFd);
    return made;
}

HeldTemporary HeldTemporary::createAt(int folderFd, const std::filesystem::path& folder, Kind kind,
                                      std::string_view stem, std::string_view mark,
                                      unsigned fileMode, std::error_code& error) {
    HeldTemporary made;
    std::string name;
    // A signal that ends the program waits until the temporary is listed for its handler.
    const EndingSignalsDeferred deferred;
    made.fd_ = kind == Kind::File
                   ? createHeldFile(folderFd, std::string(stem), mark, fileMode, name)
                   : createHeldFolder(folderFd, std::string(stem), mark, name);
    if (made.fd_ < 0) {
        error = {errno, std::generic_category()};
        return made;
    }
    const std::string path = folder.empty() ? name : (folder / name).native();
    const std::string partial = kind == Kind::File ? std::string() : partialOf(path);
    made.listed_ = std::make_unique<char[]>(1 + path.size() + 1 + partial.size() + 1);
    made.listed_[0] = kind == Kind::File ? kFileLetter : kFolderLetter;
    path.copy(made.listed_.get() + 1, path.size());
    partial.copy(made.listed_.get() + 1 + path.size() + 1, partial.size());
    made.slot_ = list(made.listed_.get());
    return made;
}

HeldTemporary::HeldTemporary(HeldTemporary&& other) noexcept
    : listed_(std::move(other.listed_)), slot_(std::exchange(other.slot_, -1)),
      fd_(std::exchange(other.fd_, -1)) {}

HeldTemporary& HeldTemporary::operator=(HeldTemporary&& other) noexcept {
    if (this != &other) {
        remove();
        listed_ = std::move(other.listed_);
        slot_ = std::exchange(other.slot_, -1);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

HeldTemporary::~HeldTemporary() {
    remove();
}

std::filesystem::path HeldTemporary::path() const {
    return listed_ ? std::filesystem::path(listed_.get() + 1) : std::filesystem::path();
}

void HeldTemporary::unlist() noexcept {
    takeOffList(slot_, listed_);
}

void HeldTemporary::remove() noexcept {
    // Removed while still held, so that no sweep takes a half-removed folder meanwhile.
    if (listed_ && fd_ >= 0) removeListed(listed_.get());
    release();
}

void HeldTemporary::release() noexcept {
    unlist();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool HeldTemporary::settleFolder(const std::filesystem::path& place, std::error_code& error) {
    if (fd_ < 0 || !listed_ || listed_[0] != kFolderLetter) {
        error = std::make_error_code(std::errc::bad_file_descriptor);
        return false;
    }
    // Unmarked only at its partial name, which a sweep knows, never at its own.
    const char* path = listed_.get() + 1;
    const char* partial = partialOfListed(listed_.get());
    if (renameWithoutReplacing(AT_FDCWD, path, partial) != 0) {
        error = {errno, std::generic_category()};
        return false;
    }
    if ((::unlinkat(fd_, kMarkerName, 0) != 0 && errno != ENOENT) ||
        ::rename(partial, place.c_str()) != 0) {
        error = {errno, std::generic_category()};
        if (::rename(partial, path) == 0) (void)writeMarker(fd_); // the marker, where it went
        return false;
    }
    release();
    return true;
}

MadeFolders::MadeFolders(const std::vector<std::filesystem::path>& folders) {
    if (folders.empty()) return;
    size_t size = 1 + 1;
    for (const std::filesystem::path& folder : folders)
        size += folder.native().size() + 1;
    listed_ = std::make_unique<char[]>(size); // zeroed: every path's end, and the list's
    listed_[0] = kMadeLetter;
    char* at = listed_.get() + 1;
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder)
        at += folder->native().copy(at, folder->native().size()) + 1;
    slot_ = list(listed_.get());
}

MadeFolders::MadeFolders(MadeFolders&& other) noexcept
    : listed_(std::move(other.listed_)), slot_(std::exchange(other.slot_, -1)) {}

MadeFolders& MadeFolders::operator=(MadeFolders&& other) noexcept {
    if (this != &other) {
        MadeFolders gone(std::move(*this));
        listed_ = std::move(other.listed_);
        slot_ = std::exchange(other.slot_, -1);
    }
    return *this;
}

MadeFolders::~MadeFolders() {
    if (listed_) removeListed(listed_.get());
    takeOffList(slot_, listed_);
}

int removeAbandonedTemporaries(const std::filesystem::path& folder, HeldTemporary::Kind kind,
                               std::string_view mark) {
    // Through a descriptor of the folder itself, so that neither the folder nor an entry can be
    // swapped for a link between the check and the removal.
    const int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0) return 0;
    const int removed = removeAbandonedTemporariesAt(dirFd, kind, mark);
    ::close(dirFd);
    return removed;
}

int removeAbandonedTemporariesAt(int folderFd, HeldTemporary::Kind kind, std::string_view mark) {
    // Listed through a descriptor of its own, which keeps its own place in the listing.
    const int listFd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (listFd >= 0) ::close(listFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const bool partial = kind == Kind::Folder && isPartialName(entry->d_name, mark);
        if (!partial && !isTemporaryName(entry->d_name, kind, mark)) continue;
        struct stat info {};
        if (::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(kind == Kind::File ? S_ISREG(info.st_mode) : S_ISDIR(info.st_mode)))
            continue;
        if (kind == Kind::File ? removeIfAbandonedFile(folderFd, entry->d_name)
                               : removeIfAbandonedFolder(folderFd, entry->d_name, partial))
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

EndingSignalsDeferred::EndingSignalsDeferred() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal : kEndingSignals)
        sigaddset(&ending, signal);
    ::pthread_sigmask(SIG_BLOCK, &ending, &previous_);
}

EndingSignalsDeferred::~EndingSignalsDeferred() {
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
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
