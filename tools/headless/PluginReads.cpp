#include "tools/headless/PluginReads.h"

#include "presets/Globals.h"
#include "presets/PresetFile.h"

#include <filesystem>

namespace zvhost {

void addPluginReads(ovcli::RunFiles& files, PluginUse use) {
    namespace fs = std::filesystem;
    const auto add = [&](const char* label, const fs::path& place, ovcli::Role role) {
        if (!place.empty()) files.add(label, place.string(), role, {.byDefault = true});
    };
    const auto addFile = [&](const fs::path& file) {
        add("the plug-in", file, ovcli::Role::FileRead);
    };
    const std::string product = zorvalinth::kPresetProduct;
    addFile(ovclap::settingsFile(product));
    const fs::path presets = ovclap::presetsFolder(product);
    // The user's own, which the plug-in reads once it is there, and the one it reads now.
    const fs::path own = presets.empty() ? presets : presets / "User" / "Default.ovpreset";
    addFile(own);
    if (const fs::path now = zorvalinth::defaultPresetPath(); now != own) addFile(now);
    if (use != PluginUse::Editor) return;
    // The favourites before the folder that holds them, so that a refusal names the file.
    constexpr const char* kEditor = "the plug-in's editor";
    add(kEditor, ovclap::favoritesFile(product), ovcli::Role::FileRead);
    add(kEditor, presets, ovcli::Role::FolderRead);
    for (const fs::path& shared : ovclap::sharedPresetsFolders(product))
        add(kEditor, shared, ovcli::Role::FolderRead);
}

} // namespace zvhost
