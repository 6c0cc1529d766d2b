#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>

struct stat;

namespace ovos {

// A file written in full beside `path` before it takes the place of `path`, so that readers see
// either the old or the new file, never a torn one: the bytes go to a temporary file in the same
// folder, which commit() flushes and renames over the target (or, for a file that must be new,
// links to its name), then flushes the folder so that the change survives a power cut. Until
// then the target is untouched, and a staged file that is not committed removes its temporary.
// Several staged files committed one after another replace a set of files only once every one of
// them has been written. Creates the folder (and its parents) when missing, unless told that a
// missing folder is a mistake: a path the user typed names a folder that exists. Every failure
// keeps the system's reason in error().
//
// A new file gets the permissions any program's new file gets (0666 less the umask, or what the
// folder's default ACL says). A replaced file keeps its permissions, its ACL and its extended
// attributes (those the process may read) and, where root replaces it, its owner and group.
// Access is never widened for want of them: where the ACL or another attribute cannot be set on
// the new file, the commit fails and the old file stays; where the mode cannot, the new file
// stays private. File capabilities (security.capability) are not carried over, as no write to a
// file keeps them.
//
// The temporary is named ".<name>.zv-staged-" and six letters or digits, so that no user's file
// is taken for one, and its writer holds an exclusive advisory lock (flock) on it from the moment
// it is created until the commit or discard: a temporary nobody holds was left by a writer that
// was killed (removeStaleTemporaries).
//
// What the path names stays what it is. A link is followed, so the file it leads to is replaced
// in that file's folder and the link stays (a dangling link makes its target). A device, a FIFO
// or a socket is no file to replace: the bytes go straight to it as they are written, and there
// commit() only closes it; a FIFO that nobody reads is refused rather than waited on, as a FIFO
// another program left in a user folder would hang the writer. A folder, and a file that the
// running user may not write, are refused.
enum class MissingFolder { Create, Fail };

// What a commit does to something already at the path: replaces it, or keeps it and fails with
// EEXIST (a file that must be new; a link there is kept too, dangling or not).
enum class ExistingFile { Replace, Keep };

class StagedFile {
public:
    explicit StagedFile(std::filesystem::path path, MissingFolder missing = MissingFolder::Create,
                        ExistingFile existing = ExistingFile::Replace);
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // False once anything failed.
    [[nodiscard]] bool ok() const noexcept { return !error_; }
    [[nodiscard]] const std::error_code& error() const noexcept { return error_; }
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    // The temporary's descriptor, for writers that stream (-1 after a failure or a commit).
    [[nodiscard]] int descriptor() const noexcept { return fd_; }

    bool write(std::string_view bytes);
    // Records a failure of a writer that streamed through descriptor().
    void fail(std::error_code reason) noexcept;
    // Flushes the temporary to the disk: where a full disk shows on file systems that allocate
    // blocks late. Staging several files, flush them all before committing any.
    bool flush();
    // Flushes (unless done), puts the temporary in place of the target and flushes the folder.
    // A folder that cannot be flushed fails the commit with the file already in place.
    bool commit();

private:
    // Makes the temporary beside `file` for a commit to put in its place, new or in the image of
    // the file it replaces.
    void stage(const std::filesystem::path& file, MissingFolder missing,
               const struct stat* replaced);
    // Creates the temporary at a free name beside `stem`, locked; false with errno set.
    bool createLockedTemporary(const std::string& stem, unsigned mode);
    // Opens a device, FIFO or socket to write to as it is.
    void openStream(bool socket);
    // Gives the temporary the replaced file's mode, ACL and extended attributes.
    bool takeOverAttributes();
    // Renames or links the temporary to the target.
    bool putInPlace();
    // Takes the temporary off the list that a terminating signal clears.
    void unlist() noexcept;
    void discard() noexcept;

    std::filesystem::path path_;
    std::filesystem::path target_;      // the file replaced: path_ with its links followed
    std::unique_ptr<char[]> temporary_; // its path; null when there is none
    int listed_ = -1;                   // its place on that list, -1 when it is not on it
    int fd_ = -1;
    unsigned replacedMode_ = 0; // the permission bits of the file replaced
    bool replacing_ = false;
    bool keepExisting_ = false;
    bool stream_ = false;
    bool flushed_ = false;
    std::error_code error_;
};

// Replaces `path` with `bytes` through a StagedFile. False on any failure, in which case the old
// file is untouched (a device, FIFO or socket has taken what went out before it), no temporary
// file is left behind and `error` holds the system's reason.
// It also clears the folder of temporaries that killed writes left behind.
[[nodiscard]] bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                         std::error_code& error,
                                         MissingFolder missing = MissingFolder::Create);
[[nodiscard]] bool replaceFileAtomically(const std::filesystem::path& path, std::string_view bytes);

// Writes `bytes` as a new file at `path` through a StagedFile that keeps what is there: false with
// EEXIST when anything is at `path`, also when it appears while the bytes are written. A write
// that fails or is killed never leaves a part of the file at `path`.
[[nodiscard]] bool createFileAtomically(const std::filesystem::path& path, std::string_view bytes,
                                        std::error_code& error,
                                        MissingFolder missing = MissingFolder::Create);

// Replaces `path`, a path the user gave, with `bytes`: its folder must exist. False with
// `problem` saying why in the user's words (writeProblem).
[[nodiscard]] bool writeGivenPath(const std::filesystem::path& path, std::string_view bytes,
                                  std::string& problem);

// Why `path` could not be written, from the system's `reason`, in the user's words. Where a file
// is made beside it and the system says only "No such file or directory" or "Not a directory",
// the folder the file lands in (past any links) is the cause: it does not exist, is no folder,
// or takes no new files (as /proc, whose files exist all the same). Where the system says
// "Permission denied" and the file itself may be written, the folder is named as the cause. A FIFO
// is written only while a program reads from it, which is said so.
[[nodiscard]] std::string writeProblem(const std::filesystem::path& path, std::error_code reason);

// Writes all of `bytes` to `fd` (standard output, say); false with `error` set when it could not.
[[nodiscard]] bool writeToDescriptor(int fd, std::string_view bytes, std::error_code& error);

// Removes from `folder` (not below it) the temporaries that killed writes left: entries named as
// StagedFile names them, regular files (never links) that no writer holds, whatever their age.
// A temporary whose writer still runs (this program or another, however long it takes) is held
// and stays; one this process may not open, which it cannot tell, stays too. A writer's hold
// goes with it when it is killed, so its temporary can be removed at once. A folder that is
// itself a link is left alone. Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

// Lets SIGINT, SIGTERM, SIGHUP and SIGXFSZ (a file past the size limit) first remove the
// temporaries of the staged files under way, then end the program as they would have (a render
// stopped with Ctrl-C leaves no temporary).
// Only a signal that still ends the program is taken: one the program handles or ignores (a
// job started in the background ignores SIGINT) stays as it is. For programs; a plug-in leaves
// its host's signals alone.
void removeTemporariesOnTermination();

} // namespace ovos
