#pragma once

#include "core/GestureSnapshot.h"
#include "presets/PresetMeta.h"
#include "presets/Product.h"

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace zorvalinth {

class ParameterRig;
struct ParameterState;

// The ".ovpreset" file: one sound as a small XML text, written by string building and read by
// a plain marker search (not an XML parser), so only files laid out the way the writer writes
// them are understood. Numbers are locale-proof. Main thread only; callers bracket a load with
// the rig's load hooks (onBeforeLoad, then finishLoad) so the audio thread is faded out.
//
// The gesture recorder's part travels as a GestureSnapshot: pass the recorder's snapshot() to
// the writers, and hand what the reader filled to GestureLoop::restore. A null snapshot leaves
// the gesture part out of writing, and reading neither reads nor resets it.

// Why a preset file was not read, beside the system's own reasons (a missing file is
// std::errc::no_such_file_or_directory, one the user may not read permission_denied). Each
// message is a sentence's start for the user: "Not a Zorvalinth preset".
enum class PresetFileProblem {
    NotAPreset = 1, // its text lacks "<UnitSettings" or "<Parameters": damaged, empty, another's
    TooLarge,       // over 16 MiB, which no preset is
    Folder,         // a folder has the name
    NotRegular,     // a FIFO, a device or a socket, which a reader could wait on for ever
};
[[nodiscard]] std::error_code make_error_code(PresetFileProblem problem);

// Why no preset file is at `path` (any more): the system's reason, as no such file, or a folder
// or something else in its place. Empty when a regular file is there.
[[nodiscard]] std::error_code presetFileGone(const std::filesystem::path& path);

// The text of a preset file, as every reader of presets takes it: the reason, with `text` left
// empty, when the file cannot be read or its text is no preset. Loading and rewriting a preset's
// metadata word a file they cannot use alike.
[[nodiscard]] std::error_code readPresetText(const std::filesystem::path& path, std::string& text);

// Reads a preset file into the rig. The reason, with nothing changed, when the file cannot be
// read or is no preset. Otherwise every non-global parameter, the effect order, the routings and
// the custom names start from their reset values and take what the file holds; unusable pieces
// are skipped one by one. `gesture`, when given, receives the file's loop (2 measures, empty
// lanes and no targets when the file has none).
[[nodiscard]] std::error_code applyPresetFile(ParameterRig& rig, const std::filesystem::path& path,
                                              GestureSnapshot* gesture);
// The same for preset text already in memory; false, with nothing changed, for a text that is
// no preset.
bool applyPresetText(ParameterRig& rig, std::string_view text, GestureSnapshot* gesture);

// The sound as preset body lines, from the Effects line to the end of Parameters. The same rig
// always gives the same bytes: the editor compares bodies to mark a patch as modified.
[[nodiscard]] std::string writePresetBody(const ParameterRig& rig, const GestureSnapshot* gesture);

// Whether two bodies from writePresetBody describe the same patch: their bytes are equal, except
// that a module mask one of them leaves unset (which files store as 4294967295) matches any
// mask: a sound that does not say which modules are open is not changed by opening some.
[[nodiscard]] bool presetBodiesMatch(std::string_view a, std::string_view b);

// The complete file text: declaration, root start tag with name and author, notes, tags, body.
[[nodiscard]] std::string presetFileText(const ovclap::PresetMeta& meta, const ParameterRig& rig,
                                         const GestureSnapshot* gesture);
// Save: the sound of `rig` (with `gesture`) under `name`, put into the preset file at `path` as
// it is then, under its lock (a SharedFile of presetSaveKind): the words and tags a preset there
// holds stay, also those another editor wrote since; a file not there yet takes `words` (those
// of a machine-wide preset it hides, say). A file of the user's that is no preset is replaced
// (the user was asked). Empty once on the disk; SharedFileProblem::Waiting while another program
// holds the file (`listener` hears later); else the system's reason, nothing written: a missing
// folder is not made.
[[nodiscard]] std::error_code savePresetFile(const std::filesystem::path& path,
                                             const std::string& name, const ParameterRig& rig,
                                             const GestureSnapshot* gesture,
                                             const ovclap::PresetMeta& words = {},
                                             ovos::SharedChangeListener* listener = nullptr);

// True when the text holds both "<UnitSettings" and "<Parameters"; then `name`, when given,
// receives the unescaped first PresetName value (empty when there is none).
[[nodiscard]] bool isValidPreset(std::string_view text, std::string* name = nullptr);
// The same as a reason, for the browser's paste: PresetFileProblem::NotAPreset, or empty.
[[nodiscard]] std::error_code presetTextProblem(std::string_view text, std::string* name);

// Stores the clamped value without raising the change counter or queueing a host event: whole
// loads raise every counter afterwards. NaN is not stored.
void setEntryValue(ParameterState& state, double value) noexcept;

// The preset plug-in init loads: <presets folder>/User/Default.ovpreset, or, when the user has
// none, the first machine-wide library's that exists; the user's path when neither exists, and
// empty without a presets folder.
[[nodiscard]] std::filesystem::path defaultPresetPath();

} // namespace zorvalinth

template <> struct std::is_error_code_enum<zorvalinth::PresetFileProblem> : std::true_type {};
