/*
 * Reads and updates small shared files made of keys and values. Each SharedFileKind joins a
 * program-wide linked list when it is constructed and leaves it when it is destroyed; it supplies
 * the reader, the key format and what to do about a missing folder. detail::applyUnderLock takes
 * the ChangeLock first, then reads the file, applies each KeyChange through the kind's format and
 * writes the file back in one atomic replace only if the bytes changed. Failures come back as
 * std::error_code values, using the SharedFileProblem category for this module's own cases.
 */
#include "platform/os/SharedFile.h"

#include "platform/os/BoundedRead.h"
#include "platform/os/ChangeLock.h"
#include "platform/os/detail/shared_file_batch.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace ovos {
namespace {

// Every kind of the program; constant-initialised, so kinds defined anywhere join it safely.
SharedFileKind* firstKind = nullptr;

class SharedFileCategory final : public std::error_category {
public:
    [[nodiscard]] const char* name() const noexcept override { return "shared file"; }
    // Values outside the enum fall through the switch and get the last message.
    [[nodiscard]] std::string message(int value) const override {
        switch (SharedFileProblem(value)) {
        case SharedFileProblem::Waiting:
            return "Waiting for another program to let go of the file";
        case SharedFileProblem::Busy:
            return "Another program kept the file busy";
        case SharedFileProblem::Overtaken:
            return "Changed elsewhere since; the file keeps that";
        case SharedFileProblem::NotRegular:
            return "Not a regular file";
        case SharedFileProblem::OtherNames:
            return "The file has other names (hard links), which would keep the old bytes";
        }
        return "Not a regular file";
    }
};

// Puts one change into `bytes`: false when the file kept another's later value for its key.
bool put(const SharedFileFormat& format, std::string& bytes, const KeyChange& change) {
    // A change whose value the file already holds succeeds even when its `seen` differs. A change
    // with `seen` is refused only when the key now holds something else, for example `seen` "1"
    // against a current "2".
    const std::optional<std::string> now = format.get(bytes, change.key);
    if (now == change.value) return true;
    if (change.seen && *change.seen != now) return false;
    format.set(bytes, change.key, change.value);
    return true;
}

} // namespace

KeyChange KeyChange::set(std::string key, std::string value) {
    return {std::move(key), std::move(value), std::nullopt};
}

KeyChange KeyChange::takeOut(std::string key) {
    return {std::move(key), std::nullopt, std::nullopt};
}

// Callable only on an rvalue, so it chains onto set() or takeOut() and moves the change out.
KeyChange KeyChange::since(std::optional<std::string> held) && {
    seen = std::move(held);
    return std::move(*this);
}

std::error_code make_error_code(SharedFileProblem problem) {
    static const SharedFileCategory category;
    return {int(problem), category};
}

// A file that does not exist yet counts as read, and `bytes` is left as it was.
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
    // readRegularFile could not open the file, so stat looks for a reason that can be told apart.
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
    // The file is a regular file that opens here, but the read still failed, so this reports an
    // I/O error.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    ::close(fd);
    return std::make_error_code(std::errc::io_error);
}

SharedFileKind::SharedFileKind(const char* name, Reader reader, SharedFileFormat format,
                               MissingFolder missingFolder)
    : name_(name), reader_(reader), format_(format), missingFolder_(missingFolder),
      next_(firstKind) {
    // New kinds go in at the head of the list, so all() lists them newest first.
    firstKind = this;
}

SharedFileKind::~SharedFileKind() {
    // Walks the addresses of the links, so the head and inner nodes are unlinked the same way.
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
    // A default or empty path never reaches the reader.
    if (path_.empty()) return std::make_error_code(std::errc::no_such_file_or_directory);
    return kind_->reader()(path_, bytes);
}

namespace detail {

std::error_code applyUnderLock(const SharedFile& file, const std::vector<KeyChange>& changes,
                               std::chrono::milliseconds wait,
                               std::vector<std::string>& overtaken) {
    overtaken.clear();
    ChangeLock lock;
    // Holding the lock from before the read until after the replace keeps another writer from
    // changing the file in between.
    if (const std::error_code busy = lock.take(file.path(), wait)) return busy;
    std::string bytes;
    if (const std::error_code unread = file.read(bytes)) return unread; // never written over
    const std::string before = bytes;
    for (const KeyChange& change : changes)
        if (!put(file.kind().format(), bytes, change)) overtaken.push_back(change.key);
    // Nothing changed, so nothing is written, not even a file that is not there yet.
    if (bytes == before) return {};
    // Replacing the file would leave its other names on the old bytes.
    if (lock.hasOtherNames()) return SharedFileProblem::OtherNames;
    std::error_code error;
    // A false result without an error code still counts as a failure.
    if (!replaceFileAtomically(file.path(), bytes, error, file.kind().missingFolder()) && !error)
        error = std::make_error_code(std::errc::io_error);
    // Nothing was written, so no key is reported as overtaken.
    if (error) overtaken.clear();
    return error;
}

} // namespace detail

} // namespace ovos
