#pragma once

#include <filesystem>
#include <functional>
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
};

// code 0 with an empty message, or 2 with a UTF-8 message for the user.
struct InstallResult {
    int code = 0;
    std::string message;
};

// Carries out one install job on the calling thread. Plug-in archives are all unpacked into a
// private staging folder and checked before any destination is touched; each item then replaces
// its target through a temporary sibling and a rename, so a failure leaves the old item whole.
// The presets are unpacked straight into their folder, skipping kept files that exist.
// `onStarted` (may be empty) is called once, just before the first destination changes.
[[nodiscard]] InstallResult runInstall(const std::vector<InstallItem>& items,
                                       const std::function<void()>& onStarted);

// Unpacks the ZIP archive at `archive` into `destination` (created when missing). Skips macOS
// metadata, symbolic-link entries and the entries named in `keepIfPresent` (relative to the
// destination) that already exist; refuses unsafe names; writes only below the destination
// (see DestinationTree). False with `error` set at the first failure; entries unpacked before
// it stay.
[[nodiscard]] bool unpackArchive(const std::filesystem::path& archive,
                                 const std::filesystem::path& destination, std::string& error,
                                 const std::vector<std::filesystem::path>& keepIfPresent = {});

// macOS metadata: a top-level "__MACOSX" tree, ".DS_Store" and "._" files.
[[nodiscard]] bool isJunkEntry(const std::string& name);

// False for a name that must not be unpacked: empty, absolute, with a ':' or a ".." component
// ('/' and '\' both separate).
[[nodiscard]] bool isSafeEntryName(const std::string& name);

} // namespace ovinstaller
