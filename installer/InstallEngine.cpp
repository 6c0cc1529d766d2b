#include "installer/InstallEngine.h"

#include "installer/DestinationTree.h"
#include "installer/StagingFolder.h"
#include "installer/ZipReader.h"
#include "platform/os/BoundedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <system_error>

namespace ovinstaller {
namespace {

// Far above any archive this installer carries; keeps a damaged payload file from exhausting
// memory.
constexpr std::size_t kMaxArchiveBytes = std::size_t(1) << 30;

std::string errnoText(int error) {
    return std::generic_category().message(error);
}

bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

// The kept names that exist in the destination, as normalised '/'-separated relative names.
std::vector<std::string> existingKeptNames(const DestinationTree& tree,
                                           const std::filesystem::path& destination,
                                           const std::vector<std::filesystem::path>& keep) {
    std::vector<std::string> names;
    const std::filesystem::path base = destination.lexically_normal();
    for (const std::filesystem::path& k : keep) {
        const std::filesystem::path relative =
            (base / k).lexically_normal().lexically_relative(base);
        const std::string name = relative.generic_string();
        if (name.empty() || name == "." || name == ".." || name.starts_with("../")) continue;
        if (tree.exists(name)) names.push_back(name);
    }
    return names;
}

// Flushes every file of a copied item to the disk, so that the rename that puts the item in place
// can never leave an empty or partial item after a power cut. False at the first failure.
bool syncTree(const std::filesystem::path& item, std::error_code& ec) {
    auto sync = [&ec](const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        const bool ok = fd >= 0 && ::fsync(fd) == 0;
        if (!ok) ec.assign(errno, std::generic_category());
        if (fd >= 0) ::close(fd);
        return ok;
    };
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(item, ec)))
        return sync(item);
    for (auto it = std::filesystem::recursive_directory_iterator(item, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && !sync(it->path())) return false;
    return !ec;
}

// Puts `staged` (a file or a folder tree) at `target`: copied first to a fresh sibling folder,
// then swapped in with one rename, so the old item stays whole until the new one is complete.
// An empty string on success, else the error's text.
std::string replaceItem(const std::filesystem::path& staged, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return ec.message();
    std::string holder = (target.parent_path() / ".zv-install-XXXXXX").string();
    if (!::mkdtemp(holder.data())) return errnoText(errno);
    const StagingFolder sibling{std::filesystem::path(holder)}; // also takes the old item away
    const std::filesystem::path fresh = sibling.path() / target.filename();
    std::filesystem::copy(staged, fresh, std::filesystem::copy_options::recursive, ec);
    if (ec || !syncTree(fresh, ec)) return ec.message();

    if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec))) {
        return ::rename(fresh.c_str(), target.c_str()) == 0 ? std::string{} : errnoText(errno);
    }
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
        return {};
    if (errno != EINVAL && errno != ENOSYS) return errnoText(errno);
    // A file system without exchange: move the old item aside, move the new one in, and put the
    // old one back when that fails.
    const std::filesystem::path previous = sibling.path() / ".previous";
    if (::rename(target.c_str(), previous.c_str()) != 0) return errnoText(errno);
    if (::rename(fresh.c_str(), target.c_str()) == 0) return {};
    const int error = errno;
    ::rename(previous.c_str(), target.c_str());
    return errnoText(error);
}

} // namespace

bool isJunkEntry(const std::string& name) {
    std::string_view stripped = name;
    while (!stripped.empty() && stripped.back() == '/')
        stripped.remove_suffix(1);
    if (stripped == "__MACOSX" || stripped.starts_with("__MACOSX/")) return true;
    const size_t slash = stripped.rfind('/');
    const std::string_view last =
        slash == std::string_view::npos ? stripped : stripped.substr(slash + 1);
    return last == ".DS_Store" || last.starts_with("._");
}

bool isSafeEntryName(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\' ||
        name.find(':') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t end = name.find_first_of("/\\", start);
        if (name.compare(start, end == std::string::npos ? std::string::npos : end - start, "..") ==
            0)
            return false;
        if (end == std::string::npos) return true;
        start = end + 1;
    }
}

