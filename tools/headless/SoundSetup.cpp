#include "tools/headless/SoundSetup.h"

#include "core/ParameterRig.h"
#include "core/TuningFileLoader.h"
#include "platform/clap/ByteStreams.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "platform/clap/preset_discovery.h"
#include "platform/os/BoundedRead.h"
#include "tools/headless/FileProblem.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

namespace zvhost {
namespace {

// A plug-in state is a few hundred kilobytes at most; anything far larger is not one.
constexpr std::size_t kMaxStateBytes = 16u << 20;

bool needState(const PluginExtensions& ext, std::string& error) {
    if (!ext.state) error = "the plug-in does not save or load its state";
    return ext.state != nullptr;
}

// False with `error` naming `path` and saying why it cannot be read as a file.
bool readable(const std::string& path, std::string& error) {
    const std::string problem = fileProblem(std::filesystem::u8path(path));
    if (!problem.empty()) error = path + ": " + problem;
    return problem.empty();
}

// The parameter `id`'s info; false when the plug-in has none of that id.
bool parameterInfo(const clap_plugin_t* plugin, const clap_plugin_params_t* params, clap_id id,
                   clap_param_info_t& info) {
    const uint32_t count = params->count(plugin);
    for (uint32_t i = 0; i < count; ++i)
        if (params->get_info(plugin, i, &info) && info.id == id) return true;
    return false;
}

} // namespace

bool loadState(const clap_plugin_t* plugin, const PluginExtensions& ext,
               const std::vector<uint8_t>& bytes, std::string& error) {
    if (!needState(ext, error)) return false;
    const clap::helpers::ByteSource source(bytes);
    if (!ext.state->load(plugin, source.stream())) {
        error = "the plug-in refused the state";
        return false;
    }
    return true;
}

bool loadStateFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                   const std::string& path, std::string& error) {
    const ovos::FileBytes file =
        ovos::readRegularFile(std::filesystem::u8path(path), kMaxStateBytes);
    if (file.status == ovos::ReadStatus::TooLarge) {
        error = path + " is not a state file: it is larger than " +
                std::to_string(kMaxStateBytes >> 20) + " MiB";
        return false;
    }
    if (file.status != ovos::ReadStatus::Read) {
        if (readable(path, error)) error = path + ": cannot be read";
        return false;
    }
    const std::vector<uint8_t> bytes(file.bytes.begin(), file.bytes.end());
    if (!loadState(plugin, ext, bytes, error)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

bool saveState(const clap_plugin_t* plugin, const PluginExtensions& ext,
               std::vector<uint8_t>& bytes, std::string& error) {
    clap::helpers::ByteSink sink;
    if (!needState(ext, error)) return false;
    if (!ext.state->save(plugin, sink.stream())) {
        error = "the plug-in could not save its state";
        return false;
    }
    bytes = std::move(sink.bytes);
    return true;
}

bool loadPresetFile(const clap_plugin_t* plugin, const PluginExtensions& ext, HeadlessHost& host,
                    const std::string& path, std::string& error) {
    if (!ext.presetLoad) {
        error = "the plug-in does not load preset files";
        return false;
    }
    // The plug-in answers any file it cannot load as "not a preset"; a missing one is said so.
    if (!readable(path, error)) return false;
    host.presetError.clear();
    if (ext.presetLoad->from_location(plugin, CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str(),
                                      nullptr))
        return true;
    error = path + ": " + (host.presetError.empty() ? "not loaded" : host.presetError);
    return false;
}

bool setParameterTexts(const clap_plugin_t* plugin, const PluginExtensions& ext,
                       const std::vector<std::pair<clap_id, std::string>>& values,
                       std::string& error) {
    if (values.empty()) return true;
    if (!ext.params) {
        error = "the plug-in has no parameters";
        return false;
    }
    clap::helpers::InputEvents in;
    clap::helpers::OutputEvents out;
    for (const auto& [id, text] : values) {
        double value = 0.0;
        clap_param_info_t info{};
        if (!parameterInfo(plugin, ext.params, id, info)) {
            error = "no parameter " + std::to_string(id);
            return false;
        }
        if (!ext.params->text_to_value(plugin, id, text.c_str(), &value)) {
            error = "parameter " + std::to_string(id) + " does not take \"" + text + "\"";
            // What it takes, where that is a range rather than a list of names.
            if ((info.flags & CLAP_PARAM_IS_ENUM) == 0)
                error += " (" + valueText(plugin, ext.params, id, info.min_value) + " to " +
                         valueText(plugin, ext.params, id, info.max_value) + ")";
            return false;
        }
        in.add(clap::helpers::paramValueEvent(id, value));
    }
    ext.params->flush(plugin, in.list(), out.list());
    return true;
}

std::string valueText(const clap_plugin_t* plugin, const clap_plugin_params_t* params, clap_id id,
                      double value) {
    char text[128];
    if (!params->value_to_text(plugin, id, value, text, sizeof text))
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

namespace {

// The number a text starts with, if it starts with one, a "k" after it read as thousands (so
// that "20000" is the "20.00 kHz" shown).
std::optional<double> leadingNumber(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    if (end == text.c_str()) return std::nullopt;
    while (*end == ' ')
        ++end;
    return *end == 'k' || *end == 'K' ? number * 1000.0 : number;
}

// A parameter value as --param gives it, "ID=TEXT": the id in decimal digits within clap_id's
// range, and the display text after the first '='.
std::optional<std::pair<clap_id, std::string>> parameterValue(std::string_view text) {
    const std::size_t eq = text.find('=');
    if (eq == std::string_view::npos) return std::nullopt;
    clap_id id = 0;
    const char* idEnd = text.data() + eq;
    // from_chars takes no sign for an unsigned type: "-1" is refused, not wrapped around.
    const auto [stop, ec] = std::from_chars(text.data(), idEnd, id);
    if (ec != std::errc{} || stop != idEnd) return std::nullopt;
    return std::pair{id, std::string(text.substr(eq + 1))};
}

} // namespace

std::string rangeEndNote(const clap_plugin_t* plugin, const clap_plugin_params_t* params,
                         clap_id id, const std::string& text) {
    clap_param_info_t info{};
    double value = 0.0;
    if (!parameterInfo(plugin, params, id, info) || (info.flags & CLAP_PARAM_IS_ENUM) != 0 ||
        !params->get_value(plugin, id, &value) ||
        (value != info.min_value && value != info.max_value))
        return {};
    // The typed number is the end's own (its shown number or its value): nothing was changed.
    const std::string shown = valueText(plugin, params, id, value);
    const std::optional<double> typed = leadingNumber(text);
    if (!typed || *typed == value || typed == leadingNumber(shown)) return {};
    return "parameter " + std::to_string(id) + " takes \"" + text + "\" as " + shown +
           ", the end of its range (" + valueText(plugin, params, id, info.min_value) + " to " +
           valueText(plugin, params, id, info.max_value) + ")";
}

std::optional<ovcli::Stop> parameterValues(const ovcli::CommandLine& line,
                                           std::vector<std::pair<clap_id, std::string>>& values) {
    values.clear();
    for (const std::string& text : line.values("--param")) {
        auto value = parameterValue(text);
        if (!value) return line.refusal("--param takes ID=TEXT, the ID a parameter's number");
        // A second value for a parameter would leave the first set for nothing.
        if (std::any_of(values.begin(), values.end(),
                        [&](const auto& v) { return v.first == value->first; }))
            return line.refusal("--param " + std::to_string(value->first) +
                                " given twice: give it once");
        values.push_back(std::move(*value));
    }
    return std::nullopt;
}

bool applyTuningFile(const clap_plugin_t* plugin, const PluginExtensions& ext,
                     const std::string& path, std::string& error) {
    // The loader says only that it could not open what is no readable file.
    if (!readable(path, error)) return false;
    zorvalinth::TuningLoadResult tuning = zorvalinth::loadTuningFile(std::filesystem::u8path(path));
    if (!tuning.ok) {
        error = path + ": " + tuning.error;
        return false;
    }
    std::vector<uint8_t> state;
    if (!saveState(plugin, ext, state, error)) return false;
    zorvalinth::ParameterRig rig;
    if (!rig.loadStateFromBytes(state)) {
        error = "the plug-in's state is not Zorvalinth's: it cannot take a tuning file";
        return false;
    }
    rig.setExternalTuning({std::move(tuning.name), path, std::move(tuning.map)});
    return loadState(plugin, ext, rig.saveStateToBytes(), error);
}

} // namespace zvhost
