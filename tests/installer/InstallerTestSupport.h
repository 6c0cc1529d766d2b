#pragma once

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace zvtest {

// One entry of a test archive. Entries are marked as made on Unix with their mode bits, as the
// build's archives are.
struct ZipEntry {
    enum class Kind { File, Folder, Symlink };
    std::string name;
    std::string bytes; // a file's content, a link's target
    Kind kind = Kind::File;
    bool executable = false;
};

// Writes a ZIP archive with the entries in order (libzip; names stored as given).
void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries);

// Every path below `root` (links not followed) with its kind and, for files, content; the
// sub-tree `excluded` (relative to root) left out. Compared before and after an operation to
// show that nothing outside a destination changed.
std::map<std::string, std::string> snapshotTree(const std::filesystem::path& root,
                                                const std::string& excluded = {});

// The installer program `program` started as a user starts it, as a plain user
// (becomePlainUser: root would write the machine's own folders), with an environment of `home`'s
// folders alone (HOME, XDG_DATA_HOME as home/data, TMPDIR as home/tmp, which it makes and hands to
// that user), PATH as `path` and DISPLAY when `display` is given; its standard output and error go
// to the files out and err in `logs`.
std::unique_ptr<ChildProcess>
startInstaller(const std::string& program, const std::vector<std::string>& args,
               const std::filesystem::path& home, const std::filesystem::path& logs,
               const std::string& display = {}, const std::string& path = "/usr/bin:/bin");

// Sets an environment variable for its lifetime (unset when `value` is empty) and restores it.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string name_;
    std::optional<std::string> previous_;
};

// A folder that holds at most about `bytes`: a tmpfs mounted there when the test may mount one,
// else nothing (limitedByMount() false), and the caller limits the file size of a forked child
// with RLIMIT_FSIZE instead.
class SmallFolder {
public:
    explicit SmallFolder(std::size_t bytes);
    ~SmallFolder();
    SmallFolder(const SmallFolder&) = delete;
    SmallFolder& operator=(const SmallFolder&) = delete;
    [[nodiscard]] const std::filesystem::path& path() const { return path_; }
    [[nodiscard]] bool limitedByMount() const { return mounted_; }

private:
    TempDir dir_;
    std::filesystem::path path_;
    bool mounted_ = false;
};

// Runs `body` in a forked child whose files may not grow past `maxFileBytes` when `limit` is set
// (writes past it fail with EFBIG); what the body returned. A child that did not return (it
// crashed or could not start) fails the test, saying how it ended, and gives -1.
int runLimited(bool limit, std::size_t maxFileBytes, const std::function<int()>& body);

// Runs `body` in a forked child in which the folder `folder` (one of the test's own) cannot be
// written: for an ordinary user its mode is 0555 meanwhile; root, whom mode bits do not stop,
// gets a read-only bind mount of it in a mount namespace of the child's own, which goes with the
// child. What the body returned, -1 as runLimited, or kNoReadOnlyFolder when the folder could not
// be made read-only (root without the right to mount).
inline constexpr int kNoReadOnlyFolder = 77;
int runWithReadOnlyFolder(const std::filesystem::path& folder, const std::function<int()>& body);

// The system's reason for a write refused there: "Read-only file system" for root,
// "Permission denied" otherwise.
std::string readOnlyReason();

// The lock another program holds on a shared file, or on the folder of one not there yet, as
// each writer of it takes it (flock, which is per open file, so the test's own process stands in
// for the other program), until released.
class HeldLock {
public:
    explicit HeldLock(const std::filesystem::path& fileOrFolder);
    ~HeldLock() { release(); }
    HeldLock(const HeldLock&) = delete;
    HeldLock& operator=(const HeldLock&) = delete;
    void release();

private:
    int fd_ = -1;
};

} // namespace zvtest