bool unpackArchive(const std::filesystem::path& archive, const std::filesystem::path& destination,
                   std::string& error, const std::vector<std::filesystem::path>& keepIfPresent) {
    const std::string archiveFile = archive.filename().string();
    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    if (ec) {
        error = "Could not create " + destination.string() + ": " + ec.message();
        return false;
    }
    const ovos::FileBytes bytes = ovos::readRegularFile(archive, kMaxArchiveBytes);
    if (bytes.status != ovos::ReadStatus::Read) {
        error =
            (bytes.status == ovos::ReadStatus::NotOpened ? "Could not open " : "Could not read ") +
            archiveFile;
        return false;
    }
    ZipReader reader;
    std::string zipError;
    if (!reader.open(
            {reinterpret_cast<const unsigned char*>(bytes.bytes.data()), bytes.bytes.size()},
            zipError)) {
        error = "Could not open " + archiveFile + ": " + zipError;
        return false;
    }
    DestinationTree tree(destination);
    if (!tree.isOpen()) {
        error = "Could not create " + destination.string() + ": " + errnoText(tree.openError());
        return false;
    }
    const std::vector<std::string> kept = existingKeptNames(tree, destination, keepIfPresent);

    for (std::size_t i = 0; i < reader.entryCount(); ++i) {
        ZipReader::Entry entry;
        if (!reader.entry(i, entry)) {
            error = "Could not read " + archiveFile;
            return false;
        }
        if (isJunkEntry(entry.name)) continue;
        if (!isSafeEntryName(entry.name)) {
            error = archiveFile + " has a bad entry: " + entry.name;
            return false;
        }
        if (entry.unixSymlink) continue;
        if (entry.directory) {
            if (const int e = tree.makeFolders(entry.name); e != 0) {
                error =
                    "Could not create " + (destination / entry.name).string() + ": " + errnoText(e);
                return false;
            }
            continue;
        }
        const std::string normal =
            std::filesystem::path(entry.name).lexically_normal().generic_string();
        if (std::find(kept.begin(), kept.end(), normal) != kept.end()) continue;
        const int e = tree.replaceFile(entry.name, entry.executable, [&](int fd) {
            return reader.extract(
                i, [fd](const char* data, std::size_t size) { return writeAll(fd, data, size); });
        });
        if (e != 0) {
            error = "Could not unpack " + entry.name + " from " + archiveFile;
            return false;
        }
    }
    return true;
}

InstallResult runInstall(const std::vector<InstallItem>& items,
                         const std::function<void()>& onStarted) {
    std::vector<const InstallItem*> plugins, presets;
    for (const InstallItem& item : items)
        (item.itemName.empty() ? presets : plugins).push_back(&item);

    if (plugins.empty()) {
        if (onStarted) onStarted();
    } else {
        std::string error;
        const StagingFolder staging = makeStagingFolder(error);
        if (staging.path().empty()) return {2, "Could not create a staging folder: " + error};
        std::vector<std::filesystem::path> staged;
        for (const InstallItem* item : plugins) {
            const std::filesystem::path folder =
                staging.path() / std::filesystem::path(item->archiveName).stem();
            if (!unpackArchive(item->archivePath, folder, error)) return {2, error};
            std::error_code ec;
            const std::filesystem::path path = folder / item->itemName;
            if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec)))
                return {2, item->archiveName + " does not contain " + item->itemName};
            staged.push_back(path);
        }
        if (onStarted) onStarted();
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            const std::filesystem::path& target = plugins[i]->target;
            if (const std::string e = replaceItem(staged[i], target); !e.empty())
                return {2, "Could not install to '" + target.string() + "': " + e};
        }
    }

    for (const InstallItem* item : presets) {
        std::string error;
        if (!unpackArchive(item->archivePath, item->target, error, item->keepIfPresent))
            return {2, error};
    }
    return {};
}

} // namespace ovinstaller
