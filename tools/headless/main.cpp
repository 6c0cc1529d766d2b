// zv-host: loads a CLAP plug-in module, prints what it declares and renders a built-in phrase or
// a Standard MIDI File to a WAV file.
//
//   zv-host PLUGIN.clap [--midi FILE.mid] [--out FILE.wav] [--rate HZ] [--block FRAMES]
//           [--seconds S] [--load-state FILE] [--preset FILE.ovpreset] [--tuning FILE.tun]
//           [--param ID=TEXT]... [--save-state FILE] [--quiet]
//   zv-host PLUGIN.clap --layer PRESET=FILE.mid [--layer PRESET=FILE.mid]... [--out FILE.wav]
//   zv-host PLUGIN.clap --presets
//   zv-host PLUGIN.clap --editor [--editor-size WxH]
//   zv-host PLUGIN.clap --editor-shot FILE.png [--editor-size WxH]
//   zv-host --help
//
// The sound is set up in this order before rendering: a state saved earlier (--load-state), a
// preset file through the plug-in's preset loading (--preset), a tuning file (--tuning), then
// single parameters by id from their display text ("440 Hz", "On", "50") through the plug-in's
// own text parsing (--param). --save-state writes the state that results, which --load-state
// takes back; without --out it is all that is written (else the render goes to zv-host.wav).
// The folders of the files written must exist; a file is replaced whole (through a link, the
// file it leads to), a device or FIFO is written as it is. --out - (or /dev/stdout) sends the WAV
// to standard output, --save-state - the state (not both), and all that is printed then goes to
// standard error. --presets indexes the plug-in's presets through its preset-discovery
// provider, as an indexing host does, and renders nothing. Each --layer plays a MIDI file
// through its own instance with its own preset, as tracks of a song do; the layers are summed
// and the sum is scaled down, when it would, to peak at -1 dBFS. --editor shows the plug-in's
// editor embedded in a window of zv-host's own, driven as a Linux host drives it (GUI extension,
// timers and the X connection's descriptor), until the window is closed; --editor-shot saves
// what that window shows once the editor has settled, as a PNG written as --out is, and closes
// it. Both need an X display.

