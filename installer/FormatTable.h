#pragma once

#include "installer/InstallScope.h"

#include <filesystem>
#include <string>
#include <vector>

namespace ovinstaller {

// One installable format of the product.
struct FormatSpec {
    std::string name;        // display name, also the label of its row
    std::string archiveName; // its ZIP archive in the payload folder
    std::string extension;   // of the installed item, with its dot; may be empty
    std::string settingsKey; // its destination's key in the settings file; empty when not chosen
    std::filesystem::path defaultDestination; // used when the settings file holds none
    // Installed as a folder tree of loose files straight into the destination (the presets)
    // rather than as one item named product name + extension. Kept apart from the extension
    // because the Linux standalone program is an item without one.
    bool looseContent = false;
};

// The probed state of one format at one destination.
struct FormatStatus {
    bool present = false;
    std::string installedVersion; // empty when none was found
    bool needsUpdate = false;     // installedVersion is known and older than the installer's
};

// The five formats in screen order (VST3, CLAP, AAX, Standalone, Presets) with the default
// folders of the scope the installer runs in; built from the environment on every call.
[[nodiscard]] std::vector<FormatSpec> defaultFormats();
[[nodiscard]] std::vector<FormatSpec>
defaultFormats(InstallScope scope, const std::filesystem::path& machineRoot = kMachineRoot);

// A format is offered when its archive is a regular file in the payload folder.
[[nodiscard]] bool isOffered(const FormatSpec& format, const std::filesystem::path& payloadFolder);

// The name of the item a format installs (product name + extension); empty for loose content.
[[nodiscard]] std::string installedItemName(const FormatSpec& format);

// Whether the product is installed at `itemPath` (destination / item name, or the destination
// itself for loose content) and which version; `installerVersion` is the one this installer
// carries. Never throws; file-system failures read as absent or as an unknown version.
[[nodiscard]] FormatStatus probeFormat(const FormatSpec& format,
                                       const std::filesystem::path& itemPath,
                                       const std::string& installerVersion);

// The version of an installed library file or bundle folder; empty when none is found.
[[nodiscard]] std::string installedVersion(const std::filesystem::path& item);

// The library inside a bundle folder, when it is a regular file there; else empty.
[[nodiscard]] std::filesystem::path bundleLibrary(const std::filesystem::path& bundle);

// The version after the first "com.ostrova.version=" in a regular file: 1 to 64 letters,
// digits, '+', '-' or '.', ended by a NUL byte. Empty when absent or malformed. Reads with pread,
// never through a mapping, so a file truncated meanwhile only ends the scan early.
[[nodiscard]] std::string readVersionMarker(const std::filesystem::path& file);

// -1 when a is older than b, 0 when equal, 1 when newer, comparing the decimal values of the
// dot-separated components (non-digits skipped, a missing component counts as 0, numbers too
// long for 64 bits saturate).
[[nodiscard]] int compareVersions(const std::string& a, const std::string& b);

} // namespace ovinstaller
