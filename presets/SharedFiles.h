#pragma once

#include "platform/os/SharedFile.h"

namespace ovclap {

// The files of the preset layer that every instance of the plug-in shares, each written only
// through a SharedFile of its kind by its one store.
extern const ovos::SharedFileKind settingsFileKind;   // "<product>_globals.txt": Globals
extern const ovos::SharedFileKind favouritesFileKind; // "favorites.txt": PresetTree
extern const ovos::SharedFileKind presetFileKind;     // a preset's words and tags: writePresetMeta

} // namespace ovclap
