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

// Why an edit of a preset's metadata kept some of the file's words, beside the reasons a preset
// file cannot be used, which the loader's words say.
enum class MetaEditProblem {
    ChangedElsewhere = 1, // a piece the edit changes was changed in the file since it was read
};
[[nodiscard]] std::error_code make_error_code(MetaEditProblem problem);

// Writes onto the file as it is now the pieces that `edited` changes from `read` (a name only
// when not empty; a missing piece is inserted), under the file's lock (a SharedFile), so that
// two editors of one preset never write over each other. A word (name, author, notes) is written
// only where the file still holds what was read: one changed in the file since keeps the file's
// words. Tags are a set: each tag the edit adds or removes is added to or removed from the tags
// the file holds now, so tags two editors add both stay (a tag both add is held once, one both
// remove is gone). Every other byte stays; the new text replaces the file through a temporary
// file, and only when it differs. The reason when nothing was written (the file cannot be read
// or is no preset, in the loader's words, or could not be replaced), else
// MetaEditProblem::ChangedElsewhere when a word kept the file's, else empty.
[[nodiscard]] std::error_code writePresetMeta(const std::filesystem::path& path,
                                              const PresetMeta& read, const PresetMeta& edited);

// The Tags element as files lay it out at two spaces: "<Tags/>" without tags, else the group
// with one Tag line per tag at four spaces. No leading indentation, no final line feed.
[[nodiscard]] std::string presetTagsBlock(const std::vector<std::string>& tags);

} // namespace ovclap

template <> struct std::is_error_code_enum<ovclap::MetaEditProblem> : std::true_type {};
