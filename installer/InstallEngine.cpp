#include "installer/InstallEngine.h"

#include "installer/DestinationTree.h"
#include "installer/FolderCheck.h"
#include "installer/StagingFolder.h"
#include "installer/ZipReader.h"
#include "platform/os/BoundedRead.h"
#include "platform/os/ChangeLock.h"
#include "platform/os/FileSync.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <system_error>

namespace ovinstaller {
namespace {

// Far above any archive this installer carries; keeps a damaged payload file from exhausting
// memory.
constexpr std::size_t kMaxArchiveBytes = std::size_t(1) << 30;
// The most an archive may unpack to, by the sizes its directory declares (no entry may unpack
// to more than its own): far above what this installer carries, far below a full disk.
constexpr std::uint64_t kMaxUnpackedBytes = std::uint64_t(1) << 30;

// An entry's place in the destination: its name normalised, without a trailing '/'.
std::string placeOf(const std::string& name) {
    std::string place = std::filesystem::path(name).lexically_normal().generic_string();
    while (place.size() > 1 && place.back() == '/')
        place.pop_back();
    return place;
}

// "512 bytes", "2.0 KB", "6.4 MB", "1.0 GB" (units of 1024).
std::string sizeText(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB"};
    double value = double(bytes) / 1024;
    int unit = 0;
    for (; unit < 2 && value >= 1024; ++unit)
        value /= 1024;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

std::string errnoText(int error) {
    return std::generic_category().message(error);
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

// Copies a file or a folder tree (staged items hold nothing else) to `to`, which must not exist
// yet, keeping the permission bits and flushing every file and folder, so that the rename that
// puts the item in place can never leave an empty or partial item after a power cut. 0 or the errno
// of the first failure, the system's own reason (a full disk is ENOSPC, not a generic error).
int copyItem(const std::filesystem::path& from, const std::filesystem::path& to) {
    struct stat info {};
    if (::lstat(from.c_str(), &info) != 0) return errno;
    if (S_ISDIR(info.st_mode)) {
        if (::mkdir(to.c_str(), info.st_mode & 0777) != 0) return errno;
        std::error_code ec;
        for (std::filesystem::directory_iterator it(from, ec), end; !ec && it != end;
             it.increment(ec))
            if (const int e = copyItem(it->path(), to / it->path().filename()); e != 0) return e;
        return ec ? ec.value() : ovos::syncFolder(to).value();
    }
    if (!S_ISREG(info.st_mode)) return 0;
    const UniqueFd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) return errno;
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        info.st_mode & 0777));
    if (!out.valid()) return errno;
    char chunk[64 * 1024];
    for (;;) {
        const ssize_t n = ::read(in.get(), chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) break;
        if (const std::error_code e = ovos::writeAll(out.get(), {chunk, std::size_t(n)}))
            return e.value();
    }
    if (::fsync(out.get()) != 0 || !out.close()) return errno;
    return 0;
}

// Puts `staged` (a file or a folder tree) at `target`: copied first into a fresh staging folder
// beside it, then swapped in with one rename, so the old item stays whole until the new one is
// complete, and the folder flushed, as the staged writer flushes it. Inside that folder the copy
// carries no name a host would load, so a run killed before the rename leaves no second plug-in
// behind (and the next start removes the folder). An empty string on success, else the error's
// text.
std::string replaceItem(const std::filesystem::path& staged, const std::filesystem::path& target) {
    std::error_code ec;
    std::filesystem::create_directories(target.parent_path(), ec);
    if (ec) return ec.message();
    std::string error;
    // Once the old item is swapped out into it, the holder takes that away too.
    const StagingFolder holder = makeStagingFolderIn(target.parent_path(), kSwapPrefix, error);
    if (holder.path().empty()) return error;
    const std::filesystem::path fresh = holder.path() / "new";
    if (const int e = copyItem(staged, fresh); e != 0) return errnoText(e);
    const auto inPlace = [&] {
        const std::error_code reason = ovos::syncFolder(target.parent_path());
        return reason ? reason.message() : std::string{};
    };

    if (!std::filesystem::exists(std::filesystem::symlink_status(target, ec)))
        return ::rename(fresh.c_str(), target.c_str()) == 0 ? inPlace() : errnoText(errno);
    if (::renameat2(AT_FDCWD, fresh.c_str(), AT_FDCWD, target.c_str(), RENAME_EXCHANGE) == 0)
        return inPlace();
    if (errno != EINVAL && errno != ENOSYS) return errnoText(errno);
    // A file system without exchange: move the old item aside, move the new one in, and put the
    // old one back when that fails.
    const std::filesystem::path previous = holder.path() / "old";
    if (::rename(target.c_str(), previous.c_str()) != 0) return errnoText(errno);
    if (::rename(fresh.c_str(), target.c_str()) == 0) return inPlace();
    const int failure = errno;
    ::rename(previous.c_str(), target.c_str());
    return errnoText(failure);
}

// One entry to unpack, after the checks of the whole archive.
struct Planned {
    std::size_t index;
    ZipReader::Entry entry;
};

// The entries to unpack, in archive order, once every entry has been checked and before anything
// is written: macOS metadata and links are left out; an unsafe name, a name longer than `names`
// allows, two entries for one place (two files of one name, or a file where a folder is) or
// more bytes than `limit` end the plan with `error` set.
bool planEntries(const ZipReader& reader, const std::string& archiveFile, std::uint64_t limit,
                 const NameLimits& names, std::vector<Planned>& plan, std::string& error) {
    std::set<std::string> files, folders;
    std::uint64_t total = 0;
    // Marks every folder above `name`, and `name` itself when `self`, as a folder; the first of
    // those places that a file of the archive already holds, else empty.
    const auto claimFolders = [&](const std::string& name, bool self) {
        for (size_t slash = name.find('/'); slash != std::string::npos;
             slash = name.find('/', slash + 1)) {
            std::string above = name.substr(0, slash);
            if (files.count(above)) return above;
            folders.insert(std::move(above));
        }
        if (!self) return std::string{};
        if (files.count(name)) return name;
        folders.insert(name);
        return std::string{};
    };
    for (std::size_t i = 0; i < reader.entryCount(); ++i) {
        Planned planned{i, {}};
        ZipReader::Entry& entry = planned.entry;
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
        const std::string place = placeOf(entry.name);
        if (!names.fits(place)) {
            error = "Could not unpack " + entry.name + " from " + archiveFile + ": " +
                    errnoText(ENAMETOOLONG);
            return false;
        }
        std::string taken = claimFolders(place, entry.directory);
        if (taken.empty() && !entry.directory &&
            (folders.count(place) || !files.insert(place).second))
            taken = place;
        if (!taken.empty()) {
            error = archiveFile + " has two entries named " + taken;
            return false;
        }
        total += entry.directory ? 0 : entry.size;
        if (total > limit) {
            error = archiveFile + " would unpack to more than " + sizeText(limit);
            return false;
        }
        plan.push_back(std::move(planned));
    }
    return true;
}

// An archive read whole and checked: what unpacking it writes is known before anything is
// written. The reader reads `bytes` where they lie, so a CheckedArchive is neither copied nor
// moved.
struct CheckedArchive {
    std::string file; // the archive's file name, for messages
    ovos::FileBytes bytes;
    ZipReader reader;
    std::vector<Planned> plan;
};

// Reads the archive and checks every entry (planEntries) for where it will be written, which
// `names` describes; false with `error` set.
bool readArchive(const std::filesystem::path& path, std::uint64_t maxUnpackedBytes,
                 const NameLimits& names, CheckedArchive& archive, std::string& error) {
    archive.file = path.filename().string();
    archive.bytes = ovos::readRegularFile(path, kMaxArchiveBytes);
    if (archive.bytes.status != ovos::ReadStatus::Read) {
        error = (archive.bytes.status == ovos::ReadStatus::NotOpened ? "Could not open "
                                                                     : "Could not read ") +
                archive.file;
        return false;
    }
    std::string zipError;
    const std::string& bytes = archive.bytes.bytes;
    if (!archive.reader.open({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()},
                             zipError)) {
        error = "Could not open " + archive.file + ": " + zipError;
        return false;
    }
    const std::uint64_t limit =
        maxUnpackedBytes > 0 ? std::min(maxUnpackedBytes, kMaxUnpackedBytes) : kMaxUnpackedBytes;
    return planEntries(archive.reader, archive.file, limit, names, archive.plan, error);
}

// What the user reads when a link stands where the installer needs a folder.
std::string linkProblem(const std::filesystem::path& link) {
    return link.string() +
           " is a symbolic link, which the installer never writes through: remove it, or put a "
           "real folder in its place, and install again";
}

// The folders below the destination that the planned entries need, each once, every folder
// after those above it.
std::set<std::string> foldersNeeded(const std::vector<Planned>& plan) {
    std::set<std::string> folders;
    for (const Planned& planned : plan) {
        const std::string place = placeOf(planned.entry.name);
        if (planned.entry.directory) folders.insert(place);
        for (size_t slash = place.find('/'); slash != std::string::npos;
             slash = place.find('/', slash + 1))
            folders.insert(place.substr(0, slash));
    }
    return folders;
}

// The folders below the destination ("" for itself) that unpacking the plan writes into: the
// folder of every file it writes, and the folder above every folder entry not there yet.
std::set<std::string> foldersWrittenInto(const std::vector<Planned>& plan,
                                         const DestinationTree& tree,
                                         const std::vector<std::string>& kept) {
    std::set<std::string> folders;
    for (const Planned& planned : plan) {
        const std::string place = placeOf(planned.entry.name);
        if (planned.entry.directory ? tree.exists(place)
                                    : std::find(kept.begin(), kept.end(), place) != kept.end())
            continue;
        const size_t slash = place.rfind('/');
        folders.insert(slash == std::string::npos ? std::string{} : place.substr(0, slash));
    }
    return folders;
}

// Refuses, before anything is written there, a destination where a folder the archive needs
// exists as a symbolic link or as no folder at all, or where the running user could not write
// what the archive holds: each folder that takes new entries must let them be made in it (or,
// when missing, the nearest folder above it that exists must let it be made). Leaves nothing
// behind.
bool checkDestination(const CheckedArchive& archive, const std::filesystem::path& destination,
                      const std::vector<std::filesystem::path>& keepIfPresent, std::string& error) {
    std::error_code ec;
    if (!std::filesystem::exists(std::filesystem::symlink_status(destination, ec))) {
        error = writeProblem(destination);
        return error.empty();
    }
    DestinationTree tree(destination);
    if (!tree.isOpen()) {
        error = "Could not create " + destination.string() + ": " + errnoText(tree.openError());
        return false;
    }
    for (const std::string& folder : foldersNeeded(archive.plan)) {
        if (const int e = tree.checkFolders(folder); e != 0) {
            error = tree.linkMet().empty() ? "Could not create " + (destination / folder).string() +
                                                 ": " + errnoText(e)
                                           : linkProblem(destination / tree.linkMet());
            return false;
        }
    }
    const std::vector<std::string> kept = existingKeptNames(tree, destination, keepIfPresent);
    for (const std::string& folder : foldersWrittenInto(archive.plan, tree, kept)) {
        error = writeProblem(folder.empty() ? destination : destination / folder);
        if (!error.empty()) return false;
    }
    return true;
}

bool makeDestination(const std::filesystem::path& destination, std::string& error) {
    std::error_code ec;
    std::filesystem::create_directories(destination, ec);
    if (ec) error = "Could not create " + destination.string() + ": " + ec.message();
    return !ec;
}

// Takes the lock of a file the installer replaces among others' (a preset, which an editor
// saves and changes the words of), so that neither undoes the other unsaid. While another
// program holds it, it waits as `wait` says: 0 once held, else the errno, and `stopped` saying
// what was left when `wait` gave up.
int holdLock(ovos::ChangeLock& lock, int folderFd, const std::string& name,
             const std::filesystem::path& file, const LockWait& wait, std::string& stopped) {
    constexpr std::chrono::milliseconds kWaitStep{100};
    bool waited = false;
    for (;;) {
        const std::error_code taken = lock.takeAt(folderFd, name, kWaitStep);
        if (taken != ovos::SharedFileProblem::Busy) {
            if (waited && wait.waiting) wait.waiting({}, {});
            return taken.value();
        }
        const std::string holder = ovos::lockHolderWords(file);
        if (wait.stop && wait.stop()) {
            stopped = "Stopped waiting for " + file.string() + ", which " + holder +
                      " holds: it and the presets after it were not installed";
            return ECANCELED;
        }
        if (wait.waiting) wait.waiting(file, holder);
        waited = true;
    }
}

// Writes the checked entries into the existing destination, skipping the kept files that
// exist; each under its lock where `lockWait` is given (a destination others write in). False
// with `error` set at the first failure.
bool writeArchive(const CheckedArchive& archive, const std::filesystem::path& destination,
                  const std::vector<std::filesystem::path>& keepIfPresent, std::string& error,
                  const LockWait* lockWait) {
    DestinationTree tree(destination);
    if (!tree.isOpen()) {
        error = "Could not create " + destination.string() + ": " + errnoText(tree.openError());
        return false;
    }
    const std::vector<std::string> kept = existingKeptNames(tree, destination, keepIfPresent);
    // A link met where a folder should be is named: the installer never writes through one.
    const auto reason = [&](int e) {
        return tree.linkMet().empty() ? errnoText(e) : linkProblem(destination / tree.linkMet());
    };

    for (const Planned& planned : archive.plan) {
        const ZipReader::Entry& entry = planned.entry;
        if (entry.directory) {
            if (const int e = tree.makeFolders(entry.name); e != 0) {
                error =
                    "Could not create " + (destination / entry.name).string() + ": " + reason(e);
                return false;
            }
            continue;
        }
        const std::string normal =
            std::filesystem::path(entry.name).lexically_normal().generic_string();
        if (std::find(kept.begin(), kept.end(), normal) != kept.end()) continue;
        std::string dataError, stopped;
        ovos::ChangeLock lock;
        const auto hold = [&](int folder, const std::string& name) {
            return holdLock(lock, folder, name, destination / entry.name, *lockWait, stopped);
        };
        const auto fill = [&](ovos::StagedFile& file) {
            std::uint64_t written = 0;
            return archive.reader.extract(
                planned.index,
                [&](const char* data, std::size_t size) {
                    written += size;
                    if (written > entry.size) {
                        dataError = "it holds more than the archive declares";
                        return false;
                    }
                    return file.write({data, size});
                },
                &dataError);
        };
        const int e = lockWait ? tree.replaceFile(entry.name, entry.executable, fill, hold)
                               : tree.replaceFile(entry.name, entry.executable, fill);
        if (e != 0) {
            error = !stopped.empty() ? stopped
                                     : "Could not unpack " + entry.name + " from " + archive.file +
                                           ": " + (dataError.empty() ? reason(e) : dataError);
            return false;
        }
    }
    return true;
}

// Unpacks a plug-in item's archive into its own folder of the staging folder; the staged item,
// or an empty path with `error` set. Its names must fit both there and where replaceItem copies
// them: in a holder named like mkdtemp's beside the target, as "new", for which the item's own
// name, never shorter, stands in here.
std::filesystem::path stageItem(const InstallItem& item, const std::filesystem::path& staging,
                                std::string& error) {
    const std::filesystem::path folder = staging / std::filesystem::path(item.archiveName).stem();
    const std::filesystem::path holder =
        item.target.parent_path() / (std::string(kSwapPrefix) + "XXXXXX");
    CheckedArchive archive;
    if (!readArchive(item.archivePath, item.maxUnpackedBytes,
                     tighter(nameLimitsAt(folder), nameLimitsAt(holder)), archive, error) ||
        !makeDestination(folder, error) || !writeArchive(archive, folder, {}, error, nullptr))
        return {};
    std::error_code ec;
    const std::filesystem::path path = folder / item.itemName;
    if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) {
        error = item.archiveName + " does not contain " + item.itemName;
        return {};
    }
    return path;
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
                   std::string& error, const std::vector<std::filesystem::path>& keepIfPresent,
                   std::uint64_t maxUnpackedBytes) {
    if (!makeDestination(destination, error)) return false;
    CheckedArchive checked;
    const LockWait waitAsLongAsHeld;
    return readArchive(archive, maxUnpackedBytes, nameLimitsAt(destination), checked, error) &&
           checkDestination(checked, destination, keepIfPresent, error) &&
           writeArchive(checked, destination, keepIfPresent, error, &waitAsLongAsHeld);
}

