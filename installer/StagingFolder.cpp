#include "installer/StagingFolder.h"

#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <system_error>
#include <vector>

namespace ovinstaller {
namespace {

constexpr int kStagingFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

// The names of a folder's entries, read through a descriptor of its own.
std::vector<std::string> entryNames(int folderFd) {
    std::vector<std::string> names;
    if (DIR* listing = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0))) {
        while (const dirent* entry = ::readdir(listing)) {
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..") names.emplace_back(name);
        }
        ::closedir(listing);
    }
    return names;
}

// Far deeper than any preset library; keeps a pathological tree from exhausting the stack.
constexpr int kMaxTreeDepth = 64;

int removeLeftTemporaryFilesIn(int folderFd, int depth) {
    int removed = ovos::removeAbandonedTemporariesAt(folderFd, ovos::HeldTemporary::Kind::File,
                                                     ovos::kStagedMark);
    if (depth >= kMaxTreeDepth) return removed;
    for (const std::string& name : entryNames(folderFd)) {
        const UniqueFd sub(::openat(folderFd, name.c_str(), kStagingFolderFlags));
        if (sub.valid()) removed += removeLeftTemporaryFilesIn(sub.get(), depth + 1);
    }
    return removed;
}

} // namespace

std::filesystem::path temporaryFolder(std::string& error) {
    const char* tmpdir = std::getenv("TMPDIR");
    std::filesystem::path folder = tmpdir && tmpdir[0] == '/' ? tmpdir : "/tmp";
    std::error_code ec;
    if (!std::filesystem::is_directory(folder, ec)) {
        error = std::make_error_code(std::errc::not_a_directory).message();
        return {};
    }
    return folder;
}

StagingFolder makeStagingFolderIn(const std::filesystem::path& parent, const std::string& prefix,
                                  std::string& error) {
    std::error_code reason;
    StagingFolder made = ovos::HeldTemporary::create(parent, ovos::HeldTemporary::Kind::Folder, {},
                                                     prefix, 0, reason);
    if (reason) error = reason.message();
    return made;
}

StagingFolder makeStagingFolder(std::string& error) {
    const std::filesystem::path folder = temporaryFolder(error);
    if (folder.empty()) return {};
    return makeStagingFolderIn(folder, kStagingPrefix, error);
}

int removeLeftStagingFolders(const std::filesystem::path& parent, const std::string& prefix) {
    return ovos::removeAbandonedTemporaries(parent, ovos::HeldTemporary::Kind::Folder, prefix);
}

int removeLeftTemporaryFiles(const std::filesystem::path& tree) {
    const UniqueFd root(::open(tree.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return root.valid() ? removeLeftTemporaryFilesIn(root.get(), 0) : 0;
}

} // namespace ovinstaller
