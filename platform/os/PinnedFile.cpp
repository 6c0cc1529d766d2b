#include "platform/os/PinnedFile.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ovos {

std::string pinnedProblem(const std::filesystem::path& path) {
    // Files and folders only, which opening leaves as they are (a device may not be), read
    // through a descriptor of their own; what cannot be opened carries none that can be told.
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return {};
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return {};
    int flags = 0;
    const bool read = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    ::close(fd);
    if (!read || !(flags & (FS_IMMUTABLE_FL | FS_APPEND_FL))) return {};
    const bool immutable = (flags & FS_IMMUTABLE_FL) != 0;
    const std::string attribute = immutable ? "i" : "a";
    return path.string() + " is " + (immutable ? "immutable" : "append-only") + " (chattr +" +
           attribute + "), so " + (S_ISDIR(info.st_mode) ? "no file in it can" : "it cannot") +
           " be replaced or removed: clear that (chattr -" + attribute + ") first";
}

} // namespace ovos
