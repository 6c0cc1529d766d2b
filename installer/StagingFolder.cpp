#include "installer/StagingFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace ovinstaller {
namespace {

constexpr int kStagingFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool isTemporaryFileName(std::string_view name) {
    const std::string_view prefix = kSwapPrefix;
    return name.size() == prefix.size() + kTemporaryFileDigits && name.starts_with(prefix) &&
           std::all_of(name.begin() + std::ptrdiff_t(prefix.size()), name.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool sameObject(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether `name` in the folder `parentFd` is a file a killed run left: a regular file, never a
// link, owned by this user, whose lock no running installer holds. `held` keeps it open and
// locked, so no installer starting meanwhile can take it.
bool isLeftover(int parentFd, const char* name, UniqueFd& held) {
    struct stat there {
    }, opened{};
    if (::fstatat(parentFd, name, &there, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(there.st_mode) ||
        there.st_uid != ::geteuid())
        return false;
    // Not blocking: something swapped in meanwhile (a FIFO) fails the check below instead.
    held.reset(::openat(parentFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    bool locked = false;
    return held.valid() && lockWithoutWaiting(held.get(), locked) && locked &&
           ::fstat(held.get(), &opened) == 0 && sameObject(opened, there);
}

// The names of a folder's entries, read through a descriptor of its own.
std::vector<std::string> entryNames(int folderFd) {
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(listing);
    }
    return names;
}

// Far deeper than any preset library; keeps a pathological tree from exhausting the stack.
constexpr int kMaxTreeDepth = 64;

int removeLeftTemporaryFilesIn(int folderFd, int depth) {
    int removed = 0;
    for (const std::string& name : entryNames(folderFd)) {
        UniqueFd held;
        if (isTemporaryFileName(name)) {
            if (isLeftover(folderFd, name.c_str(), held) &&
                ::unlinkat(folderFd, name.c_str(), 0) == 0)
                ++removed;
            continue;
        }
        if (depth >= kMaxTreeDepth) continue;
        const UniqueFd sub(::openat(folderFd, name.c_str(), kStagingFolderFlags));
        if (sub.valid()) removed += removeLeftTemporaryFilesIn(sub.get(), depth + 1);
    }
    return removed;
}

} // namespace

bool lockWithoutWaiting(int fd, bool& locked) {
    locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    return locked || errno != EWOULDBLOCK;
}

std::filesystem::path temporaryFolder(std::string& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::filesystem::path folder = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = std::make_error_code(std::errc::not_a_directory).message();
        return {};
    }
    return folder;
}

StagingFolder makeStagingFolderIn(const std::filesystem::path& parent, const std::string& prefix,
                                  std::string& error) {
    std::error_code reason;
    StagingFolder made = ovos::HeldTemporary::create(parent, ovos::HeldTemporary::Kind::Folder, {},
                                                     prefix, 0, reason);
    if (reason) error = reason.message();
    return made;
}

StagingFolder makeStagingFolder(std::string& error) {
    const std::filesystem::path folder = temporaryFolder(error);
    if (folder.empty()) return {};
    return makeStagingFolderIn(folder, kStagingPrefix, error);
}

int removeLeftStagingFolders(const std::filesystem::path& parent, const std::string& prefix) {
    return ovos::removeAbandonedTemporaries(parent, ovos::HeldTemporary::Kind::Folder, prefix);
}

int removeLeftTemporaryFiles(const std::filesystem::path& tree) {
    const UniqueFd root(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return root.valid() ? removeLeftTemporaryFilesIn(root.get(), 0) : 0;
}

} // namespace ovinstaller
