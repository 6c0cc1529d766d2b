#include "tools/presetbreed/PresetLocks.h"

#include "platform/os/SharedFile.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>
#include <sys/stat.h>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

// How long one try waits for a lock before the wait is said.
constexpr std::chrono::milliseconds kLockTry{100};

// What the lock of `file` is taken on, as ChangeLock takes it: the file, links followed, or its
// folder while nothing is there; none when neither can be looked at.
std::optional<std::pair<dev_t, ino_t>> lockedPlace(const fs::path& file, fs::path& place) {
    struct stat info {};
    place = file;
    if (::stat(file.c_str(), &info) != 0) {
        if (errno != ENOENT) return std::nullopt;
        place = file.parent_path();
        if (::stat(place.c_str(), &info) != 0) return std::nullopt;
    }
    return std::pair{info.st_dev, info.st_ino};
}

} // namespace

void PresetLocks::count(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) held_.insert({info.st_dev, info.st_ino});
}

bool PresetLocks::take(std::vector<fs::path> files, const Waiting& waiting, std::string& error) {
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        if (const std::error_code reason = takeOne(file, waiting)) {
            error = "cannot lock " + file.string() + ": " + reason.message();
            return false;
        }
    return true;
}

std::error_code PresetLocks::takeOne(const fs::path& file, const Waiting& waiting) {
    bool busy = false;
    bool said = false;
    for (;;) {
        fs::path place;
        const auto locked = lockedPlace(file, place);
        // Nothing to lock, or held already: for another new file of the folder, or the folder
        // this process holds.
        if (!locked || held_.contains(*locked)) return {};
        if (busy && !said && waiting) {
            waiting(place, ovos::lockHolderWords(file));
            said = true;
        }
        auto lock = std::make_unique<ovos::ChangeLock>();
        const std::error_code reason = lock->take(file, kLockTry);
        busy = reason == ovos::SharedFileProblem::Busy;
        if (busy) continue;
        if (reason) return reason;
        // A file made or removed as it was locked is looked at again.
        fs::path now;
        if (lockedPlace(file, now) != locked) continue;
        held_.insert(*locked);
        locks_.push_back(std::move(lock));
        return {};
    }
}

} // namespace zvbreed
