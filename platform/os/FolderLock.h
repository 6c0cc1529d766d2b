#pragma once

#include <filesystem>
#include <functional>
#include <system_error>

namespace ovos {

// Holds an exclusive advisory lock (flock) on a folder for as long as it lives, so that runs of
// the tools over the same files take turns. The lock goes with the process, however it ends.
class FolderLock {
public:
    enum class Wait { Yes, No };
    // Locks `folder`; while another holds it, calls `whileWaiting` (once) and waits, or, told not
    // to wait, fails with EWOULDBLOCK. A folder that cannot be opened or locked leaves error()
    // set.
    explicit FolderLock(const std::filesystem::path& folder,
                        const std::function<void()>& whileWaiting = {}, Wait wait = Wait::Yes);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    [[nodiscard]] const std::error_code& error() const noexcept { return error_; }

private:
    int fd_ = -1;
    std::error_code error_;
};

// The process that holds a FolderLock on `folder`, as the system's table of locks (/proc/locks)
// names it, for a run that waits to say for whom; 0 when none is held or it cannot be told.
[[nodiscard]] long lockHolder(const std::filesystem::path& folder);

} // namespace ovos
