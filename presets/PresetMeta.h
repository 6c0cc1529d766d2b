#pragma once

#include <string>
#include <vector>

namespace ovclap {

// The metadata a preset file carries besides its sound. A missing piece reads as empty.
struct PresetMeta {
    std::string name;              // PresetName attribute
    std::string author;            // Author attribute
    std::string notes;             // Notes element text; may hold line feeds
    std::vector<std::string> tags; // every Tag element in file order, empty ones and repeats kept
};

// The Tags element as files lay it out at two spaces: "<Tags/>" without tags, else the group
// with one Tag line per tag at four spaces. No leading indentation, no final line feed.
[[nodiscard]] std::string presetTagsBlock(const std::vector<std::string>& tags);

} // namespace ovclap
