/*
 * Deletes the matching run folders one level down whose exclusive lock it can take, checking
 * ownership and taking the lock on the opened descriptor, which stays held until close.
 */
#include "tools/heldfolders/HeldFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zvtools {

int removeUnheldFolders(const std::filesystem::path& folder,
                        bool (*isRunFolder)(std::string_view name)) {
    int removed = 0;
    std::error_code ec;
    // An error opening or advancing the iterator ends the scan with the count so far.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (!isRunFolder(it->path().filename().native())) continue;
        const int fd = ::open(it->path().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code ignored;
            // A failed removal adds nothing; any nonzero entry count adds one.
            removed += std::filesystem::remove_all(it->path(), ignored) > 0;
        }
        ::close(fd);
    }
    return removed;
}

} // namespace zvtools
