// Preset files as a test lays them out: written whole, as the installer or another program would
// have put them there before the plug-in looks.
#pragma once

#include "presets/PresetFile.h"
#include "support/TempDir.h"

#include <filesystem>
#include <system_error>

namespace zvtest {

// Writes the preset file for `meta` and the sound of `rig`; false when its folder is missing.
inline bool writePreset(const std::filesystem::path& path, const ovclap::PresetMeta& meta,
                        const zorvalinth::ParameterRig& rig,
                        const zorvalinth::GestureSnapshot* gesture = nullptr) {
    std::error_code ec;
    if (!std::filesystem::is_directory(path.parent_path(), ec)) return false;
    writeFile(path, zorvalinth::presetFileText(meta, rig, gesture));
    return true;
}

} // namespace zvtest
