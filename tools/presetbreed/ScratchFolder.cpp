#include "tools/presetbreed/ScratchFolder.h"

#include "tools/heldfolders/HeldFolders.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvbreed {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kScratchPrefix = "zv-presetbreed-";

// mkdtemp's six letters or digits after the prefix: only such a folder is ever taken for one.
bool isScratchName(std::string_view name) {
    constexpr size_t kLetters = 6;
    return name.size() == kScratchPrefix.size() + kLetters &&
           name.substr(0, kScratchPrefix.size()) == kScratchPrefix &&
           name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789",
                                  kScratchPrefix.size()) == std::string_view::npos;
}

fs::path temporaryFolder() {
    const char* tmpdir = std::getenv("TMPDIR");
    return tmpdir && *tmpdir ? fs::path(tmpdir) : fs::path("/tmp");
}

// The live folder's path, for a terminating signal to remove without a lock or an allocation.
// One run has one; a second one is only removed by a later run.
std::atomic<const char*> gLiveScratch{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kScratchSignals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction gPrevious[std::size(kScratchSignals)];

// Empties the folder (the run writes no folders into it) and removes it, with calls a signal
// handler may make.
void removeFolderNow(const char* path) noexcept {
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        // Removing entries while reading the folder may skip some: read it again until a pass
        // removes none.
        for (bool removed = true; removed;) {
            removed = false;
            ::lseek(fd, 0, SEEK_SET);
            alignas(dirent64) char entries[4096];
            for (ssize_t n; (n = ::getdents64(fd, entries, sizeof entries)) > 0;)
                for (ssize_t at = 0; at < n;) {
                    const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                    at += entry->d_reclen;
                    if (entry->d_type != DT_DIR && ::unlinkat(fd, entry->d_name, 0) == 0)
                        removed = true;
                }
        }
        ::close(fd);
    }
    ::rmdir(path);
}

void removeScratchAndGoOn(int signal) {
    if (const char* path = gLiveScratch.exchange(nullptr)) removeFolderNow(path);
    for (size_t i = 0; i < std::size(kScratchSignals); ++i)
        if (kScratchSignals[i] == signal && gPrevious[i].sa_handler != SIG_DFL) {
            gPrevious[i].sa_handler(signal);
            return;
        }
    // The handler was reset to the default as it ran: the signal ends the program once this
    // returns.
    ::raise(signal);
}

// Opens the folder and takes its lock: false when it is gone, or another run took it and
// removed it meanwhile (a later run's clean-up may find it between its making and the lock).
bool holdFolder(const fs::path& folder, int& fd) {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
    if (::fstat(fd, &info) == 0 && info.st_nlink > 0) return true;
    ::close(fd);
    fd = -1;
    return false;
}

} // namespace

ScratchFolder::ScratchFolder() {
    const fs::path temporary = temporaryFolder();
    removeAbandoned(temporary);
    constexpr int kTries = 100;
    for (int i = 0; i < kTries && lock_ < 0; ++i) {
        std::string pattern = (temporary / kScratchPrefix).string() + "XXXXXX";
        if (!::mkdtemp(pattern.data())) {
            error_ = "cannot make a scratch folder in " + temporary.string() + ": " +
                     std::generic_category().message(errno);
            return;
        }
        if (holdFolder(pattern, lock_))
            path_ = pattern;
        else
            ::rmdir(pattern.c_str());
    }
    if (lock_ < 0) {
        error_ = "cannot make a scratch folder in " + temporary.string() +
                 ": each one made was removed at once";
        return;
    }
    listed_ = std::make_unique<char[]>(path_.native().size() + 1);
    path_.native().copy(listed_.get(), path_.native().size());
    const char* free = nullptr;
    if (!gLiveScratch.compare_exchange_strong(free, listed_.get())) listed_.reset();
}

ScratchFolder::~ScratchFolder() {
    if (lock_ < 0) return;
    const char* mine = listed_.get();
    if (listed_ && !gLiveScratch.compare_exchange_strong(mine, nullptr)) {
        // A signal handler holds the path and removes the folder while the program ends: the
        // path must outlive it.
        (void)listed_.release();
        return;
    }
    std::error_code ec;
    fs::remove_all(path_, ec);
    ::close(lock_);
}

void ScratchFolder::removeOnTermination() {
    for (size_t i = 0; i < std::size(kScratchSignals); ++i) {
        struct sigaction& previous = gPrevious[i];
        if (::sigaction(kScratchSignals[i], nullptr, &previous) != 0 ||
            (previous.sa_flags & SA_SIGINFO) != 0 || previous.sa_handler == SIG_IGN)
            continue;
        struct sigaction action {};
        action.sa_handler = removeScratchAndGoOn;
        sigemptyset(&action.sa_mask);
        for (const int other : kScratchSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = SA_RESETHAND;
        ::sigaction(kScratchSignals[i], &action, nullptr);
    }
}

int ScratchFolder::removeAbandoned(const fs::path& temporary) {
    return zvtools::removeUnheldFolders(temporary, isScratchName);
}

} // namespace zvbreed
