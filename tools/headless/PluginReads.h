#pragma once

#include "platform/commandline/RunFiles.h"

namespace zvhost {

// The plug-in every program that loads one takes first on its command line.
inline constexpr ovcli::Option kPluginOption{.name = "PLUGIN.clap",
                                             .role = ovcli::Role::FileRead,
                                             .help = "the CLAP plug-in to load",
                                             .required = true};

// Adds to `files` what Zorvalinth reads whenever it loads, whatever the run asks of it: its
// settings file and its default preset (the user's User/Default.ovpreset, or the machine-wide
// library's that it takes in its place), each read by default: an input of every run that loads
// the plug-in, which no output may be, whether it is there yet or not.
void addPluginReads(ovcli::RunFiles& files);

} // namespace zvhost
