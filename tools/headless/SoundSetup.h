#pragma once

#include "platform/commandline/CommandLine.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace zvhost {

// Puts a sound into a created plug-in the ways a host can, before rendering. Each returns false
// with `error` set when it could not. Main thread, while the plug-in is not active.

// A state file as saveState gives it (a saved project's plug-in state), through the state
// extension.
bool loadStateFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                   const std::string& path, std::string& error);
// A state as the plug-in saves it (or as its state chunk is written), through the state extension.
bool loadState(const clap_plugin_t* plugin, const PluginExtensions& ext,
               const std::vector<uint8_t>& bytes, std::string& error);
// The plug-in's state as it saves it, through the state extension, into `bytes`.
bool saveState(const clap_plugin_t* plugin, const PluginExtensions& ext,
               std::vector<uint8_t>& bytes, std::string& error);
// A preset file, through the preset-load extension; `error` takes the plug-in's own message.
bool loadPresetFile(const clap_plugin_t* plugin, const PluginExtensions& ext, HeadlessHost& host,
                    const std::string& path, std::string& error);
// A parameter's value as the plug-in shows it ("100 %"), or the number where it gives no text.
[[nodiscard]] std::string valueText(const clap_plugin_t* plugin, const clap_plugin_params_t* params,
                                    clap_id id, double value);
// The values of --param in `line` into `values`, each "ID=TEXT": the id in decimal digits
// within clap_id's range, and the display text after the first '='. Any other, or an id given
// twice, is refused as a mistake of the command line.
[[nodiscard]] std::optional<ovcli::Stop>
parameterValues(const ovcli::CommandLine& line,
                std::vector<std::pair<clap_id, std::string>>& values);
// Parameters by id from their display text ("440 Hz", "On", "50") through the plug-in's own text
// parsing, sent in one parameter flush as a host does while the plug-in is inactive. Nothing is
// sent when an id names no parameter ("no parameter 99999") or a text is refused, which is said
// with the parameter's range unless it takes names: "parameter 1000 does not take "150" (0 % to
// 100 %)".
bool setParameterTexts(const clap_plugin_t* plugin, const PluginExtensions& ext,
                       const std::vector<std::pair<clap_id, std::string>>& values,
                       std::string& error);
// What a plug-in that brings typed text into a parameter's range made of `text` where it took it
// as an end of the range for a number beyond it: "parameter 1000 takes "150" as 100 %, the end
// of its range (0 % to 100 %)"; empty where the value is what was typed.
[[nodiscard]] std::string rangeEndNote(const clap_plugin_t* plugin,
                                       const clap_plugin_params_t* params, clap_id id,
                                       const std::string& text);
// Retunes Zorvalinth from an AnaMark tuning file. The tuning travels inside the plug-in's state,
// as in a saved project: the state is saved, given the tuning and loaded back.
bool applyTuningFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                     const std::string& path, std::string& error);

} // namespace zvhost
