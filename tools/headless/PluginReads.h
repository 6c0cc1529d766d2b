#pragma once

#include "platform/commandline/RunFiles.h"

namespace zvhost {

// The plug-in every program that loads one takes first on its command line.
inline constexpr ovcli::Option kPluginOption{.name = "PLUGIN.clap",
                                             .role = ovcli::Role::FileRead,
                                             .help = "the CLAP plug-in to load",
                                             .required = true};

// What a run uses of the plug-in: its sound alone, or its editor too.
enum class PluginUse { Sound, Editor };

// Adds to `files` what Zorvalinth reads without being told, each read by default: an input of the
// run that no output may be, whether it is there yet or not. Whenever it loads: its settings
// file and its default preset (the user's User/Default.ovpreset, or the machine-wide library's
// that it takes in its place). With its editor: the favourites file and the preset libraries the
// browser shows and changes (the user's presets folder and the machine-wide ones), as folders, so
// that no output lands in them.
void addPluginReads(ovcli::RunFiles& files, PluginUse use = PluginUse::Sound);

} // namespace zvhost