#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "platform/os/AtomicFile.h"
#include "tools/commandline/CommandLine.h"
#include "tools/commandline/SameFile.h"
#include "tools/headless/EditorHost.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/MidiFile.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/PresetIndex.h"
#include "tools/headless/Renderer.h"
#include "tools/headless/SoundSetup.h"
#include "tools/headless/WavFile.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zvhost {
namespace {

struct Options {
    std::string pluginPath;
    std::string outPath; // the render's file; empty when only the state is asked for
    std::string midiPath;
    std::string loadStatePath;
    std::string presetPath;
    std::string tuningPath;
    std::string saveStatePath;
    int stateOut = -1; // the state's descriptor when it goes to standard output
    RenderSettings render;
    std::vector<std::pair<clap_id, std::string>> params;
    std::vector<std::pair<std::string, std::string>> layers; // preset and MIDI file
    bool quiet = false;
    bool listPresets = false;
    bool editor = false;
    std::string editorShotPath;
    int editorWidth = 0;
    int editorHeight = 0;
};

// How long the editor runs before its screenshot: its first frames and any resize settle well
// within this.
constexpr int kEditorSettleMs = 600;

constexpr const char* kUsage =
    "usage: zv-host PLUGIN.clap [--midi FILE.mid] [--out FILE.wav] [--rate HZ] "
    "[--block FRAMES] [--seconds S] [--load-state FILE] [--preset FILE.ovpreset] "
    "[--tuning FILE.tun] [--param ID=TEXT]... [--save-state FILE] [--quiet]\n"
    "       zv-host PLUGIN.clap --layer PRESET=FILE.mid... [--out FILE.wav]\n"
    "       zv-host PLUGIN.clap --presets\n"
    "       zv-host PLUGIN.clap --editor [--editor-size WxH]\n"
    "       zv-host PLUGIN.clap --editor-shot FILE.png [--editor-size WxH]\n"
    "       zv-host --help\n";

[[noreturn]] void usage(const std::string& why) {
    zvtools::refuseCommandLine(why, kUsage);
}

// What a render can be asked for: the rates and block sizes hosts use, and at most an hour.
constexpr double kMaxRateHz = 768000.0;
constexpr double kMaxBlockFrames = 16384.0;
constexpr double kMaxSeconds = 3600.0;
// What a render adds after the score's last event, for the notes to ring out.
constexpr double kTailSeconds = 1.5;

// A number above 0 and at most `max`, whole when asked; anything else ends with usage.
double number(const char* text, const char* option, double max, bool whole = false) {
    return zvtools::numberIn(
        option, text, {.least = 0.0, .most = max, .whole = whole, .aboveLeast = true}, kUsage);
}

// A window's side in pixels, as --editor-size takes it.
int pixels(const char* side, std::string_view text) {
    constexpr double kMostPixels = 16384.0;
    return static_cast<int>(
        zvtools::numberIn(side, text, {.least = 1, .most = kMostPixels, .whole = true}, kUsage));
}

// A length asked for must hold a frame at the rate asked for (either option may come first).
void checkSecondsHoldAFrame(const Options& o, const char* text) {
    if (o.render.seconds <= 0.0 || o.render.seconds * o.render.sampleRate >= 1.0) return;
    char why[160];
    std::snprintf(why, sizeof why, "bad value for --seconds: %s (shorter than a frame at %g Hz)",
                  text, o.render.sampleRate);
    usage(why);
}

// "-" and "/dev/stdout" send the WAV or the state to standard output, as into a pipe.
bool namesStandardOutput(const std::string& path) {
    return path == "-" || path == "/dev/stdout";
}

// Refuses an option that the run asked for would pass over: each run reads only its own.
void refuseIdleOptions(const zvtools::GivenOptions& given, const Options& o) {
    std::string idle;
    if (o.listPresets) {
        idle = given.firstOf({"--midi", "--out", "--rate", "--block", "--seconds", "--load-state",
                              "--preset", "--tuning", "--param", "--save-state", "--layer",
                              "--editor", "--editor-shot", "--editor-size"});
        if (!idle.empty()) usage(idle + " does nothing with --presets");
    } else if (o.editor) {
        const char* mode = given.has("--editor-shot") ? "--editor-shot" : "--editor";
        idle = given.firstOf({"--midi", "--out", "--rate", "--block", "--seconds", "--layer"});
        if (!idle.empty()) usage(idle + " does nothing with " + mode);
    } else if (given.has("--editor-size")) {
        usage("--editor-size does nothing without --editor or --editor-shot");
    } else if (o.outPath.empty() && !o.saveStatePath.empty()) {
        // --save-state alone writes the state and renders nothing; a render it names needs --out.
        if (!given.firstOf({"--midi", "--layer", "--rate", "--block", "--seconds"}).empty())
            usage("--save-state alone renders nothing: give --out for the render");
    } else if (!o.layers.empty()) {
        idle = given.firstOf({"--midi", "--preset"});
        if (!idle.empty()) usage(idle + " does nothing with --layer: each layer names its own");
    }
}

// A character device (/dev/null) takes any number of writes and gives nothing back to read.
bool isCharacterDevice(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISCHR(info.st_mode);
}

// Refuses an output that is one of the run's inputs or the other output, through links too:
// writing it would destroy what the run reads, or one result would land over the other.
void refuseWritingOverItsFiles(const Options& o) {
    std::vector<std::pair<std::string, std::string>> read = {{"--midi", o.midiPath},
                                                             {"--preset", o.presetPath},
                                                             {"--load-state", o.loadStatePath},
                                                             {"--tuning", o.tuningPath}};
    for (const auto& [preset, midi] : o.layers) {
        read.emplace_back("--layer", preset);
        read.emplace_back("--layer", midi);
    }
    std::vector<std::pair<std::string, std::string>> written;
    for (const auto& output : {std::pair<std::string, std::string>{"--out", o.outPath},
                               {"--save-state", o.saveStatePath},
                               {"--editor-shot", o.editorShotPath}})
        if (!output.second.empty() && !namesStandardOutput(output.second) &&
            !isCharacterDevice(output.second))
            written.push_back(output);
    for (size_t k = 0; k < written.size(); ++k) {
        const auto& [option, path] = written[k];
        for (const auto& [input, inputPath] : read)
            if (!inputPath.empty() && zvtools::sameFile(path, inputPath))
                usage(option + " " + path + " is the file " + input + " reads");
        for (size_t other = k + 1; other < written.size(); ++other)
            if (zvtools::sameFile(path, written[other].second))
                usage(option + " " + path + " is the file " + written[other].first + " writes");
    }
}

Options parseOptions(int argc, char** argv) {
    Options o;
    zvtools::GivenOptions given;
    const char* secondsText = nullptr;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const auto value = [&] { return zvtools::optionValue(argc, argv, i, kUsage); };
        if (!a.empty() && a[0] == '-') given.add(a);
        if (a == "--help" || a == "-h")
            zvtools::answerHelp(kUsage);
        else if (a == "--out")
            o.outPath = value();
        else if (a == "--midi")
            o.midiPath = value();
        else if (a == "--load-state")
            o.loadStatePath = value();
        else if (a == "--preset")
            o.presetPath = value();
        else if (a == "--tuning")
            o.tuningPath = value();
        else if (a == "--save-state")
            o.saveStatePath = value();
        else if (a == "--rate")
            o.render.sampleRate = number(value(), "--rate", kMaxRateHz, true);
        else if (a == "--block")
            o.render.blockSize =
                static_cast<uint32_t>(number(value(), "--block", kMaxBlockFrames, true));
        else if (a == "--seconds") {
            secondsText = value();
            o.render.seconds = number(secondsText, "--seconds", kMaxSeconds);
        } else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--presets")
            o.listPresets = true;
        else if (a == "--editor")
            o.editor = true;
        else if (a == "--editor-shot") {
            o.editor = true;
            o.editorShotPath = value();
        } else if (a == "--editor-size") {
            const std::string_view size = value();
            const size_t x = size.find('x');
            if (x == std::string_view::npos) usage("--editor-size takes WIDTHxHEIGHT in pixels");
            o.editorWidth = pixels("--editor-size's width", size.substr(0, x));
            o.editorHeight = pixels("--editor-size's height", size.substr(x + 1));
        } else if (a == "--layer") {
            const std::string layer = value();
            const size_t eq = layer.rfind('=');
            if (eq == std::string::npos || eq == 0 || eq + 1 == layer.size())
                usage("--layer takes PRESET=FILE.mid");
            o.layers.emplace_back(layer.substr(0, eq), layer.substr(eq + 1));
        } else if (a == "--param") {
            auto param = zvtools::parameterValue(value());
            if (!param) usage("--param takes ID=TEXT, the ID a parameter's number");
            o.params.push_back(std::move(*param));
        } else if (a.empty())
            zvtools::refuseEmpty("PLUGIN.clap");
        else if (a[0] == '-')
            usage("unknown option " + a);
        else
            o.pluginPath = a;
    }
    if (o.pluginPath.empty()) usage("no plug-in given");
    if (secondsText) checkSecondsHoldAFrame(o, secondsText);
    refuseIdleOptions(given, o);
    if (o.outPath.empty() && o.saveStatePath.empty() && !o.editor && !o.listPresets)
        o.outPath = "zv-host.wav";
    if (namesStandardOutput(o.outPath) && namesStandardOutput(o.saveStatePath))
        usage("--out and --save-state cannot both write to standard output");
    refuseWritingOverItsFiles(o);
    return o;
}

