/*
 * Turns a path into a string key: device and inode for a file that stat reaches, otherwise its
 * canonical folder and name. sameFile compares two such keys.
 */
#include "tools/commandline/SameFile.h"

#include "platform/os/AtomicFile.h"

#include <sys/stat.h>

namespace zvtools {

namespace fs = std::filesystem;

std::string danglingLinkProblem(const fs::path& path) {
    std::error_code ec;
    // exists follows the link, so only a link whose target is missing gets past this; errors go to
    // ec and give empty rather than throwing.
    if (!fs::is_symlink(path, ec) || fs::exists(path, ec)) return {};
    return "a link to " + fs::read_symlink(path, ec).string() + ", which does not exist";
}

std::string fileIdentity(const fs::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
        return "file " + std::to_string(info.st_dev) + ':' + std::to_string(info.st_ino);
    std::error_code ec;
    fs::path place = ovos::whereLinksLead(path, ec);
    if (ec) place = path; // links in a loop: known by their own name
    ec.clear();
    const fs::path folder =
        fs::weakly_canonical(place.has_parent_path() ? place.parent_path() : fs::path("."), ec);
    // The "file " and "new " prefixes keep an existing file's key from ever equalling a
    // not-yet-made file's.
    return "new " + (ec ? place : folder / place.filename()).string();
}

bool sameFile(const fs::path& a, const fs::path& b) {
    return fileIdentity(a) == fileIdentity(b);
}

} // namespace zvtools
