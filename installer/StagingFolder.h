#pragma once

#include "installer/UniqueFd.h"
#include "platform/os/AtomicFile.h"
#include "platform/os/HeldTemporary.h"

#include <filesystem>
#include <string>

namespace ovinstaller {

// The installer's private folders, each named by its prefix and six random letters or digits:
// the payload and job folders in the temporary folder, and the folder beside an installed item
// that holds its new copy during the swap.
inline constexpr char kStagingPrefix[] = "ov_installer2.";
inline constexpr char kSwapPrefix[] = ".zv-install-";
// The temporary file beside an unpacked file, renamed over it once written: a held temporary
// named as the staged writer's (ovos::kStagedMark) after this stem, of a length that fits
// beside a file of any name.
inline constexpr char kTemporaryFileStem[] = ".zv-install";

// A private folder, removed with everything in it when the holder is destroyed: a held temporary
// folder, which tells it from one that a killed run left behind. Moving hands the folder over and
// empties the source, so it is removed exactly once.
using StagingFolder = ovos::HeldTemporary;

// The temporary folder: $TMPDIR when it is absolute, else /tmp. Empty (with
// `error` set) when that is not a folder.
[[nodiscard]] std::filesystem::path temporaryFolder(std::string& error);

// A new folder <parent>/<prefix> and six letters or digits (created atomically under a name
// nobody held, readable only by its owner), held. On failure the path is empty and `error` tells
// why.
[[nodiscard]] StagingFolder makeStagingFolderIn(const std::filesystem::path& parent,
                                                const std::string& prefix, std::string& error);

// A new staging folder "ov_installer2.XXXXXX" under the temporary folder.
[[nodiscard]] StagingFolder makeStagingFolder(std::string& error);

// Removes from `parent` (not below it) the staging folders that runs killed before they could
// remove them left behind: held temporary folders named `prefix` and six letters or digits that
// no running installer holds (ovos::removeAbandonedTemporaries); their contents go with them,
// links inside never followed. Returns how many were removed.
int removeLeftStagingFolders(const std::filesystem::path& parent, const std::string& prefix);

// Removes anywhere below `tree` (links never followed) the temporary files that writes killed
// before their rename left, the installer's and the staged writer's: abandoned held temporary
// files (ovos::removeAbandonedTemporariesAt), owned by this user. Returns how many were removed.
int removeLeftTemporaryFiles(const std::filesystem::path& tree);

} // namespace ovinstaller
