#include "tools/headless/PluginReads.h"

#include "presets/Globals.h"
#include "presets/PresetFile.h"

#include <filesystem>

namespace zvhost {

void addPluginReads(ovcli::RunFiles& files) {
    namespace fs = std::filesystem;
    const auto add = [&](const fs::path& file) {
        if (!file.empty())
            files.add("the plug-in", file.string(), ovcli::Role::FileRead, {.byDefault = true});
    };
    const std::string product = zorvalinth::kPresetProduct;
    add(ovclap::settingsFile(product));
    const fs::path presets = ovclap::presetsFolder(product);
    // The user's own, which the plug-in reads once it is there, and the one it reads now.
    const fs::path own = presets.empty() ? presets : presets / "User" / "Default.ovpreset";
    add(own);
    if (const fs::path now = zorvalinth::defaultPresetPath(); now != own) add(now);
}

} // namespace zvhost
