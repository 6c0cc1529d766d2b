// A folder filled beside the place it goes and put there whole by one rename, so that a run that
// stops or fails leaves nothing at that place and a second run is not refused for what the first
// left.
#pragma once

#include "platform/os/HeldTemporary.h"

#include <filesystem>
#include <string>

namespace browsertool {

// The folder is a held temporary (ovos::HeldTemporary) in the target's own folder, where a
// rename stays on one file system, named ".zv-sample-" and six letters or digits: a signal that
// ends the program removes it, and one that a killed run left is removed by the next. A file or
// a dangling link at the target is refused as ovcli::folderProblem words it.
class StagedFolder {
public:
    // Stages a folder for `target`, which must be missing or an empty folder (whose permissions
    // the new one takes); the target's folder is made when missing. On failure path() is empty
    // and error() says why, naming `target`.
    explicit StagedFolder(std::filesystem::path target);

    // The folder to fill; empty when it could not be staged.
    [[nodiscard]] std::filesystem::path path() const { return folder_.path(); }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

    // Puts the filled folder in place of the target and flushes the folder that holds it; false
    // with error() when it could not.
    [[nodiscard]] bool commit();

private:
    std::filesystem::path named_;  // the target as the user named it
    std::filesystem::path target_; // its place, past any links
    ovos::HeldTemporary folder_;
    std::string error_;
};

} // namespace browsertool
