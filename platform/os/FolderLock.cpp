#include "platform/os/FolderLock.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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

long lockHolder(const std::filesystem::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0) return 0;
    // A held lock's line: "1: FLOCK  ADVISORY  WRITE 1234 08:01:5678 0 EOF", its file named by
    // the device's major and minor numbers in hexadecimal and the inode; a waiter's says "->".
    std::ifstream locks("/proc/locks");
    for (std::string line; std::getline(locks, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, where;
        long pid = 0;
        if (!(fields >> number >> kind >> mode >> access >> pid >> where) || kind != "FLOCK")
            continue;
        unsigned major = 0, minor = 0;
        unsigned long long inode = 0;
        if (std::sscanf(where.c_str(), "%x:%x:%llu", &major, &minor, &inode) == 3 &&
            ::makedev(major, minor) == info.st_dev && inode == info.st_ino)
            return pid;
    }
    return 0;
}

} // namespace ovos
