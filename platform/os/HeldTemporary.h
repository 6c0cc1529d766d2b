#pragma once

#include <csignal>
#include <filesystem>
#include <memory>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovos {

// A file or a folder that a run makes for its own use and removes when done: the staged writer's
// temporary beside the file it replaces, a tool's scratch folder, the installer's staging folder.
// Every temporary of the system is one of these, so that one sweep tells those that killed runs
// left from everything else, and one signal handler removes those under way.
//
// Its name is what its maker gives (`mark` and six letters or digits, after a stem for a file),
// and its maker holds an exclusive advisory lock (flock) on it from its creation until it goes:
// one that nobody holds was left by a run that was killed. A name alone proves nothing (a user
// may call a folder anything), so a folder also holds a marker file that names the folder itself
// (its device and inode); one at its name without it is never taken for a temporary. A folder is
// born marked: it is made, held and marked under a partial name (".", its name, ".zv-partial")
// and then renamed to its own; it goes the same way back, renamed to that name before it is
// emptied. A file is only ever made hidden, under a name with the mark that no user gives, and so
// is a folder at its partial name: there the name is proof enough, as a killed run may leave it
// unmarked there.
class HeldTemporary {
public:
    enum class Kind { File, Folder };

    HeldTemporary() = default;
    // Makes a new file `stem` + `mark` + six letters or digits in `folder` (with the permission
    // bits `fileMode`, narrowed by the umask), or a new folder `mark` + six letters or digits
    // that only its owner may use, held and listed for a terminating signal to remove. On failure
    // the result holds nothing and `error` the system's reason.
    [[nodiscard]] static HeldTemporary create(const std::filesystem::path& folder, Kind kind,
                                              std::string_view stem, std::string_view mark,
                                              unsigned fileMode, std::error_code& error);
    // The same in the folder open at `folderFd`, which `folder` names for path() and for a
    // signal's removal: for a maker that reached the folder without following links.
    [[nodiscard]] static HeldTemporary createAt(int folderFd, const std::filesystem::path& folder,
                                                Kind kind, std::string_view stem,
                                                std::string_view mark, unsigned fileMode,
                                                std::error_code& error);
    HeldTemporary(HeldTemporary&& other) noexcept;
    HeldTemporary& operator=(HeldTemporary&& other) noexcept;
    HeldTemporary(const HeldTemporary&) = delete;
    HeldTemporary& operator=(const HeldTemporary&) = delete;
    // Removes it (a folder with all it holds).
    ~HeldTemporary();

    [[nodiscard]] bool held() const noexcept { return fd_ >= 0; }
    // Empty when it holds nothing.
    [[nodiscard]] std::filesystem::path path() const;
    // The open file or folder, whose lock is the hold; -1 when it holds nothing.
    [[nodiscard]] int descriptor() const noexcept { return fd_; }

    // Removes it now (a folder with all it holds) and lets go of it.
    void remove() noexcept;
    // Lets go of it where it is, no longer a temporary: a file its maker renamed into its place.
    void release() noexcept;
    // Puts a held folder in `place` by one rename (a name not taken, or an empty folder it takes
    // the place of), no longer a temporary: its marker is taken out first, at its partial name,
    // so that a sweep there never takes what it became. False with `error` when the rename fails,
    // the folder then still held and marked.
    [[nodiscard]] bool settleFolder(const std::filesystem::path& place, std::error_code& error);

private:
    void unlist() noexcept;

    // Its kind's letter, its path and a folder's partial name, each path ended by a zero byte, as
    // the signal reads them.
    std::unique_ptr<char[]> listed_;
    int slot_ = -1; // its place on that list, -1 when it is not on it
    int fd_ = -1;
};

// The folders a run made where its outputs go, which it removes again while they hold nothing: when
// this goes, and when a signal that removeTemporariesOnTermination() takes ends the program, after
// every temporary (the run's own files in them), so that a run stopped before it saved anything
// leaves nothing. One that holds anything stays, and so do the folders it lies in.
class MadeFolders {
public:
    MadeFolders() = default;
    // `folders`, the outermost first, each inside the one before.
    explicit MadeFolders(const std::vector<std::filesystem::path>& folders);
    MadeFolders(MadeFolders&& other) noexcept;
    MadeFolders& operator=(MadeFolders&& other) noexcept;
    MadeFolders(const MadeFolders&) = delete;
    MadeFolders& operator=(const MadeFolders&) = delete;
    ~MadeFolders();

private:
    // The letter that says what it is, then each folder's path, the innermost first, each ended
    // by a zero byte, and one more zero byte, as the signal reads them.
    std::unique_ptr<char[]> listed_;
    int slot_ = -1; // its place on the signal's list, -1 when it is not on it
};

// Removes from `folder` (not below it) the temporaries of `kind` named with `mark` that runs of
// this program left: regular files (never links) or folders of this user that hold their own
// marker or are at their partial name, that nobody holds, whatever their age. One whose maker
// still runs (this program or another, however long it takes) is held and stays; one this process
// may not open, which it cannot tell, stays too. A folder that is itself a link is left alone.
// Returns how many went.
int removeAbandonedTemporaries(const std::filesystem::path& folder, HeldTemporary::Kind kind,
                               std::string_view mark);
// The same in the folder open at `folderFd`.
int removeAbandonedTemporariesAt(int folderFd, HeldTemporary::Kind kind, std::string_view mark);

// Lets SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file past the size limit) first remove every
// temporary under way, then end the program as they would have (a render stopped with Ctrl-C
// leaves no temporary). Only a signal that still ends the program is taken: one the program
// handles or ignores (a job started in the background ignores SIGINT) stays as it is. For
// programs, called once from main; a plug-in leaves its host's signals alone.
void removeTemporariesOnTermination();

// While it lives, the signals that removeTemporariesOnTermination() takes wait, on this thread,
// and come once it ends: for a step that must finish once begun (a set of renames), as a
// signal's clean-up could not finish or undo it.
class EndingSignalsDeferred {
public:
    EndingSignalsDeferred();
    ~EndingSignalsDeferred();
    EndingSignalsDeferred(const EndingSignalsDeferred&) = delete;
    EndingSignalsDeferred& operator=(const EndingSignalsDeferred&) = delete;

private:
    sigset_t previous_;
};

} // namespace ovos
