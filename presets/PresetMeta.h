#pragma once

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ovclap {

// The metadata a preset file carries besides its sound. A missing piece reads as empty.
struct PresetMeta {
    std::string name;              // PresetName attribute
    std::string author;            // Author attribute
    std::string notes;             // Notes element text; may hold line feeds
    std::vector<std::string> tags; // every Tag element in file order, empty ones and repeats kept
};

// Reads the metadata of a file without checking that it is a preset; a file that cannot be read
// (or is over 16 MiB) gives an all-empty record.
[[nodiscard]] PresetMeta getPresetMeta(const std::filesystem::path& path);

// Replaces the four pieces in the file and inserts the missing ones (an empty name keeps the
// old one), leaving every other byte as it was. The new text replaces the file through a
// temporary file, and only when it differs. The reason when the file is empty, unreadable or
// could not be replaced; it then keeps its old text.
[[nodiscard]] std::error_code writePresetMeta(const std::filesystem::path& path,
                                              const PresetMeta& meta);

// The Tags element as files lay it out at two spaces: "<Tags/>" without tags, else the group
// with one Tag line per tag at four spaces. No leading indentation, no final line feed.
[[nodiscard]] std::string presetTagsBlock(const std::vector<std::string>& tags);

} // namespace ovclap
