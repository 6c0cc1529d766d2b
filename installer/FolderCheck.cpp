/*
 * Answers two questions about a destination folder that may not exist yet: whether the running
 * user could write there, and how long names below it may be. Both start from nearestExisting,
 * which climbs to the first ancestor stat finds and remembers the missing folder just below it.
 * writeProblem probes that ancestor through DestinationTree; nameLimitsAt asks its file system for
 * the component limit.
 */
#include "installer/FolderCheck.h"

#include "installer/DestinationTree.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ovinstaller {
namespace {

// The nearest folder at or above `folder` that exists, and the first missing folder below it
// (empty when `folder` exists). `error` is set instead when what exists there is no folder
// (ENOTDIR) or cannot be looked at.
struct Nearest {
    std::filesystem::path existing;
    std::filesystem::path firstMissing;
    int error = 0;
};

Nearest nearestExisting(const std::filesystem::path& folder) {
    Nearest nearest;
    std::filesystem::path path = folder.empty() ? "." : folder;
    while (!path.has_filename() && path.has_relative_path())
        path = path.parent_path(); // "a/b/" names "a/b"
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) {
            if (!S_ISDIR(info.st_mode)) nearest.error = ENOTDIR;
            nearest.existing = path;
            return nearest;
        }
        // Anything but ENOENT, or ENOENT at a path without a relative part such as a root, ends
        // the climb with that errno.
        if (errno != ENOENT || !path.has_relative_path()) {
            nearest.error = errno;
            return nearest;
        }
        nearest.firstMissing = path;
        // A bare relative name such as "a" has no parent, so its folder is checked as ".".
        path = path.has_parent_path() ? path.parent_path() : ".";
    }
}

} // namespace

std::string writeProblem(const std::filesystem::path& folder) {
    const Nearest nearest = nearestExisting(folder);
    const int error =
        nearest.error != 0 ? nearest.error : DestinationTree(nearest.existing).probeWrite();
    if (error == 0) return {};
    const std::string reason = std::generic_category().message(error);
    // Each step upward overwrites firstMissing, so it ends as the topmost missing folder: for
    // /x/y/z with only /x existing, it is /x/y.
    return nearest.firstMissing.empty()
               ? "Could not write to " + folder.string() + ": " + reason
               : "Could not create " + nearest.firstMissing.string() + ": " + reason;
}

bool NameLimits::fits(std::string_view name) const {
    if (name.size() > longestName) return false;
    for (std::size_t start = 0;;) {
        const std::size_t slash = name.find('/', start);
        const std::size_t end = slash == std::string_view::npos ? name.size() : slash;
        // An empty component, as in "a//b", counts as length 0 and fits.
        if (end - start > longestComponent) return false;
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

NameLimits nameLimitsAt(const std::filesystem::path& folder) {
    const Nearest nearest = nearestExisting(folder);
    // Without an existing folder, or when pathconf fails, NAME_MAX is used.
    const long fromFileSystem =
        nearest.existing.empty() ? -1 : ::pathconf(nearest.existing.c_str(), _PC_NAME_MAX);
    // The +1 is the separator: a 20-byte folder with a PATH_MAX of 4096 leaves 4095 - 21 = 4074
    // bytes.
    const std::size_t used = folder.native().size() + 1;
    constexpr std::size_t kLongestPath = PATH_MAX - 1; // PATH_MAX counts the terminating NUL
    return {fromFileSystem > 0 ? std::size_t(fromFileSystem) : std::size_t(NAME_MAX),
            used < kLongestPath ? kLongestPath - used : 0};
}

NameLimits tighter(const NameLimits& a, const NameLimits& b) {
    return {std::min(a.longestComponent, b.longestComponent),
            std::min(a.longestName, b.longestName)};
}

} // namespace ovinstaller
