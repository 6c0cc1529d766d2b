#pragma once

#include <filesystem>
#include <string_view>
#include <system_error>

namespace ovos {

// A file written in full beside `path` before it replaces `path`, so that readers see either the
// old or the new file, never a torn one: the bytes go to a temporary file in the same folder,
// which commit() flushes and renames over the target. Until then the target is untouched, and a
// staged file that is not committed removes its temporary. Several staged files committed one
// after another replace a set of files only once every one of them has been written. Creates the
// folder (and its parents) when missing, unless told that a missing folder is a mistake: a path
// the user typed names a folder that exists. Every failure keeps the system's reason in error().
//
// What the path names stays what it is. A link is followed, so the file it leads to is replaced
// in that file's folder and the link stays (a dangling link makes its target). A device, a FIFO
// or a socket is no file to replace: the bytes go straight to it as they are written, and there
// commit() only closes it; a FIFO that nobody reads is refused rather than waited on, as a FIFO
// another program left in a user folder would hang the writer. A folder, and a file that the
// running user may not write, are refused.
enum class MissingFolder { Create, Fail };

class StagedFile {
public:
    explicit StagedFile(std::filesystem::path path, MissingFolder missing = MissingFolder::Create);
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
    // Flushes (unless done) and renames the temporary over the target.
    bool commit();

private:
    // Makes the temporary beside `file`, with these permissions, for a commit to rename over it.
    void stage(const std::filesystem::path& file, MissingFolder missing, unsigned mode);
    // Opens a device, FIFO or socket to write to as it is.
    void openStream(bool socket);
    void discard() noexcept;

    std::filesystem::path path_;
    std::filesystem::path target_; // the file replaced: path_ with its links followed
    std::string temporary_;
    int fd_ = -1;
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

// How old a temporary must be before it counts as left behind: no write takes this long.
inline constexpr int kStaleTemporarySeconds = 300;

// Removes from `folder` (not below it) the temporaries of replaceFileAtomically that a killed
// write left: entries named "<name>.tmp-" and six letters or digits, regular files (never links)
// last changed kStaleTemporarySeconds ago or earlier. A folder that is itself a link is left
// alone. Returns how many were removed.
int removeStaleTemporaries(const std::filesystem::path& folder);

} // namespace ovos
