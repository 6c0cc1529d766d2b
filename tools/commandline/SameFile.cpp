#include "tools/commandline/SameFile.h"

#include <sys/stat.h>

namespace zvtools {

namespace fs = std::filesystem;

namespace {

// More links than this in a row are a loop, as the system counts them.
constexpr int kMostLinksFollowed = 40;

// `path` past a chain of dangling links: where the last of them points, where a writer following
// them makes its file. Any other path is given back as it is.
fs::path pastDanglingLinks(fs::path path) {
    std::error_code ec;
    if (fs::exists(path, ec)) return path;
    for (int hop = 0; hop < kMostLinksFollowed && fs::is_symlink(path, ec); ++hop) {
        const fs::path target = fs::read_symlink(path, ec);
        if (ec) break;
        path = target.is_absolute() ? target : path.parent_path() / target;
    }
    return path;
}

} // namespace

std::string danglingLinkProblem(const fs::path& path) {
    std::error_code ec;
    if (!fs::is_symlink(path, ec) || fs::exists(path, ec)) return {};
    return "a link to " + fs::read_symlink(path, ec).string() + ", which does not exist";
}

std::string fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return "file " + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
    const fs::path place = pastDanglingLinks(path);
    std::error_code ec;
    const fs::path folder =
        fs::weakly_canonical(place.has_parent_path() ? place.parent_path() : fs::path("."), ec);
    return "new " + (ec ? place : folder / place.filename()).string();
}

bool sameFile(const fs::path& a, const fs::path& b) {
    return fileIdentity(a) == fileIdentity(b);
}

} // namespace zvtools