std::string valueText(const clap_plugin_t* plugin, const clap_plugin_params_t* params, clap_id id,
                      double value) {
    char text[128] = "?";
    if (!params->value_to_text(plugin, id, value, text, sizeof text))
        std::snprintf(text, sizeof text, "%g", value);
    return text;
}

void printDescriptor(const clap_plugin_descriptor_t& d) {
    std::printf("Plug-in   %s (%s) %s by %s\n", d.name, d.id, d.version, d.vendor);
    std::printf("          %s, CLAP %u.%u.%u\n", d.description, d.clap_version.major,
                d.clap_version.minor, d.clap_version.revision);
    std::printf("Features ");
    for (const char* const* f = d.features; f && *f; ++f)
        std::printf(" %s", *f);
    std::printf("\n");
}

void printPorts(const clap_plugin_t* plugin, const PluginExtensions& ext) {
    for (bool input : {true, false}) {
        const uint32_t audio = ext.audioPorts ? ext.audioPorts->count(plugin, input) : 0;
        for (uint32_t i = 0; i < audio; ++i) {
            clap_audio_port_info_t info{};
            if (ext.audioPorts->get(plugin, i, input, &info))
                std::printf("Audio %s  %s: %u channels (%s)\n", input ? "in " : "out", info.name,
                            info.channel_count, info.port_type ? info.port_type : "");
        }
        const uint32_t notes = ext.notePorts ? ext.notePorts->count(plugin, input) : 0;
        for (uint32_t i = 0; i < notes; ++i) {
            clap_note_port_info_t info{};
            if (ext.notePorts->get(plugin, i, input, &info))
                std::printf("Notes %s  %s: dialects 0x%x\n", input ? "in " : "out", info.name,
                            info.supported_dialects);
        }
    }
}

