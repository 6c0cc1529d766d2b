#include "platform/os/FolderTrail.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace ovos {

bool FolderTrail::enter(const std::filesystem::path& folder, std::error_code& error) {
    error.clear();
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) {
        error.assign(errno, std::generic_category());
        return false;
    }
    if (!S_ISDIR(info.st_mode)) return false;
    const std::pair<dev_t, ino_t> id{info.st_dev, info.st_ino};
    if (std::find(folders_.begin(), folders_.end(), id) != folders_.end()) return false;
    folders_.push_back(id);
    return true;
}

} // namespace ovos
