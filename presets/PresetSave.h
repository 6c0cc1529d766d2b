// Save Preset, one act for the editor and zv-browser alike.
#pragma once

#include "core/GestureSnapshot.h"
#include "platform/os/SharedFile.h"
#include "presets/PresetTree.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace zorvalinth {

class ParameterRig;

// Saves the sound of `rig` (with `gesture`) as the preset `name` at `path` (savePresetFile): the
// name must be one the library accepts and `path` its file in the folder asked for. The words and
// tags of the preset there stay; a new file in the user's folder takes those of the machine-wide
// preset it hides. Empty once on the disk; SharedFileProblem::Waiting while another program holds
// the file (`listener` hears later); else why not.
[[nodiscard]] std::error_code savePreset(const ovclap::PresetTree& tree,
                                         const std::filesystem::path& path, const std::string& name,
                                         const ParameterRig& rig, const GestureSnapshot* gesture,
                                         ovos::SharedChangeListener* listener = nullptr);

} // namespace zorvalinth
