#include "platform/os/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace ovos {

FolderLock::FolderLock(const std::filesystem::path& folder,
                       const std::function<void()>& whileWaiting, Wait wait)
    : fd_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
    if (fd_ < 0) {
        error_ = {errno, std::generic_category()};
        return;
    }
    if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
    if (errno != EWOULDBLOCK || wait == Wait::No) {
        error_ = {errno, std::generic_category()};
        return;
    }
    if (whileWaiting) whileWaiting();
    while (::flock(fd_, LOCK_EX) != 0)
        if (errno != EINTR) {
            error_ = {errno, std::generic_category()};
            return;
        }
}

FolderLock::~FolderLock() {
    if (fd_ >= 0) ::close(fd_);
}

} // namespace ovos
