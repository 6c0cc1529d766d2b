#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ovos {

// The user's home folder: HOME when it is an absolute path, else the password database's entry
// of the real user; empty when neither gives one.
[[nodiscard]] std::filesystem::path homeFolder();

// Base of the per-user data folders: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share (HOME, or the password database when HOME is unusable); empty when no home
// folder can be found.
[[nodiscard]] std::filesystem::path userDataHome();

// The maker's data folder of a product: <userDataHome>/Ostrova/<product>; empty without a base.
[[nodiscard]] std::filesystem::path productDataFolder(const std::string& product);

// The machine-wide data folder an installer run as root fills for every user; a folder of the
// default $XDG_DATA_DIRS.
inline constexpr char kMachineDataHome[] = "/usr/local/share";

// The machine-wide data folders read beside the user's own, most important first: the absolute
// entries of $XDG_DATA_DIRS (when it has one), else /usr/local/share and /usr/share; without
// repeats and without userDataHome itself. Nothing in them is ever written by the plug-in.
[[nodiscard]] std::vector<std::filesystem::path> sharedDataFolders();

// <each of sharedDataFolders>/Ostrova/<product>, in the same order.
[[nodiscard]] std::vector<std::filesystem::path>
sharedProductDataFolders(const std::string& product);

} // namespace ovos
