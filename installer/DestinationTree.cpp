#include "installer/DestinationTree.h"

#include "installer/StagingFolder.h"

#include <cerrno>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace ovinstaller {
namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The components of a relative name, without empty and "." ones.
std::vector<std::string> componentsOf(std::string_view relative) {
    std::vector<std::string> parts;
    while (!relative.empty()) {
        const size_t slash = relative.find('/');
        const std::string_view part = relative.substr(0, slash);
        if (!part.empty() && part != ".") parts.emplace_back(part);
        relative =
            slash == std::string_view::npos ? std::string_view{} : relative.substr(slash + 1);
    }
    return parts;
}

// The first `count` components joined with '/'.
std::string joined(const std::vector<std::string>& parts, size_t count) {
    std::string path;
    for (size_t i = 0; i < count; ++i)
        path += (i ? "/" : "") + parts[i];
    return path;
}

// Opens the folder reached by the first `count` components below `root`, creating missing ones
// when `create` is set. Returns the folder or sets `error`; a link where a folder should be
// also sets `link` (when given) to its relative path.
UniqueFd openFolder(int root, const std::vector<std::string>& parts, size_t count, bool create,
                    int& error, std::string* link = nullptr) {
    UniqueFd current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    for (size_t i = 0; i < count && current.valid(); ++i) {
        if (parts[i] == "..") {
            error = EINVAL;
            return {};
        }
        int fd = ::openat(current.get(), parts[i].c_str(), kFolderFlags);
        if (fd < 0 && errno == ENOENT && create) {
            if (::mkdirat(current.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                error = errno;
                return {};
            }
            fd = ::openat(current.get(), parts[i].c_str(), kFolderFlags);
        }
        if (fd < 0) {
            error = errno;
            struct stat info {};
            if (link && (error == ENOTDIR || error == ELOOP) &&
                ::fstatat(current.get(), parts[i].c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                S_ISLNK(info.st_mode)) {
                *link = joined(parts, i + 1);
                error = ENOTDIR;
            }
            return {};
        }
        current.reset(fd);
    }
    if (!current.valid()) error = errno;
    return current;
}

// A fresh file in `folder` (which `path` names), held until it is removed: a new name taken with
// O_EXCL, so nothing already there (a link someone planted included) is ever opened.
ovos::HeldTemporary createTemporary(int folder, const std::filesystem::path& path, mode_t mode,
                                    int& error) {
    std::error_code reason;
    ovos::HeldTemporary made =
        ovos::HeldTemporary::createAt(folder, path, ovos::HeldTemporary::Kind::File,
                                      kTemporaryFileStem, ovos::kStagedMark, mode, reason);
    error = reason.value();
    return made;
}

} // namespace

DestinationTree::DestinationTree(const std::filesystem::path& root)
    : root_(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)), rootPath_(root) {
    if (!root_.valid()) openError_ = errno;
}

int DestinationTree::makeFolders(std::string_view relative) {
    const std::vector<std::string> parts = componentsOf(relative);
    int error = 0;
    linkMet_.clear();
    openFolder(root_.get(), parts, parts.size(), true, error, &linkMet_);
    return error;
}

int DestinationTree::checkFolders(std::string_view relative) {
    const std::vector<std::string> parts = componentsOf(relative);
    int error = 0;
    linkMet_.clear();
    openFolder(root_.get(), parts, parts.size(), false, error, &linkMet_);
    return error == ENOENT ? 0 : error;
}

int DestinationTree::replaceFile(
    std::string_view relative, bool executable,
    const std::function<bool(ovos::StagedFile& file)>& fill,
    const std::function<int(int folderFd, const std::string& name)>& hold) {
    const std::vector<std::string> parts = componentsOf(relative);
    if (parts.empty()) return EINVAL;
    int error = 0;
    linkMet_.clear();
    const UniqueFd folder =
        openFolder(root_.get(), parts, parts.size() - 1, true, error, &linkMet_);
    if (!folder.valid()) return error;
    const char* leaf = parts.back().c_str();
    if (hold)
        if (const int held = hold(folder.get(), parts.back()); held != 0) return held;

    // Its hold tells it from one a killed install left; the short stem fits beside any name.
    ovos::StagedFile file =
        ovos::StagedFile::inFolder(folder.get(), rootPath_ / joined(parts, parts.size() - 1),
                                   parts.back(), kTemporaryFileStem, executable ? 0755 : 0644);
    errno = 0;
    const bool written = !file.error() && fill(file) && file.identity();
    // A failed fill need not set either.
    error = written ? 0 : file.error() ? file.error().value() : errno != 0 ? errno : EIO;
    struct stat old {};
    if (written && ::fstatat(folder.get(), leaf, &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISDIR(old.st_mode))
        error = removeTreeAt(folder.get(), leaf);
    if (written && error == 0 && !file.commit()) error = file.error().value();
    return error;
}

int DestinationTree::probeWrite() const {
    if (!isOpen()) return openError_;
    const UniqueFd nameless(::openat(root_.get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (nameless.valid()) return 0;
    // Without O_TMPFILE in the kernel (EISDIR) or the file system (EOPNOTSUPP).
    if (errno != EISDIR && errno != EOPNOTSUPP) return errno;
    int error = 0;
    ovos::HeldTemporary probe = createTemporary(root_.get(), rootPath_, 0600, error);
    if (!probe.held()) return error;
    probe.remove();
    return 0;
}

bool DestinationTree::exists(std::string_view relative) const {
    const std::vector<std::string> parts = componentsOf(relative);
    if (parts.empty()) return isOpen();
    int error = 0;
    const UniqueFd folder = openFolder(root_.get(), parts, parts.size() - 1, false, error);
    struct stat info {};
    return folder.valid() &&
           ::fstatat(folder.get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

int removeTreeAt(int folderFd, const char* name) {
    struct stat info {};
    if (::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) != 0) return errno;
    if (!S_ISDIR(info.st_mode)) return ::unlinkat(folderFd, name, 0) == 0 ? 0 : errno;
    const int fd = ::openat(folderFd, name, kFolderFlags);
    if (fd < 0) return errno;
    DIR* listing = ::fdopendir(fd);
    if (!listing) {
        const int error = errno;
        ::close(fd);
        return error;
    }
    int error = 0;
    while (const dirent* child = ::readdir(listing)) {
        const std::string_view childName = child->d_name;
        if (childName == "." || childName == "..") continue;
        if (const int e = removeTreeAt(::dirfd(listing), child->d_name); e != 0 && error == 0)
            error = e;
    }
    ::closedir(listing);
    if (error != 0) return error;
    return ::unlinkat(folderFd, name, AT_REMOVEDIR) == 0 ? 0 : errno;
}

} // namespace ovinstaller
