#pragma once

#include <filesystem>
#include <sys/types.h>
#include <system_error>
#include <utility>
#include <vector>

namespace ovos {

// The real folders (device and inode, links followed) that a walk of a folder tree is inside,
// from where it began down to where it is. A walk that follows links to folders steps only into
// folders not on its trail, so a link to a folder it is in, or to itself, never sends it round.
class FolderTrail {
public:
    // Steps into `folder`; false, and no step, when it is on the trail already or is no folder
    // (links followed) that can be looked at. `error` is set only when it cannot be looked at.
    [[nodiscard]] bool enter(const std::filesystem::path& folder, std::error_code& error);
    [[nodiscard]] bool enter(const std::filesystem::path& folder) {
        std::error_code error;
        return enter(folder, error);
    }
    // Steps back out of the folder entered last.
    void leave() { folders_.pop_back(); }

private:
    std::vector<std::pair<dev_t, ino_t>> folders_;
};

} // namespace ovos
