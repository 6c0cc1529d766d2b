#include "tools/headless/FileProblem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvhost {

std::string fileProblem(const std::filesystem::path& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return std::strerror(errno);
    if (S_ISDIR(info.st_mode)) return "is a folder";
    if (!S_ISREG(info.st_mode)) return "is not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::strerror(errno);
    ::close(fd);
    return {};
}

std::string writeProblem(const std::filesystem::path& path, std::error_code reason) {
    struct stat info {};
    if (reason == std::errc::no_such_device_or_address && ::stat(path.c_str(), &info) == 0 &&
        S_ISFIFO(info.st_mode))
        return "no program reads from this FIFO";
    if (reason != std::errc::no_such_file_or_directory) return reason.message();
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    if (::stat(folder.c_str(), &info) != 0)
        return "the folder " + folder.string() + " does not exist";
    if (!S_ISDIR(info.st_mode)) return folder.string() + " is not a folder";
    return "the folder " + folder.string() + " takes no new files";
}

} // namespace zvhost
