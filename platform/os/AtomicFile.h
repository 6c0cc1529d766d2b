#pragma once

#include "platform/os/HeldTemporary.h"

#include <filesystem>
#include <memory>
#include <optional>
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
// attributes and, where root replaces it, its owner and group. Nothing is dropped unsaid and access
// is never widened for want of them: where the ACL or another attribute cannot be read from the
// old file or set on the new one, the staging (known before the bytes are made, however long
// that takes) or the commit fails naming it (problem()) and the old file stays; where the mode
// cannot, the new file stays private. File capabilities (security.capability) belong to the
// contents they were given for and are never given to new ones, as no write to a file keeps
// them: a file that holds them is not replaced, root's write included. Attributes the system
// hides from the writer (those of the trusted namespace from all but root) cannot be seen to be
// kept: they go with the old file.
//
// The temporary is a HeldTemporary named ".<name>.zv-staged-" and six letters or digits, held
// from the moment it is created until the commit or discard: one nobody holds was left by a
// writer that was killed (removeStaleTemporaries).
//
// What the path names stays what it is. A link is followed, so the file it leads to is replaced
// in that file's folder and the link stays (a dangling link makes its target). A device, a FIFO
// or a socket is no file to replace: the bytes go straight to it as they are written, and there
// commit() only closes it; a FIFO that nobody reads is refused rather than waited on, as a FIFO
// another program left in a user folder would hang the writer. A folder, a file that the running
// user may not write, and another user's file in a sticky folder (which only they may replace)
// are refused before anything is written. A file that must be new is linked to its name; where
// the file system makes no hard links it is renamed there without replacing anything.
enum class MissingFolder { Create, Fail };

// The mark of a staged file's temporary, which a user's file never carries.
inline constexpr std::string_view kStagedMark = ".zv-staged-";

// What a commit does to something already at the path: replaces it, or keeps it and fails with
// EEXIST (a file that must be new; a link there is kept too, dangling or not).
enum class ExistingFile { Replace, Keep };

// Which file a path names: its device and inode, and its size and time of last modification,
// so that a file written in place since (by an editor, say) is told from the one seen before.
struct FileIdentity {
    unsigned long long device = 0, inode = 0, size = 0;
    long long modifiedNs = 0; // since the epoch
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// Whether a link at the path is the thing looked at, or the file it leads to.
enum class Links { NotFollowed, Followed };

// The identity of what `path` names, links not followed unless asked; false with errno set when
// nothing is there or it cannot be looked up.
[[nodiscard]] bool identityAt(const std::filesystem::path& path, FileIdentity& identity,
                              Links links = Links::NotFollowed);

class StagedFile {
public:
    explicit StagedFile(std::filesystem::path path, MissingFolder missing = MissingFolder::Create,
                        ExistingFile existing = ExistingFile::Replace);
    ~StagedFile();
    StagedFile(StagedFile&& other) noexcept;
    StagedFile& operator=(StagedFile&&) = delete;
    StagedFile(const StagedFile&) = delete;
    StagedFile& operator=(const StagedFile&) = delete;

    // `path` tried as a StagedFile in a folder that exists writes it, but for the bytes and
    // without changing the folder: its error() and problem() say why it cannot be written, as
    // the write itself would fail (a missing folder, a folder in its place, one the user may not
    // write, an attribute that cannot be kept, a disk without room for a block of it, a size
    // limit under one), and it holds nothing either way. A device, FIFO
    // or socket is not opened (closing one would end what its reader reads): it can be written
    // where the user may.
    [[nodiscard]] static StagedFile tried(const std::filesystem::path& path);

    // A file `name` made in the folder open at `folderFd`, which its maker reached without
    // following links and which `folder` names (for messages and a signal's removal): what the
    // installer unpacks into a destination. It replaces whatever is at `name` there, a link never
    // followed, and keeps nothing of it: the new file gets `mode` less the umask. Its temporary
    // is named `stem`, the mark and six letters or digits, so that a stem shorter than any name
    // fits beside the longest. The commit renames it there and flushes that folder, as any
    // staged file's does. Holds a descriptor of the folder of its own until it goes.
    [[nodiscard]] static StagedFile inFolder(int folderFd, const std::filesystem::path& folder,
                                             const std::string& name, std::string_view stem,
                                             unsigned mode);

    // Empty while all went well; the first failure's reason from then on.
    [[nodiscard]] const std::error_code& error() const noexcept { return error_; }
    // Why it failed in the user's words (writeProblem), naming the extended attribute that could
    // not be kept, or the file system's missing hard links, where that was why.
    [[nodiscard]] std::string problem() const;
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }

    bool write(std::string_view bytes);
    // Flushes what was written to the disk (where a full disk shows on file systems that
    // allocate blocks late) and gives the identity the file has at the path once committed;
    // nothing after a failure, or for a device, FIFO or socket. Staging several files, ask each
    // before committing any.
    [[nodiscard]] std::optional<FileIdentity> identity();
    // Flushes (unless done), puts the temporary in place of the target and flushes the folder.
    // A folder that cannot be flushed fails the commit with the file already in place.
    bool commit();
    // Drops what was written: the temporary goes and the target stays as it was.
    void discard() noexcept;

private:
    struct Trial {};
    // Tries `path` as the public constructor stages it, but for the temporary: where it would be
    // made, a file no name leads to shows the folder takes one.
    StagedFile(std::filesystem::path path, Trial);
    // A file in a folder reached without links (inFolder).
    StagedFile(int folderFd, const std::filesystem::path& folder, const std::string& name,
               std::string_view stem, unsigned mode);
    // What the constructors share: looks at what `path_` names and stages its file.
    void open(MissingFolder missing);
    // Makes the temporary beside `file` for a commit to put in its place, new or in the image of
    // the file it replaces.
    void stage(const std::filesystem::path& file, MissingFolder missing,
               const struct stat* replaced);
    // Opens a device, FIFO or socket to write to as it is.
    void openStream(bool socket);
    [[nodiscard]] int descriptor() const noexcept;
    bool flush();
    void fail(std::error_code reason) noexcept;
    // Why the replaced file's extended attributes cannot all be kept, tried on a second
    // temporary beside the first, which stays private until the commit; nothing when they can.
    [[nodiscard]] std::error_code attributesKept();
    // Gives the temporary the replaced file's mode, ACL and extended attributes.
    bool takeOverAttributes();
    // Renames or links the temporary to the target.
    bool putInPlace();

    std::filesystem::path path_;
    std::filesystem::path target_; // the file replaced: path_ with its links followed
    HeldTemporary temporary_;
    int folder_ = -1;           // the folder of a file made inFolder, which the commit renames in
    int stream_ = -1;           // a device, FIFO or socket written as it is
    unsigned replacedMode_ = 0; // the permission bits of the file replaced
    bool replacing_ = false;
    bool keepExisting_ = false;
    bool trial_ = false; // tried, not to be written
    bool flushed_ = false;
    std::error_code error_;
    std::string detail_; // what the system's reason leaves unsaid: the attribute not kept, say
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

// Removes from `folder` (not below it) the temporaries that killed writes left: files named as
// StagedFile names them that nobody holds (removeAbandonedTemporaries). Returns how many went.
int removeStaleTemporaries(const std::filesystem::path& folder);

} // namespace ovos
