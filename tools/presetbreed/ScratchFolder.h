#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace zvbreed {

// A private folder of the run under the system's temporary folder ($TMPDIR, else /tmp), named
// "zv-presetbreed-" and six letters: a fixed name there could be made beforehand by another user,
// or be a link to somewhere else. The run holds a lock on it while it lives, so that a later run
// tells the folder of a run that was killed (no holder) from one in use, and removes only the
// former. The folder goes with the object, and with the run on the signals that
// removeOnTermination() takes.
class ScratchFolder {
public:
    // Removes the abandoned folders of earlier runs of this user, then makes one. A folder that
    // cannot be made leaves path() empty and says why in error().
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    [[nodiscard]] const std::filesystem::path& path() const noexcept { return path_; }
    [[nodiscard]] const std::string& error() const noexcept { return error_; }

    // Lets SIGINT, SIGTERM and SIGHUP remove the live scratch folder before what they did before
    // (the staged files' clean-up, or ending the program) goes on. A signal the program ignores
    // stays ignored. Call it once, from main, after ovos::removeTemporariesOnTermination().
    static void removeOnTermination();

    // Removes from `temporary` the scratch folders of this user that no live run holds. Returns
    // how many were removed.
    static int removeAbandoned(const std::filesystem::path& temporary);

private:
    std::filesystem::path path_;
    std::string error_;
    int lock_ = -1;                  // the folder's descriptor, which holds its lock
    std::unique_ptr<char[]> listed_; // its path as a terminating signal finds it; null if unlisted
};

} // namespace zvbreed
