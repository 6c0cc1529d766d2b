#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <vector>

namespace ovinstaller {

// One format to install.
struct InstallItem {
    std::string archiveName;           // "clap.zip"
    std::filesystem::path archivePath; // payload folder / archiveName
    // With an itemName: the path the item gets (destination / itemName); without: the folder the
    // archive is unpacked into.
    std::filesystem::path target;
    std::string itemName; // the one top-level item of a plug-in archive; empty for presets
    // Files below target that the user owns: when present they are not overwritten.
    std::vector<std::filesystem::path> keepIfPresent;
    // The most the archive may unpack to: what the installer's own copy of it declares, so that
    // an archive put in its place cannot unpack to more; 0 for the general ceiling alone.
    std::uint64_t maxUnpackedBytes = 0;
};

// code 0 with an empty message, or 2 with a UTF-8 message for the user.
struct InstallResult {
    int code = 0;
    std::string message;
};

// How an install waits for the lock of a preset it replaces while another program holds it (an
// editor saving the preset or changing its words): `waiting` hears, about every tenth of a
// second, the preset and who holds it ("process 4242 (zv-host)"), and an empty path once the
// wait is over; once `stop` says so, the install gives up there. Both are called on the
// installing thread and may be empty.
struct LockWait {
    std::function<void(const std::filesystem::path& file, const std::string& holder)> waiting;
    std::function<bool()> stop;
};

// Carries out one install job on the calling thread. Plug-in archives are all unpacked into a
// private staging folder and checked before any destination is touched; each item then replaces
// its target through a staging folder beside it and a rename, so a failure leaves the old item
// whole and a killed run leaves no loadable copy behind.
// The presets are unpacked straight into their folder, skipping kept files that exist; each is
// replaced under its lock, which every writer of a preset takes, waiting as `lockWait` says. Before
// anything is installed, every archive's names are checked against where they go, the folders
// the presets need are checked for links, and every destination folder is probed: each must
// take new files, or, when missing, the nearest folder above it must let it be made.
// `onStarted` (may be empty) is called once, just before the first destination changes.
[[nodiscard]] InstallResult runInstall(const std::vector<InstallItem>& items,
                                       const std::function<void()>& onStarted,
                                       const LockWait& lockWait = {});

// Unpacks the ZIP archive at `archive` into `destination` (created when missing). Skips macOS
// metadata, symbolic-link entries and the entries named in `keepIfPresent` (relative to the
// destination) that already exist; writes only below the destination and never through a link
// planted there (see DestinationTree); each file is replaced under its lock, as runInstall
// replaces a preset, waiting for as long as another holds it. Refused before anything is
// written: a file of no bytes, unsafe names, names longer than the destination's file system or
// PATH_MAX allow, two entries for one place, archives whose entries declare more than
// `maxUnpackedBytes` (when not 0) or than 1 GB, and a destination where a folder the entries
// need is a symbolic link or a file, or where a folder they go into cannot be written; no entry
// may unpack to more than it declares. False with `error` set at the first failure, carrying the
// system's or the archive's reason; entries unpacked before it stay.
[[nodiscard]] bool unpackArchive(const std::filesystem::path& archive,
                                 const std::filesystem::path& destination, std::string& error,
                                 const std::vector<std::filesystem::path>& keepIfPresent = {},
                                 std::uint64_t maxUnpackedBytes = 0);

// What the entries of an archive held in memory declare they unpack to, together; 0 when the
// bytes are no readable archive.
[[nodiscard]] std::uint64_t declaredUnpackedBytes(std::span<const unsigned char> archive);

// macOS metadata: a top-level "__MACOSX" tree, ".DS_Store" and "._" files.
[[nodiscard]] bool isJunkEntry(const std::string& name);

// False for a name that must not be unpacked: empty, absolute, with a ':' or a ".." component
// ('/' and '\' both separate).
[[nodiscard]] bool isSafeEntryName(const std::string& name);

// Removes what killed runs left behind: their staging folders in the temporary folder, the swap
// folders beside the items in `destinationFolders` and the temporary files anywhere in the
// preset tree `presetsFolder` (only held temporaries, owned by this user, that no running
// installer or other writer holds). Called when the installer starts.
void removeLeftovers(const std::vector<std::filesystem::path>& destinationFolders,
                     const std::filesystem::path& presetsFolder);

} // namespace ovinstaller
