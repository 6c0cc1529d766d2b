/*
 * Helpers shared by the installer tests. They start the installer as a child with a minimal
 * environment and redirected output, build zip archives with Unix modes, and flatten a folder tree
 * into a comparable map. They also swap environment variables for one scope, mount a size-capped
 * tmpfs, and hold a file lock. runLimited runs a body in a child process and gets its int result
 * back as text; runWithReadOnlyFolder builds on it, making a folder read-only by chmod or, under
 * root, by a private read-only bind mount.
 */
#include "InstallerTestSupport.h"
#include "support/ChildProcess.h"

#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sched.h>
#include <stdexcept>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace zvtest {

std::unique_ptr<ChildProcess> startInstaller(const std::string& program,
                                             const std::vector<std::string>& args,
                                             const std::filesystem::path& home,
                                             const std::filesystem::path& logs,
                                             const std::string& display, const std::string& path) {
    // The uid and gid a child switched to "nobody" runs under.
    constexpr uid_t kNobody = 65534;
    std::filesystem::create_directories(home / "tmp");
    // Under root, home and its tmp folder are handed to 65534 so that a process running as that id
    // can write there.
    if (::geteuid() == 0) {
        for (const std::filesystem::path& p : {home, home / "tmp"}) {
            EXPECT_EQ(::chown(p.c_str(), kNobody, kNobody), 0) << p;
        }
    }
    std::vector<std::string> words = {program};
    words.insert(words.end(), args.begin(), args.end());
    // execve gets only these entries, so the child sees no other variable from the test run.
    std::vector<std::string> env = {"HOME=" + home.string(),
                                    "XDG_DATA_HOME=" + (home / "data").string(),
                                    "TMPDIR=" + (home / "tmp").string(), "PATH=" + path};
    if (!display.empty()) env.push_back("DISPLAY=" + display);
    const std::string outFile = (logs / "out").string(), errFile = (logs / "err").string();
    // The callable opens the two log files, places them on stdout and stderr, then calls
    // becomePlainUser; it returns false if any of these steps fails. The paths are captured by
    // value because the callable runs later.
    const auto redirect = [outFile, errFile] {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return out >= 0 && err >= 0 && ::dup2(out, 1) >= 0 && ::dup2(err, 2) >= 0 &&
               becomePlainUser();
    };
    // words and env are copied into the callable, so the char pointers stay valid up to execve.
    // execve does not search PATH, so program must be a path.
    return std::make_unique<ChildProcess>(redirect, [words, env] {
        std::vector<char*> argv, envp;
        for (const std::string& w : words)
            argv.push_back(const_cast<char*>(w.c_str()));
        for (const std::string& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        argv.push_back(nullptr);
        envp.push_back(nullptr);
        ::execve(argv[0], argv.data(), envp.data());
        // execve returns only on failure, and the text is then handed back as the error.
        return std::string("could not start ") + argv[0];
    });
}

void writeZip(const std::filesystem::path& file, const std::vector<ZipEntry>& entries) {
    int error = 0;
    zip_t* archive = zip_open(file.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive) throw std::runtime_error("cannot create " + file.string());
    for (const ZipEntry& entry : entries) {
        // With freep set to 0, libzip neither copies nor frees the bytes; they must stay alive
        // until zip_close, which the caller's entries vector ensures.
        zip_source_t* source =
            zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_RAW);
        if (index < 0) {
            // When zip_file_add fails, the archive has not taken the source, so it is freed here.
            zip_source_free(source);
            throw std::runtime_error("cannot add " + entry.name);
        }
        // Example: a folder gets S_IFDIR | 0755, and a non-executable file gets S_IFREG | 0644.
        const std::uint32_t mode = entry.kind == ZipEntry::Kind::Symlink  ? S_IFLNK | 0777
                                   : entry.kind == ZipEntry::Kind::Folder ? S_IFDIR | 0755
                                   : entry.executable                     ? S_IFREG | 0755
                                                                          : S_IFREG | 0644;
        // Unix readers take the file mode from the high 16 bits of the external attributes.
        zip_file_set_external_attributes(archive, zip_uint64_t(index), 0, ZIP_OPSYS_UNIX,
                                         mode << 16);
    }
    // zip_close is where the archive is actually written, so write errors surface only here.
    if (zip_close(archive) != 0) throw std::runtime_error("cannot write " + file.string());
}

