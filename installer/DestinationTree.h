#pragma once

#include "installer/UniqueFd.h"
#include "platform/os/AtomicFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace ovinstaller {

// A destination folder into which files are unpacked without ever leaving it. The root itself is
// the folder the user chose, links in its own path included; below it every component is opened
// with openat and O_NOFOLLOW, so a link planted in the destination (or swapped in meanwhile)
// ends the write instead of redirecting it. Only folders and regular files are created.
//
// Paths below the root are '/'-separated relative names without ".." (checked entry names).
// Operations return 0 or the errno of the failure.
class DestinationTree {
public:
    explicit DestinationTree(const std::filesystem::path& root);

    [[nodiscard]] bool isOpen() const noexcept { return root_.valid(); }
    // errno of the failed open when isOpen() is false.
    [[nodiscard]] int openError() const noexcept { return openError_; }

    // Creates every missing folder of `relative`.
    [[nodiscard]] int makeFolders(std::string_view relative);

    // Whether makeFolders could make `relative` without meeting a link or a file: every folder
    // of it that exists is a folder (0); missing ones are no error. Creates nothing.
    [[nodiscard]] int checkFolders(std::string_view relative);

    // Replaces the file at `relative` with what `fill` writes into a new file, through the staged
    // writer (ovos::StagedFile::inFolder): the bytes go to a temporary sibling that is flushed and
    // renamed over the old item, and the folder is flushed after, so a failure at any point
    // leaves the old item whole and no temporary file behind, and a power cut after it the new
    // file. A folder in the file's place is removed (with its contents) only once the new file is
    // complete; a link in its place is replaced, never followed. `fill` returns false (the staged
    // file's error or errno set) when it could not write everything. `hold`, when given, is
    // called with the file's folder, open, and the file's name before anything is written, to
    // take what the write holds until it is done (its lock): an errno from it ends the replace.
    [[nodiscard]] int
    replaceFile(std::string_view relative, bool executable,
                const std::function<bool(ovos::StagedFile& file)>& fill,
                const std::function<int(int folderFd, const std::string& name)>& hold = {});

    // 0 when the running user can create files in the root; else the errno (EROFS, EACCES...).
    // A nameless file is made there and dropped (where the file system has none, a temporary
    // file is made and removed at once), so the probe leaves nothing behind.
    [[nodiscard]] int probeWrite() const;

    // Whether anything (a link included) exists at `relative`.
    [[nodiscard]] bool exists(std::string_view relative) const;

    // The relative path of the symbolic link that ended the last failed makeFolders,
    // checkFolders or replaceFile where a folder was to be (ENOTDIR); empty when no link did.
    [[nodiscard]] const std::string& linkMet() const noexcept { return linkMet_; }

private:
    UniqueFd root_;
    // Names the temporaries made below it, for a terminating signal's removal.
    std::filesystem::path rootPath_;
    int openError_ = 0;
    std::string linkMet_;
};

// Removes `name` in the folder `folderFd` with everything below it, links never followed.
int removeTreeAt(int folderFd, const char* name);

} // namespace ovinstaller
