#pragma once

#include <filesystem>
#include <string>

namespace ovos {

// Base of the per-user data folders: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share (HOME, or the password database when HOME is unusable); empty when no home
// folder can be found.
[[nodiscard]] std::filesystem::path userDataHome();

// The maker's data folder of a product: <userDataHome>/Ostrova/<product>; empty without a base.
[[nodiscard]] std::filesystem::path productDataFolder(const std::string& product);

} // namespace ovos
