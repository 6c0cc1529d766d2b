#pragma once

#include <filesystem>

namespace ovinstaller {

// For whom the installer installs: the user running it (the default), or the whole machine when
// it runs as root. Running as root it never reads HOME or the XDG variables, which sudo may have
// carried over from the user who started it, so it never writes into that user's home.
enum class InstallScope { User, System };

// System when the effective user is root, else User.
[[nodiscard]] InstallScope currentScope();

// Base of the data folders for a scope: the user's $XDG_DATA_HOME (or ~/.local/share); for the
// system scope root's own ~/.local/share from the password database. Empty without a home.
[[nodiscard]] std::filesystem::path scopeDataHome(InstallScope scope);

// The plug-in's preset library for a scope: <data home>/Ostrova/<product>/Presets, the folder the
// plug-in itself reads; empty without a data home.
[[nodiscard]] std::filesystem::path presetLibraryFolder(InstallScope scope);

} // namespace ovinstaller