std::uint64_t declaredUnpackedBytes(std::span<const unsigned char> archive) {
    ZipReader reader;
    std::string error;
    if (!reader.open(archive, error)) return 0;
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < reader.entryCount(); ++i) {
        ZipReader::Entry entry;
        if (reader.entry(i, entry) && !entry.directory) total += entry.size;
    }
    return total;
}

void removeLeftovers(const std::vector<std::filesystem::path>& destinationFolders,
                     const std::filesystem::path& presetsFolder) {
    std::string error;
    const std::filesystem::path temporary = temporaryFolder(error);
    if (!temporary.empty()) removeLeftStagingFolders(temporary, kStagingPrefix);
    for (const std::filesystem::path& folder : destinationFolders)
        if (!folder.empty()) removeLeftStagingFolders(folder, kSwapPrefix);
    if (!presetsFolder.empty()) removeLeftTemporaryFiles(presetsFolder);
}

InstallResult runInstall(const std::vector<InstallItem>& items,
                         const std::function<void()>& onStarted, const LockWait& lockWait) {
    std::vector<const InstallItem*> plugins, presets;
    for (const InstallItem& item : items)
        (item.itemName.empty() ? presets : plugins).push_back(&item);

    // Every destination is checked first: the presets' archives are read, and a link in their
    // tree, a name too long there or a folder that cannot be written refuses the job before a
    // plug-in is installed or a preset written; so does a plug-in folder that cannot be.
    std::deque<CheckedArchive> presetArchives;
    for (const InstallItem* item : presets) {
        std::string error;
        CheckedArchive& archive = presetArchives.emplace_back();
        if (!readArchive(item->archivePath, item->maxUnpackedBytes, nameLimitsAt(item->target),
                         archive, error) ||
            !checkDestination(archive, item->target, item->keepIfPresent, error))
            return {2, error};
    }
    for (const InstallItem* item : plugins)
        if (std::string error = writeProblem(item->target.parent_path()); !error.empty())
            return {2, error};

    if (plugins.empty()) {
        if (onStarted) onStarted();
    } else {
        std::string error;
        const StagingFolder staging = makeStagingFolder(error);
        if (staging.path().empty()) return {2, "Could not create a staging folder: " + error};
        std::vector<std::filesystem::path> staged;
        for (const InstallItem* item : plugins) {
            const std::filesystem::path path = stageItem(*item, staging.path(), error);
            if (path.empty()) return {2, error};
            staged.push_back(path);
        }
        if (onStarted) onStarted();
        for (std::size_t i = 0; i < plugins.size(); ++i) {
            const std::filesystem::path& target = plugins[i]->target;
            if (const std::string e = replaceItem(staged[i], target); !e.empty())
                return {2, "Could not install to '" + target.string() + "': " + e};
        }
    }

    for (std::size_t i = 0; i < presets.size(); ++i) {
        std::string error;
        const InstallItem& item = *presets[i];
        if (!makeDestination(item.target, error) ||
            !writeArchive(presetArchives[i], item.target, item.keepIfPresent, error, &lockWait))
            return {2, error};
    }
    return {};
}

} // namespace ovinstaller
