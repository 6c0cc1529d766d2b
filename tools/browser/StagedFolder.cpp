#include "tools/browser/StagedFolder.h"

#include "platform/commandline/PathPlace.h"
#include "platform/os/FileSync.h"

#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace browsertool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagedMark = ".zv-sample-";

// The permissions a new folder gets: 0777 less the umask.
mode_t newFolderMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
}

} // namespace

StagedFolder::StagedFolder(fs::path target) : named_(target) {
    const std::string named = target.string();
    // A file, or a dangling link (which the rename would replace), takes no folder.
    error_ = ovcli::folderProblem(target, false);
    if (!error_.empty()) return;
    std::error_code ec;
    struct stat info {};
    mode_t mode = newFolderMode();
    if (::stat(target.c_str(), &info) == 0) {
        if (!fs::is_empty(target, ec) || ec) {
            error_ = ec ? "cannot read " + named + ": " + ec.message() : named + " is not empty";
            return;
        }
        // Its place is taken by the new folder, which must not open what the user closed.
        if (::access(target.c_str(), W_OK | X_OK) != 0) {
            error_ = "cannot write " + named + ": " + std::strerror(errno);
            return;
        }
        mode = info.st_mode & 07777;
        target = fs::canonical(target, ec);
    } else if (errno == ENOENT) {
        target = fs::absolute(target, ec);
        if (!ec) fs::create_directories(target.parent_path(), ec);
    } else {
        ec.assign(errno, std::generic_category());
    }
    if (ec) {
        error_ = "cannot make " + named + ": " + ec.message();
        return;
    }
    target_ = target.lexically_normal();
    if (!target_.has_filename()) target_ = target_.parent_path();
    const fs::path parent = target_.parent_path();
    ovos::removeAbandonedTemporaries(parent, ovos::HeldTemporary::Kind::Folder, kStagedMark);
    folder_ = ovos::HeldTemporary::create(parent, ovos::HeldTemporary::Kind::Folder, {},
                                          kStagedMark, 0, ec);
    // Made for its owner alone; it opens up as the folder it becomes.
    if (!ec && ::fchmod(folder_.descriptor(), mode) != 0) ec.assign(errno, std::generic_category());
    if (ec) {
        error_ = "cannot make " + named + ": " + ec.message();
        folder_.remove();
    }
}

bool StagedFolder::commit() {
    std::error_code ec;
    if (!folder_.held()) return false;
    if (!folder_.settleFolder(target_, ec)) {
        error_ = "cannot make " + named_.string() + ": " + ec.message();
        return false;
    }
    // The rename survives a power cut once the folder that holds it is flushed.
    if (const std::error_code synced = ovos::syncFolder(target_.parent_path())) {
        error_ = "cannot flush " + target_.parent_path().string() + ": " + synced.message();
        return false;
    }
    return true;
}

} // namespace browsertool
