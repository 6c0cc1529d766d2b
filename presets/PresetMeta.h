#pragma once

#include "platform/os/SharedFile.h"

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

// Why an edit of a preset's metadata kept some of the file's words, or none went in, beside the
// reasons a preset file cannot be used, which the loader's words say.
enum class MetaEditProblem {
    ChangedElsewhere = 1, // a piece the edit changes was changed in the file since it was read
    Gone,                 // no file at the preset's path: another program renamed or deleted it
};
[[nodiscard]] std::error_code make_error_code(MetaEditProblem problem);
// What SharedFile::apply said of a change of a preset's words, in an edit's terms: Overtaken is
// ChangedElsewhere, a missing file Gone; every other result as it is.
[[nodiscard]] std::error_code metaEditResult(const std::error_code& applied);

// How a preset file holds its words: "name", "author" and "notes" (empty where missing) and
// "tag:" with a tag ("1" while the file holds it), for the kinds of changes made to presets.
extern const ovos::SharedFileFormat presetWordsFormat;
// A preset's words and tags as its detail column and the browser change them. Words typed are
// the user's work: where another changed them since they were shown, the file keeps those and
// the later editor is told. Tags are a set, as stars are.
extern const ovos::SharedFileKind presetFileKind;

// A preset file as Save writes it: the whole sound under its key "sound", which keeps the words
// and tags of a preset already there. The latest Save stands.
extern const ovos::SharedFileKind presetSaveKind;

// The user's changes of `read` into `edited`: each word changed, standing only while the file
// holds what was read, and each tag added or removed.
[[nodiscard]] std::vector<ovos::KeyChange> presetMetaChanges(const PresetMeta& read,
                                                             const PresetMeta& edited);

// Puts into the file as it is now the pieces that `edited` changes from `read` (presetMetaChanges),
// under the file's lock (a SharedFile), so that two editors of one preset never write over each
// other; every other byte stays. The reason when nothing was written (the file cannot be read or
// is no preset, in the loader's words, or could not be replaced), SharedFileProblem::Waiting
// while another program holds the file (`listener` hears later, metaEditResult turning what it
// hears into these terms), else MetaEditProblem::ChangedElsewhere when a word kept the file's,
// MetaEditProblem::Gone when the file is not there (any more), else empty.
[[nodiscard]] std::error_code writePresetMeta(const std::filesystem::path& path,
                                              const PresetMeta& read, const PresetMeta& edited,
                                              ovos::SharedChangeListener* listener = nullptr);

// The Tags element as files lay it out at two spaces: "<Tags/>" without tags, else the group
// with one Tag line per tag at four spaces. No leading indentation, no final line feed.
[[nodiscard]] std::string presetTagsBlock(const std::vector<std::string>& tags);

} // namespace ovclap

template <> struct std::is_error_code_enum<ovclap::MetaEditProblem> : std::true_type {};
