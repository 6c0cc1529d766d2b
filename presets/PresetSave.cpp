#include "presets/PresetSave.h"

#include "presets/PresetFile.h"

namespace zorvalinth {

std::error_code savePreset(const ovclap::PresetTree& tree, const std::filesystem::path& path,
                           const std::string& name, const ParameterRig& rig,
                           const GestureSnapshot* gesture, ovos::SharedChangeListener* listener) {
    if (const std::error_code problem = ovclap::entryNameProblem(name)) return problem;
    if (path.filename() != std::filesystem::path(name + kPresetExtension))
        return std::make_error_code(std::errc::invalid_argument);
    // A user's copy of a preset installed for every user keeps what was written about it.
    const std::filesystem::path listed = tree.listedPreset(path);
    const ovclap::PresetMeta hidden =
        listed.empty() || listed == path ? ovclap::PresetMeta() : ovclap::getPresetMeta(listed);
    return savePresetFile(path, name, rig, gesture, hidden, listener);
}

} // namespace zorvalinth