void printParameters(const clap_plugin_t* plugin, const clap_plugin_params_t* params) {
    const uint32_t count = params->count(plugin);
    std::printf("Parameters: %u\n", count);
    for (uint32_t i = 0; i < count; ++i) {
        clap_param_info_t info{};
        double value = 0.0;
        if (!params->get_info(plugin, i, &info) || !params->get_value(plugin, info.id, &value))
            continue;
        std::printf("  %5u  %-24s %-12s %-14s [%s .. %s]\n", info.id, info.name, info.module,
                    valueText(plugin, params, info.id, value).c_str(),
                    valueText(plugin, params, info.id, info.min_value).c_str(),
                    valueText(plugin, params, info.id, info.max_value).c_str());
    }
}

// Sets the requested values and prints what the plug-in made of them.
bool setParameters(const clap_plugin_t* plugin, const PluginExtensions& ext, const Options& options,
                   std::string& error) {
    if (!setParameterTexts(plugin, ext, options.params, error)) return false;
    for (const auto& [id, text] : options.params) {
        double value = 0.0;
        if (ext.params->get_value(plugin, id, &value))
            std::printf("Set %u = %s\n", id, valueText(plugin, ext.params, id, value).c_str());
    }
    return true;
}

// The sound to render, in the order the options document; false after reporting a failure.
bool setUpSound(const clap_plugin_t* plugin, const PluginExtensions& ext, HeadlessHost& host,
                const Options& o) {
    std::string error;
    const bool ok =
        (o.loadStatePath.empty() || loadStateFile(plugin, ext, o.loadStatePath, error)) &&
        (o.presetPath.empty() || loadPresetFile(plugin, ext, host, o.presetPath, error)) &&
        (o.tuningPath.empty() || applyTuningFile(plugin, ext, o.tuningPath, error)) &&
        setParameters(plugin, ext, o, error) &&
        (o.saveStatePath.empty() ||
         (o.stateOut >= 0 ? saveStateTo(o.stateOut, plugin, ext, error)
                          : saveStateFile(plugin, ext, o.saveStatePath, error)));
    if (!ok && !error.empty()) std::fprintf(stderr, "zv-host: %s\n", error.c_str());
    if (ok && !o.loadStatePath.empty()) std::printf("State     %s\n", o.loadStatePath.c_str());
    if (ok && !o.presetPath.empty()) std::printf("Preset    %s\n", o.presetPath.c_str());
    if (ok && !o.tuningPath.empty()) std::printf("Tuning    %s\n", o.tuningPath.c_str());
    if (ok && !o.saveStatePath.empty()) std::printf("Saved     %s\n", o.saveStatePath.c_str());
    return ok;
}