// Maps each path relative to root to "folder", "link:target" or "file:contents"; since std::map is
// ordered, two snapshots compare with ==.
std::map<std::string, std::string> snapshotTree(const std::filesystem::path& root,
                                                const std::string& excluded) {
    std::map<std::string, std::string> tree;
    for (auto it = std::filesystem::recursive_directory_iterator(root);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        const std::string relative = it->path().lexically_relative(root).generic_string();
        // Matching excluded + "/" keeps a sibling such as "cache2" from being skipped when "cache"
        // is excluded.
        if (!excluded.empty() && (relative == excluded || relative.starts_with(excluded + "/"))) {
            // is_directory follows links, so the symlink check keeps a link to a folder from
            // having its recursion cancelled.
            if (it->is_directory() && !it->is_symlink()) it.disable_recursion_pending();
            continue;
        }
        // symlink_status classifies a link as a link instead of as its target.
        const auto status = it->symlink_status();
        if (std::filesystem::is_symlink(status))
            tree[relative] = "link:" + std::filesystem::read_symlink(it->path()).string();
        else if (std::filesystem::is_directory(status))
            tree[relative] = "folder";
        else
            tree[relative] = "file:" + readFile(it->path());
    }
    return tree;
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    // An empty value unsets the variable, so this helper cannot set a variable to an empty string.
    if (value.empty())
        unsetenv(name);
    else
        setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv() {
    if (previous_)
        setenv(name_.c_str(), previous_->c_str(), 1);
    else
        unsetenv(name_.c_str());
}

SmallFolder::SmallFolder(std::size_t bytes) : path_(dir_.path() / "small") {
    std::filesystem::create_directories(path_);
    const std::string options = "size=" + std::to_string(bytes);
    // Mounting needs privilege; without it, mounted_ stays false and the folder remains an
    // ordinary uncapped directory.
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallFolder::~SmallFolder() {
    // MNT_DETACH detaches the mount even while something still uses it.
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
}

int runLimited(bool limit, std::size_t maxFileBytes, const std::function<int()>& body) {
    // A write past the limit then fails with EFBIG.
    const std::function<bool()> prepare =
        limit ? fileSizeLimit(maxFileBytes) : std::function<bool()>([] { return true; });
    // The body's int crosses the process boundary as text; for example, 11 becomes "11" and is
    // parsed back to 11.
    const std::string outcome = inChild(prepare, [&] { return std::to_string(body()); });
    int code = -1;
    const auto [end, error] =
        std::from_chars(outcome.data(), outcome.data() + outcome.size(), code);
    // Any text that is not one whole integer, such as an error message from the child, is reported
    // as a test failure and gives -1.
    if (outcome.empty() || error != std::errc() || end != outcome.data() + outcome.size()) {
        ADD_FAILURE() << outcome;
        return -1;
    }
    return code;
}

int runWithReadOnlyFolder(const std::filesystem::path& folder, const std::function<int()>& body) {
    const bool root = ::geteuid() == 0;
    return runLimited(false, 0, [&] {
        if (!root) {
            // kNoReadOnlyFolder tells the caller the folder could not be made read-only.
            if (::chmod(folder.c_str(), 0555) != 0) return kNoReadOnlyFolder;
            const int code = body();
            ::chmod(folder.c_str(), 0755);
            return code;
        }
        // Private propagation first, so that the mount never reaches the machine's namespace.
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) !=
                0)
            return kNoReadOnlyFolder;
        return body();
    });
}

std::string readOnlyReason() {
    // These are the strerror texts for EROFS and EACCES, matching how each path above makes writes
    // fail.
    return ::geteuid() == 0 ? "Read-only file system" : "Permission denied";
}

// O_RDONLY also opens a folder. LOCK_NB makes a lock held elsewhere fail at once as a test failure
// instead of waiting, and O_CLOEXEC keeps the descriptor out of programs that children start.
HeldLock::HeldLock(const std::filesystem::path& fileOrFolder)
    : fd_(::open(fileOrFolder.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << fileOrFolder;
    EXPECT_EQ(::flock(fd_, LOCK_EX | LOCK_NB), 0) << fileOrFolder;
}

void HeldLock::release() {
    // Closing the descriptor drops the lock; setting it to -1 makes a second release do nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

} // namespace zvtest
