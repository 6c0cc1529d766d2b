#include "platform/commandline/PathPlace.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace ovcli {

namespace fs = std::filesystem;

namespace {

constexpr int kMaxLinks = 40; // the kernel's own limit on links in one lookup

// The names of `path` after its root: "a/b/../c" gives a, b, .., c.
std::deque<fs::path> namesOf(const fs::path& path) {
    const fs::path relative = path.relative_path();
    return {relative.begin(), relative.end()};
}

bool statOf(const fs::path& path, struct stat& info) {
    return ::stat(path.c_str(), &info) == 0;
}

void identify(PathPlace& place, const struct stat& info) {
    place.device = info.st_dev;
    place.inode = info.st_ino;
}

} // namespace

PathPlace placeOf(const fs::path& path) {
    PathPlace place;
    std::error_code ec;
    // getcwd's answer holds no links.
    fs::path at = path.is_absolute() ? fs::path("/") : fs::current_path(ec);
    if (ec) at = ".";
    std::deque<fs::path> names = namesOf(path);
    fs::path missing;
    for (int links = 0; !names.empty();) {
        const fs::path name = names.front();
        names.pop_front();
        if (name.empty() || name == ".") continue;
        if (name == "..") {
            // Out of a folder not made yet, as once it is made; out of one that is, to its
            // parent (`at` holds no links: its parent is the one the kernel finds).
            if (!missing.empty())
                missing = missing.parent_path();
            else
                at = at.parent_path();
            continue;
        }
        if (!missing.empty()) {
            missing /= name;
            continue;
        }
        const fs::path next = at / name;
        struct stat info {};
        if (::lstat(next.c_str(), &info) != 0) {
            missing = name; // what a writer makes, or what no one can reach
        } else if (S_ISLNK(info.st_mode)) {
            const fs::path target = fs::read_symlink(next, ec);
            if (ec || ++links > kMaxLinks) {
                place.error =
                    ec ? ec : std::make_error_code(std::errc::too_many_symbolic_link_levels);
                missing = name;
                break;
            }
            if (target.is_absolute()) at = "/";
            const std::deque<fs::path> inside = namesOf(target);
            names.insert(names.begin(), inside.begin(), inside.end());
        } else if (S_ISDIR(info.st_mode)) {
            at = next;
        } else {
            // A file ends the path; a name under it ("file/x", "file/") leads nowhere.
            missing = name;
            if (names.empty()) {
                place.exists = true;
                identify(place, info);
            } else {
                place.error = std::make_error_code(std::errc::not_a_directory);
            }
            break;
        }
    }
    for (const fs::path& name : names)
        missing /= name;
    place.folder = at;
    place.rest = missing;
    struct stat info {};
    if (!place.exists && statOf(at, info)) {
        place.exists = missing.empty();
        identify(place, info);
    }
    return place;
}

Relation relation(const PathPlace& place, const PathPlace& folder) {
    if (place.error || folder.error) return Relation::Apart;
    const bool sameNode = place.device == folder.device && place.inode == folder.inode;
    // One that exists by its node; one not there yet by the folder it lands in and its names.
    if (place.exists == folder.exists && sameNode && (place.exists || place.rest == folder.rest))
        return Relation::Same;
    if (!folder.exists || !folder.rest.empty()) return Relation::Apart;
    // Up from the folder that holds the place, each folder known by its device and inode: a
    // bind mount of the folder, or of one above it, is the folder.
    fs::path at = place.exists && place.rest.empty() ? place.folder.parent_path() : place.folder;
    for (;;) {
        struct stat info {};
        if (statOf(at, info) && info.st_dev == folder.device && info.st_ino == folder.inode)
            return Relation::Inside;
        if (at == at.parent_path()) return Relation::Apart;
        at = at.parent_path();
    }
}

namespace {

// What is wrong with `path`, which the system does not find for `reason`: a dangling link, or
// nothing there ("does not exist" when `mustExist`, else empty); none for another reason.
std::optional<std::string> missingProblem(const fs::path& path, int reason, bool mustExist) {
    if (reason != ENOENT) return std::nullopt;
    std::error_code ec;
    if (fs::is_symlink(path, ec))
        return path.string() + " is a link to " + fs::read_symlink(path, ec).string() +
               ", which does not exist";
    return mustExist ? path.string() + " does not exist" : "";
}

} // namespace

std::string folderProblem(const fs::path& path, bool mustExist) {
    const std::string named = path.string();
    struct stat info {};
    if (statOf(path, info)) return S_ISDIR(info.st_mode) ? "" : named + " is a file, not a folder";
    const int reason = errno;
    return missingProblem(path, reason, mustExist).value_or(named + ": " + std::strerror(reason));
}

std::string fileProblem(const fs::path& path, bool mustExist) {
    const std::string named = path.string();
    struct stat info {};
    int reason = 0;
    if (!statOf(path, info)) {
        reason = errno;
        if (auto missing = missingProblem(path, reason, mustExist)) return *missing;
    } else if (S_ISDIR(info.st_mode)) {
        return named + " is a folder, not a file";
    } else if (!S_ISREG(info.st_mode)) {
        return named + " is not a regular file";
    } else if (const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC); fd >= 0) {
        ::close(fd);
        return "";
    } else {
        reason = errno;
    }
    return named + " cannot be read: " + std::strerror(reason);
}

fs::path writtenPath(const fs::path& path, const PathPlace& place) {
    const bool back =
        std::any_of(path.begin(), path.end(), [](const fs::path& name) { return name == ".."; });
    struct stat info {};
    // Where the system finds the path's folder, it finds the place as the check judged it.
    if (!back || place.error || statOf(path.parent_path(), info)) return path;
    return place.folder / place.rest;
}

} // namespace ovcli