// Creates the module's first plug-in on `host`, prints what it declares and sets the sound up;
// null after reporting a failure.
const clap_plugin_t* createWithSound(const PluginModule& module, HeadlessHost& host,
                                     const Options& options) {
    const clap_plugin_factory_t* factory = module.factory();
    if (factory->get_plugin_count(factory) == 0) {
        std::fprintf(stderr, "zv-host: the module holds no plug-in\n");
        return nullptr;
    }
    const clap_plugin_descriptor_t* desc = factory->get_plugin_descriptor(factory, 0);
    printDescriptor(*desc);
    const clap_plugin_t* plugin = factory->create_plugin(factory, host.host(), desc->id);
    if (!plugin || !plugin->init(plugin)) {
        std::fprintf(stderr, "zv-host: the plug-in could not be created\n");
        if (plugin) plugin->destroy(plugin);
        return nullptr;
    }
    const PluginExtensions ext(plugin);
    printPorts(plugin, ext);
    if (!setUpSound(plugin, ext, host, options)) {
        plugin->destroy(plugin);
        return nullptr;
    }
    return plugin;
}

// Shows the editor until its window closes, or saves a screenshot of it.
int showEditor(const clap_plugin_t* plugin, EditorHost& editor, const Options& options) {
    std::string error;
    if (!editor.open(plugin, options.editorWidth, options.editorHeight, error)) {
        std::fprintf(stderr, "zv-host: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    if (options.editorShotPath.empty()) {
        editor.run(-1);
    } else {
        editor.run(kEditorSettleMs);
        const kit::Bitmap shot = editor.capture(error);
        const std::vector<unsigned char> png = shot.encodePng();
        if (png.empty()) {
            std::fprintf(stderr, "zv-host: cannot capture the editor%s%s\n",
                         error.empty() ? "" : ": ", error.c_str());
            status = 1;
        } else if (!ovos::writeGivenPath(std::filesystem::u8path(options.editorShotPath),
                                         {reinterpret_cast<const char*>(png.data()), png.size()},
                                         error)) {
            std::fprintf(stderr, "zv-host: cannot write %s: %s\n", options.editorShotPath.c_str(),
                         error.c_str());
            status = 1;
        } else {
            std::printf("Editor    %d x %d\nWrote     %s\n", shot.width(), shot.height(),
                        options.editorShotPath.c_str());
        }
    }
    editor.close();
    if (editor.timerCount() != 0 || editor.fdCount() != 0) {
        std::fprintf(stderr,
                     "zv-host: the plug-in left %zu timers and %zu descriptors registered\n",
                     editor.timerCount(), editor.fdCount());
        status = 1;
    }
    return status;
}

// Creates the plug-in with the editor's host services offered and shows its editor.
int runEditor(const PluginModule& module, const Options& options) {
    // Gestures are printed while the window shows: each line goes out whole, also into a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessHost host;
    // Offered from the start: a plug-in asks for host extensions in init.
    EditorHost editor(host);
    const clap_plugin_t* plugin = createWithSound(module, host, options);
    if (!plugin) return 1;
    const int status = showEditor(plugin, editor, options);
    plugin->destroy(plugin);
    return status;
}

// Seconds as the messages give them: rounded up to the millisecond, so that a length past a limit
// never reads as the limit itself (the slack keeps a sum's last bit from adding one).
double upToMilliseconds(double seconds) {
    return std::ceil(seconds * 1000.0 - 1e-6) / 1000.0;
}

// "3598.6", "10800": to the millisecond, without trailing zeros.
std::string secondsText(double seconds) {
    char text[48];
    std::snprintf(text, sizeof text, "%.3f", seconds);
    std::string s = text;
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
    return s;
}

// Creates the plug-in, sets the sound up, prints what it declares and renders the score of the
// options (the built-in phrase or the MIDI file) into `result`; false after reporting a failure.
bool renderSound(const PluginModule& module, const Options& options, RenderSettings& render,
                 RenderResult& result) {
    HeadlessHost host;
    const clap_plugin_t* plugin = createWithSound(module, host, options);
    if (!plugin) return false;
    const PluginExtensions ext(plugin);
    if (ext.params && !options.quiet) printParameters(plugin, ext.params);

    std::string error;
    std::vector<ScoreEvent> score;
    if (options.midiPath.empty())
        score = builtInPhrase();
    else {
        std::vector<std::string> warnings;
        const bool read = readMidiFile(options.midiPath, score, warnings, error);
        for (const std::string& warning : warnings)
            std::fprintf(stderr, "zv-host: warning: %s\n", warning.c_str());
        if (!read) {
            std::fprintf(stderr, "zv-host: %s\n", error.c_str());
            plugin->destroy(plugin);
            return false;
        }
    }
    render = options.render;
    if (render.seconds <= 0.0) {
        // A file's own length sets the render's only within the cap --seconds has.
        const double length = scoreLength(score);
        if (!(length + kTailSeconds <= kMaxSeconds)) {
            const double lasts = upToMilliseconds(length);
            std::fprintf(stderr,
                         "zv-host: %s lasts %s s, %s s with the %g s tail, longer than a render "
                         "may (%g s); give --seconds to render its start\n",
                         options.midiPath.c_str(), secondsText(lasts).c_str(),
                         secondsText(lasts + kTailSeconds).c_str(), kTailSeconds, kMaxSeconds);
            plugin->destroy(plugin);
            return false;
        }
        render.seconds = length + kTailSeconds;
    }
    const bool rendered = renderScore(plugin, host, render, score, result, error);
    if (rendered && ext.latency) std::printf("Latency   %u samples\n", ext.latency->get(plugin));
    plugin->destroy(plugin);
    if (!rendered) std::fprintf(stderr, "zv-host: %s\n", error.c_str());
    return rendered;
}

// Renders every layer through its own instance and sums them into `mix`, scaled down to peak
// at -1 dBFS when the sum would peak higher.
bool renderLayers(const PluginModule& module, const Options& options, RenderSettings& render,
                  RenderResult& mix) {
    for (const auto& [preset, midi] : options.layers) {
        Options layer = options;
        layer.presetPath = preset;
        layer.midiPath = midi;
        RenderResult result;
        if (!renderSound(module, layer, render, result)) return false;
        if (result.interleaved.size() > mix.interleaved.size())
            mix.interleaved.resize(result.interleaved.size(), 0.0f);
        for (size_t i = 0; i < result.interleaved.size(); ++i)
            mix.interleaved[i] += result.interleaved[i];
        mix.noteEnds += result.noteEnds;
        mix.processErrors += result.processErrors;
    }
    render.seconds = static_cast<double>(mix.interleaved.size() / 2) / render.sampleRate;
    for (float s : mix.interleaved)
        mix.peak = std::max(mix.peak, std::fabs(s));
    constexpr float kMixPeak = 0.891251f; // -1 dBFS
    if (mix.peak > kMixPeak) {
        const float scale = kMixPeak / mix.peak;
        for (float& s : mix.interleaved)
            s *= scale;
        mix.peak = kMixPeak;
    }
    return true;
}

// Keeps standard output for the WAV alone and sends everything else printed there, the
// plug-in's own output included, to standard error. Returns the WAV's descriptor.
int takeStandardOutput() {
    std::fflush(stdout);
    const int wav = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (wav >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return wav;
}

// Sets the sound up and saves its state, rendering nothing.
int saveStateOnly(const PluginModule& module, const Options& options) {
    HeadlessHost host;
    const clap_plugin_t* plugin = createWithSound(module, host, options);
    if (!plugin) return 1;
    plugin->destroy(plugin);
    return 0;
}

// Whether each file the run writes can be written where it is named, known before the run rather
// than after it, so that one output is not written while the other fails. False after saying why.
bool outputsWritable(const Options& o) {
    for (const std::string* path : {&o.outPath, &o.saveStatePath, &o.editorShotPath}) {
        if (path->empty() || namesStandardOutput(*path)) continue;
        const std::filesystem::path file = std::filesystem::u8path(*path);
        const std::error_code reason = ovos::StagedFile::canWrite(file, ovos::MissingFolder::Fail);
        if (!reason) continue;
        std::fprintf(stderr, "zv-host: cannot write %s: %s\n", path->c_str(),
                     ovos::writeProblem(file, reason).c_str());
        return false;
    }
    return true;
}

int run(Options options) {
    // Taken before the module opens: nothing the plug-in prints may land in the WAV or the state.
    const bool rendersToStandardOutput =
        !options.listPresets && !options.editor && namesStandardOutput(options.outPath);
    const bool savesToStandardOutput =
        !options.listPresets && namesStandardOutput(options.saveStatePath);
    const int standardOutput =
        rendersToStandardOutput || savesToStandardOutput ? takeStandardOutput() : -1;
    if ((rendersToStandardOutput || savesToStandardOutput) && standardOutput < 0) {
        std::fprintf(stderr, "zv-host: no standard output: %s\n", std::strerror(errno));
        return 1;
    }
    const int wavOut = rendersToStandardOutput ? standardOutput : -1;
    if (!options.listPresets && !outputsWritable(options)) return 1;
    if (savesToStandardOutput) options.stateOut = standardOutput;
    PluginModule module;
    std::string error;
    if (!module.open(options.pluginPath, error)) {
        std::fprintf(stderr, "zv-host: %s\n", error.c_str());
        return 1;
    }
    if (options.listPresets) {
        if (listPresets(*module.entry(), stdout, error)) return 0;
        std::fprintf(stderr, "zv-host: %s\n", error.c_str());
        return 1;
    }
    if (options.editor) return runEditor(module, options);
    if (options.outPath.empty()) return saveStateOnly(module, options);
    RenderSettings render;
    RenderResult result;
    const bool rendered = options.layers.empty() ? renderSound(module, options, render, result)
                                                 : renderLayers(module, options, render, result);
    if (!rendered) return 1;
    const int rate = static_cast<int>(std::lround(render.sampleRate));
    if (!(wavOut >= 0 ? writeStereoWav(wavOut, result.interleaved, rate, error)
                      : writeStereoWav(options.outPath, result.interleaved, rate, error))) {
        std::fprintf(stderr, "zv-host: cannot write %s: %s\n", options.outPath.c_str(),
                     error.c_str());
        return 1;
    }
    const double peakDb = result.peak > 0.0f ? 20.0 * std::log10(result.peak) : -INFINITY;
    // What was rendered, counted from the frames, not what was asked for.
    const double renderedSeconds =
        static_cast<double>(result.interleaved.size() / 2) / render.sampleRate;
    std::printf("Rendered  %.2f s at %.0f Hz, blocks of %u, %d note ends, peak %.1f dBFS\n",
                renderedSeconds, render.sampleRate, render.blockSize, result.noteEnds, peakDb);
    std::printf("Wrote     %s\n", options.outPath.c_str());
    return result.processErrors == 0 ? 0 : 1;
}

} // namespace
} // namespace zvhost

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    return zvhost::run(zvhost::parseOptions(argc, argv));
}
