#pragma once

#include "installer/UniqueFd.h"

#include <filesystem>
#include <string>

namespace ovinstaller {

// The installer's private folders, each named by its prefix and six random letters or digits:
// the payload and job folders in the temporary folder, and the folder beside an installed item
// that holds its new copy during the swap.
inline constexpr char kStagingPrefix[] = "ov_installer2.";
inline constexpr char kSwapPrefix[] = ".zv-install-";

// A private folder, removed with everything in it when the holder is destroyed. While held it is
// locked (flock on the folder), which tells it from one that a killed run left behind. Moving
// hands the folder over and empties the source, so it is removed exactly once.
class StagingFolder {
public:
    StagingFolder() = default;
    StagingFolder(std::filesystem::path path, UniqueFd lock)
        : path_(std::move(path)), lock_(std::move(lock)) {}
    StagingFolder(StagingFolder&& other) noexcept;
    StagingFolder& operator=(StagingFolder&& other) noexcept;
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    ~StagingFolder();

    // Empty when there is no folder.
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

private:
    void remove() noexcept;

    std::filesystem::path path_;
    UniqueFd lock_; // the folder itself, locked while held
};

// The temporary folder: $TMPDIR when it is absolute, else /tmp. Empty (with
// `error` set) when that is not a folder.
[[nodiscard]] std::filesystem::path temporaryFolder(std::string& error);

// A new folder <parent>/<prefix>XXXXXX made with mkdtemp (created atomically under a name nobody
// held, readable only by its owner) and locked. On failure the path is empty and `error` tells
// why.
[[nodiscard]] StagingFolder makeStagingFolderIn(const std::filesystem::path& parent,
                                                const std::string& prefix, std::string& error);

// A new staging folder "ov_installer2.XXXXXX" under the temporary folder.
[[nodiscard]] StagingFolder makeStagingFolder(std::string& error);

// Removes from `parent` (not below it) the staging folders that runs killed before they could
// remove them left behind: folders (never links) named `prefix` and six letters or digits,
// owned by this user, that no running installer holds; their contents go with them, links
// inside never followed. Returns how many were removed.
int removeLeftStagingFolders(const std::filesystem::path& parent, const std::string& prefix);

} // namespace ovinstaller
