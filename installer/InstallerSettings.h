#pragma once

#include "installer/InstallScope.h"
#include "platform/os/SharedFile.h"

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace ovinstaller {

// The destinations file shared by the maker's installers: one XML element whose attributes are
// the destination of each format, in file order. Keys the installer does not know are carried
// through unchanged.
struct InstallerSettings {
    std::filesystem::path filePath; // empty until readSettings sets it
    std::string rootName = "Packwright_Settings";
    std::vector<std::pair<std::string, std::string>> pairs; // values unescaped

    // The value of the first pair with exactly this key, or "".
    [[nodiscard]] std::string get(const std::string& key) const;
    // Replaces the first pair with this key, or appends one.
    void set(const std::string& key, const std::string& value);
};

// <data home of the scope>/Ostrova/PackwrightSettings.txt (for the system scope in the
// machine-wide data folder); empty without a home folder.
[[nodiscard]] std::filesystem::path settingsFilePath();
[[nodiscard]] std::filesystem::path
settingsFilePath(InstallScope scope, const std::filesystem::path& machineRoot = kMachineRoot);

// Sets the path, clears the pairs and reads the file's element; true when one was found. A
// malformed attribute ends the reading and keeps the pairs before it. `unreadable`, when given,
// receives why a file that is there could not be read (a folder, a FIFO, no permission), or
// nothing.
bool readSettings(InstallerSettings& settings, const std::filesystem::path& path,
                  std::error_code* unreadable = nullptr);

// Puts the user's changes (a destination picked; at start, the keys the file lacks) into the
// file at `settings.filePath` as it is now, under its lock (a SharedFile): other installers share
// it, and what they stored meanwhile stays. `settings` then holds the file where it can be read.
// What SharedFile::apply says became of the changes: empty once in the file, Waiting while
// another program holds the file (`listener` hears later; Busy for changes that do not wait),
// Overtaken where another installer stored a key since, else why not (a file that cannot be read
// is never written over).
[[nodiscard]] std::error_code changeSettings(InstallerSettings& settings,
                                             std::vector<ovos::KeyChange> changes,
                                             ovos::SharedChangeListener* listener = nullptr,
                                             ovos::Waits waits = ovos::Waits::Yes);

// The user's pick of `folder` for `key`, standing while the file holds for the key what it held
// when they picked (as this installer knows it: its own pick that waits counts): another
// installer's pick stored meanwhile is the later one.
[[nodiscard]] ovos::KeyChange destinationPicked(const InstallerSettings& settings,
                                                const std::string& key,
                                                const std::filesystem::path& folder);

// The one kind of the installer's shared files.
extern const ovos::SharedFileKind installerSettingsKind;

// The destination a stored value names, when it is absolute, lexically normal and free of "..";
// else `fallback`. The file is editable by hand and shared with other programs.
[[nodiscard]] std::filesystem::path destinationFromSetting(const std::string& value,
                                                           const std::filesystem::path& fallback);

[[nodiscard]] std::string xmlEscape(const std::string& text);
[[nodiscard]] std::string xmlUnescape(const std::string& text);

} // namespace ovinstaller
