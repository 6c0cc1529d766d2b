#include "tools/browser/StagedFolder.h"

#include "tools/commandline/SameFile.h"
#include "tools/heldfolders/HeldFolders.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace browsertool {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kStagedMark = ".zv-staged-";
constexpr size_t kStagedLetters = 6; // mkdtemp's

// ".<name>.zv-staged-" and six letters or digits: only such a folder is ever taken for one.
bool isStagedName(std::string_view name) {
    const size_t tail = kStagedMark.size() + kStagedLetters;
    if (name.size() <= tail + 1 || name[0] != '.') return false;
    const size_t mark = name.size() - tail;
    return name.substr(mark, kStagedMark.size()) == kStagedMark &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                                  mark + kStagedMark.size()) == std::string_view::npos;
}

// The signals that stop a run from a terminal or a service manager.
sigset_t stopSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&set, signal);
    return set;
}

bool stopSignalPending() {
    sigset_t pending;
    if (::sigpending(&pending) != 0) return false;
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&pending, signal) == 1) return true;
    return false;
}

// The permissions a new folder gets: 0777 less the umask.
mode_t newFolderMode() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0777 & ~mask;
}

} // namespace

StagedFolder::StagedFolder(fs::path target) {
    const sigset_t stop = stopSignals();
    ::sigprocmask(SIG_BLOCK, &stop, &previousMask_);
    const std::string named = target.string();
    if (const std::string dangling = zvtools::danglingLinkProblem(target); !dangling.empty()) {
        error_ = "cannot make " + named + ": " + dangling;
        return;
    }
    std::error_code ec;
    struct stat info {};
    mode_t mode = newFolderMode();
    if (::stat(target.c_str(), &info) == 0) {
        if (!S_ISDIR(info.st_mode)) {
            error_ = named + " is a file, not a folder";
            return;
        }
        if (!fs::is_empty(target, ec) || ec) {
            error_ = ec ? "cannot read " + named + ": " + ec.message() : named + " is not empty";
            return;
        }
        // Its place is taken by the new folder, which must not open what the user closed.
        if (::access(target.c_str(), W_OK | X_OK) != 0) {
            error_ = "cannot write " + named + ": " + std::strerror(errno);
            return;
        }
        mode = info.st_mode & 07777;
        target = fs::canonical(target, ec);
    } else if (errno == ENOENT) {
        target = fs::absolute(target, ec);
        if (!ec) fs::create_directories(target.parent_path(), ec);
    } else {
        ec.assign(errno, std::generic_category());
    }
    if (ec) {
        error_ = "cannot make " + named + ": " + ec.message();
        return;
    }
    target_ = target.lexically_normal();
    if (!target_.has_filename()) target_ = target_.parent_path();
    removeAbandoned(target_.parent_path());
    std::string pattern = (target_.parent_path() / ("." + target_.filename().string())).string() +
                          std::string(kStagedMark) + "XXXXXX";
    if (!::mkdtemp(pattern.data())) {
        error_ = "cannot make " + named + ": " + std::strerror(errno);
        return;
    }
    lock_ = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (lock_ < 0 || ::flock(lock_, LOCK_EX | LOCK_NB) != 0 || ::fchmod(lock_, mode) != 0) {
        error_ = "cannot make " + named + ": " + std::strerror(errno);
        fs::remove_all(pattern, ec);
        return;
    }
    staged_ = pattern;
}

StagedFolder::~StagedFolder() {
    discard();
    // A signal that came meanwhile is delivered here, and ends the program as it would have.
    ::sigprocmask(SIG_SETMASK, &previousMask_, nullptr);
}

bool StagedFolder::commit() {
    if (staged_.empty()) return false;
    if (stopSignalPending()) {
        error_ = "stopped";
        discard();
        return false;
    }
    if (::rename(staged_.c_str(), target_.c_str()) != 0) {
        error_ = "cannot make " + target_.string() + ": " + std::strerror(errno);
        discard();
        return false;
    }
    staged_.clear();
    ::close(lock_);
    lock_ = -1;
    // The rename survives a power cut once the folder that holds it is flushed.
    const int folder = ::open(target_.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const bool flushed = folder >= 0 && (::fsync(folder) == 0 || errno == EINVAL);
    if (!flushed)
        error_ = "cannot flush " + target_.parent_path().string() + ": " + std::strerror(errno);
    if (folder >= 0) ::close(folder);
    return flushed;
}

void StagedFolder::discard() noexcept {
    if (!staged_.empty()) {
        std::error_code ec;
        fs::remove_all(staged_, ec);
        staged_.clear();
    }
    if (lock_ >= 0) ::close(lock_);
    lock_ = -1;
}

int StagedFolder::removeAbandoned(const fs::path& folder) {
    return zvtools::removeUnheldFolders(folder, isStagedName);
}

} // namespace browsertool
