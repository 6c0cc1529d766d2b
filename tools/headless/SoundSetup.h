#pragma once

#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace zvhost {

// Puts a sound into a created plug-in the ways a host can, before rendering. Each returns false
// with `error` set when it could not. Main thread, while the plug-in is not active.

// A state file written by saveStateFile (a saved project's plug-in state), through the state
// extension.
bool loadStateFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                   const std::string& path, std::string& error);
// A state as the plug-in saves it (or as its state chunk is written), through the state extension.
bool loadState(const clap_plugin_t* plugin, const PluginExtensions& ext,
               const std::vector<uint8_t>& bytes, std::string& error);
// The plug-in's state, written to `path` whole or not at all, into a folder that exists.
bool saveStateFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                   const std::string& path, std::string& error);
// The plug-in's state, written to the descriptor `fd` (standard output).
bool saveStateTo(int fd, const clap_plugin_t* plugin, const PluginExtensions& ext,
                 std::string& error);
// A preset file, through the preset-load extension; `error` takes the plug-in's own message.
bool loadPresetFile(const clap_plugin_t* plugin, const PluginExtensions& ext, HeadlessHost& host,
                    const std::string& path, std::string& error);
// Parameters by id from their display text ("440 Hz", "On", "50") through the plug-in's own text
// parsing, sent in one parameter flush as a host does while the plug-in is inactive. Nothing is
// sent when an id names no parameter ("no parameter 99999") or a text is refused.
bool setParameterTexts(const clap_plugin_t* plugin, const PluginExtensions& ext,
                       const std::vector<std::pair<clap_id, std::string>>& values,
                       std::string& error);
// Retunes Zorvalinth from an AnaMark tuning file. The tuning travels inside the plug-in's state,
// as in a saved project: the state is saved, given the tuning and loaded back.
bool applyTuningFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                     const std::string& path, std::string& error);

} // namespace zvhost
