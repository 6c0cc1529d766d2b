#include "platform/os/FileSync.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace ovos {

std::error_code writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) errno = EIO;
        if (n <= 0) return {errno, std::generic_category()};
        bytes.remove_prefix(size_t(n));
    }
    return {};
}

std::error_code syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return {errno, std::generic_category()};
    const std::error_code reason = syncFolder(fd);
    ::close(fd);
    return reason;
}

std::error_code syncFolder(int folderFd) {
    if (::fsync(folderFd) != 0 && errno != EINVAL) return {errno, std::generic_category()};
    return {};
}

} // namespace ovos
