// A small library of sample presets with tags, authors, notes, a banner and a favourite, so
// that the browser has something to show.
#pragma once

#include <filesystem>
#include <string>

namespace browsertool {

// Writes the sample library into `presetsFolder`, which must not exist or be empty, whole or not
// at all (StagedFolder). Returns an error text, empty on success.
[[nodiscard]] std::string makeSampleLibrary(const std::filesystem::path& presetsFolder);

} // namespace browsertool
