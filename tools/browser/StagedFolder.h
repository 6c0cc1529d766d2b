// A folder filled beside the place it goes and put there whole by one rename, so that a run that
// stops or fails leaves nothing at that place and a second run is not refused for what the first
// left.
#pragma once

#include <csignal>
#include <filesystem>
#include <string>

namespace browsertool {

// The folder is staged in the target's own folder (a rename stays on one file system) under the
// name ".<name>.zv-staged-" and six letters or digits, and held by a lock while it lives: a
// staged folder that nobody holds was left by a run that was killed, and the next one removes
// it. SIGINT, SIGTERM and SIGHUP are held back while the folder is staged (filling it takes a
// moment); one that came meanwhile discards it, then ends the program as it would have. A
// dangling link at the target is refused, naming where it leads.
class StagedFolder {
public:
    // Stages a folder for `target`, which must be missing or an empty folder (whose permissions
    // the new one takes); the target's folder is made when missing. On failure path() is empty
    // and error() says why, naming `target`.
    explicit StagedFolder(std::filesystem::path target);
    ~StagedFolder();
    StagedFolder(const StagedFolder&) = delete;
    StagedFolder& operator=(const StagedFolder&) = delete;

    // The folder to fill; empty when it could not be staged.
    [[nodiscard]] const std::filesystem::path& path() const noexcept { return staged_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

    // Puts the filled folder in place of the target and flushes the folder that holds it; false
    // with error() when it could not, or when a signal to stop came while it was filled.
    [[nodiscard]] bool commit();

    // Removes from `folder` the staged folders of this user that no live run holds. Returns how
    // many were removed.
    static int removeAbandoned(const std::filesystem::path& folder);

private:
    void discard() noexcept;

    std::filesystem::path target_; // the folder's place, past any links
    std::filesystem::path staged_;
    std::string error_;
    int lock_ = -1; // the staged folder's descriptor, which holds its lock
    sigset_t previousMask_{};
};

} // namespace browsertool
