#pragma once

#include <filesystem>

namespace ovinstaller {

// For whom the installer installs: the user running it (the default), or the whole machine when
// it runs as root. Running as root it never reads HOME or the XDG variables, which sudo may have
// carried over from the user who started it, so it never writes into that user's home.
enum class InstallScope { User, System };

// System when the effective user is root, else User.
[[nodiscard]] InstallScope currentScope();

// The machine-wide folders of the system scope lie below `machineRoot`: "/" when installing,
// a scratch tree in tests.
inline constexpr char kMachineRoot[] = "/";

// A machine-wide folder (an absolute path such as "/usr/lib/clap") below `machineRoot`.
[[nodiscard]] std::filesystem::path machineFolder(const std::filesystem::path& machineRoot,
                                                  const char* absolute);

// Base of the data folders for a scope: the user's $XDG_DATA_HOME (or ~/.local/share); for the
// system scope the machine-wide data folder that the plug-in reads beside every user's own
// (/usr/local/share). Empty without a home.
[[nodiscard]] std::filesystem::path
scopeDataHome(InstallScope scope, const std::filesystem::path& machineRoot = kMachineRoot);

// The plug-in's preset library for a scope: <data home>/Ostrova/<product>/Presets, a folder the
// plug-in reads; empty without a data home.
[[nodiscard]] std::filesystem::path
presetLibraryFolder(InstallScope scope, const std::filesystem::path& machineRoot = kMachineRoot);

} // namespace ovinstaller
