// zv-host: loads a CLAP plug-in module, prints what it declares and renders a built-in phrase or
// a Standard MIDI File to a WAV file (its options: kOptions, and the forms in main).
//
// The sound is set up in this order before rendering: a state saved earlier (--load-state), a
// preset file through the plug-in's preset loading (--preset), a tuning file (--tuning), then
// single parameters by id from their display text ("440 Hz", "On", "50") through the plug-in's
// own text parsing (--param). --save-state writes the state that results (with the editor, once
// its window is closed), which --load-state takes back, also from the same file; without --out it
// is all that is written (else the render goes to zv-host.wav). Every file written is opened
// before the run and put in its place once all are written; their folders must exist; a file is
// replaced whole (through a link, the file it leads to), a device or FIFO is written as it is.
// --out - (or /dev/stdout) sends the WAV to standard output, --save-state - the state (not both),
// and all that is printed then goes to standard error. --presets indexes the plug-in's presets
// through its preset-discovery provider, as an indexing host does, and renders nothing. Each
// --layer plays a MIDI file through its own instance with its own preset, as tracks of a song do;
// the layers are summed and the sum is scaled down, when it would, to peak at -1 dBFS. --editor
// shows the plug-in's editor embedded in a window of zv-host's own, driven as a Linux host drives
// it (GUI extension, timers and the X connection's descriptor), until the window is closed;
// --editor-shot saves what that window shows once the editor has settled, as a PNG written as --out
// is, and closes it. Both need an X display.

#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "platform/commandline/CommandLine.h"
#include "platform/commandline/RunFiles.h"
#include "platform/os/HeldTemporary.h"
#include "tools/headless/EditorHost.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/MidiFile.h"
#include "tools/headless/Output.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/PluginReads.h"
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
#include <tuple>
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

// What a render can be asked for: the rates and block sizes hosts use, and at most an hour.
constexpr double kMaxRateHz = 768000.0;
constexpr double kMaxBlockFrames = 16384.0;
constexpr double kMaxSeconds = 3600.0;
// What a render adds after the score's last event, for the notes to ring out.
constexpr double kTailSeconds = 1.5;

using ovcli::namesStandardOutput;
using ovcli::Role;
constexpr ovcli::Option kOptions[] = {
    kPluginOption,
    {.name = "--midi",
     .role = Role::FileRead,
     .value = "FILE.mid",
     .help = "a Standard MIDI File to render in place of the built-in phrase"},
    {.name = "--out",
     .role = Role::FileWritten,
     .value = "FILE.wav",
     .help = "the WAV file to render into (zv-host.wav when neither it nor --save-state is "
             "given); - for standard output",
     .opened = true,
     .standardOutput = true},
    {.name = "--rate",
     .role = Role::Number,
     .value = "HZ",
     .help = "the sample rate (48000 when not given)",
     .range = {.most = kMaxRateHz, .whole = true, .aboveLeast = true}},
    {.name = "--block",
     .role = Role::Number,
     .value = "FRAMES",
     .help = "the frames of each process call (256 when not given)",
     .range = {.most = kMaxBlockFrames, .whole = true, .aboveLeast = true}},
    {.name = "--seconds",
     .role = Role::Number,
     .value = "S",
     .help = "the length of the render (the phrase or file and 1.5 s when not given)",
     .range = {.most = kMaxSeconds, .aboveLeast = true}},
    {.name = "--load-state",
     .role = Role::FileRead,
     .value = "FILE",
     .help = "a state saved earlier, set up first"},
    {.name = "--preset",
     .role = Role::FileRead,
     .value = "FILE.ovpreset",
     .help = "a preset, loaded through the plug-in's preset loading after the state"},
    {.name = "--tuning",
     .role = Role::FileRead,
     .value = "FILE.tun",
     .help = "an AnaMark tuning file, taken after the preset"},
    {.name = "--param",
     .role = Role::Text,
     .value = "ID=TEXT",
     .help = "sets the parameter ID from its display text, last, each ID once",
     .repeats = true},
    // A state loaded, changed and saved over itself is read whole before it is replaced.
    {.name = "--save-state",
     .role = Role::FileWritten,
     .value = "FILE",
     .help = "writes the state that results (with the editor, once its window is closed), which "
             "may replace the file --load-state reads; - for standard output",
     .mayReplace = "--load-state",
     .opened = true,
     .standardOutput = true},
    {.name = "--quiet", .help = "leaves out the list of parameters"},
    {.name = "--layer",
     .role = Role::FilesRead,
     .value = "PRESET=FILE.mid",
     .help = "a track: the preset playing the MIDI file through an instance of its own; the "
             "tracks are summed, scaled down to peak at -1 dBFS where they would peak higher",
     .repeats = true},
    {.name = "--presets",
     .help = "lists the plug-in's presets through its preset-discovery provider, rendering "
             "nothing"},
    {.name = "--editor", .help = "shows the plug-in's editor in a window until it is closed"},
    {.name = "--editor-shot",
     .role = Role::FileWritten,
     .value = "FILE.png",
     .help = "saves what the editor's window shows once it has settled, and closes it",
     .opened = true},
    {.name = "--editor-size",
     .role = Role::Size,
     .value = "WxH",
     .help = "the editor window's size in pixels",
     .range = {.least = 1, .most = 16384, .whole = true}},
};

// A length asked for must hold a frame at the rate asked for.
std::optional<ovcli::Stop> checkSecondsHoldAFrame(const ovcli::CommandLine& line,
                                                  const Options& o) {
    if (o.render.seconds <= 0.0 || o.render.seconds * o.render.sampleRate >= 1.0)
        return std::nullopt;
    char why[160];
    std::snprintf(why, sizeof why, "bad value for --seconds: %s (shorter than a frame at %g Hz)",
                  line.value("--seconds").c_str(), o.render.sampleRate);
    return line.refusal(why);
}

// Refuses an option that the run asked for would pass over: each run reads only its own.
std::optional<ovcli::Stop> refuseIdleOptions(const ovcli::CommandLine& line, const Options& o) {
    std::string idle;
    if (o.listPresets) {
        idle = line.firstOf({"--midi", "--out", "--rate", "--block", "--seconds", "--load-state",
                             "--preset", "--tuning", "--param", "--save-state", "--layer",
                             "--editor", "--editor-shot", "--editor-size"});
        if (!idle.empty()) return line.refusal(idle + " does nothing with --presets");
    } else if (o.editor) {
        const char* mode = line.has("--editor-shot") ? "--editor-shot" : "--editor";
        idle = line.firstOf({"--midi", "--out", "--rate", "--block", "--seconds", "--layer"});
        if (!idle.empty()) return line.refusal(idle + " does nothing with " + mode);
    } else if (line.has("--editor-size")) {
        return line.refusal("--editor-size does nothing without --editor or --editor-shot");
    } else if (o.outPath.empty() && !o.saveStatePath.empty()) {
        // --save-state alone writes the state and renders nothing: an option of a render was
        // most likely left over, or the render's file forgotten.
        idle = line.firstOf({"--midi", "--layer", "--rate", "--block", "--seconds"});
        if (!idle.empty())
            return line.refusal(
                idle + " does nothing with --save-state alone, which renders nothing: " + "drop " +
                idle + ", or give --out FILE.wav for the render");
    } else if (!o.layers.empty()) {
        idle = line.firstOf({"--midi", "--preset"});
        if (!idle.empty())
            return line.refusal(idle + " does nothing with --layer: each layer names its own");
    }
    return std::nullopt;
}

// Reads the options of `line` into `o` and checks the run's files; what stops the run, if
// anything does.
std::optional<ovcli::Stop> readOptions(const ovcli::CommandLine& line, ovcli::RunFiles& files,
                                       Options& o) {
    o.pluginPath = line.value("PLUGIN.clap");
    o.outPath = line.value("--out");
    o.midiPath = line.value("--midi");
    o.loadStatePath = line.value("--load-state");
    o.presetPath = line.value("--preset");
    o.tuningPath = line.value("--tuning");
    o.saveStatePath = line.value("--save-state");
    o.render.sampleRate = line.number("--rate", o.render.sampleRate);
    o.render.blockSize = static_cast<uint32_t>(line.number("--block", o.render.blockSize));
    o.render.seconds = line.number("--seconds", o.render.seconds);
    o.quiet = line.has("--quiet");
    o.listPresets = line.has("--presets");
    o.editorShotPath = line.value("--editor-shot");
    o.editor = line.has("--editor") || !o.editorShotPath.empty();
    std::tie(o.editorWidth, o.editorHeight) = line.size("--editor-size");
    o.layers = line.pairs("--layer");
    if (auto stop = parameterValues(line, o.params)) return stop;
    if (auto stop = checkSecondsHoldAFrame(line, o)) return stop;
    if (auto stop = refuseIdleOptions(line, o)) return stop;
    if (o.outPath.empty() && o.saveStatePath.empty() && !o.editor && !o.listPresets) {
        o.outPath = "zv-host.wav";
        files.add("--out", o.outPath, Role::FileWritten, {.opened = true});
    }
    if (namesStandardOutput(o.outPath) && namesStandardOutput(o.saveStatePath))
        return line.refusal("--out and --save-state cannot both write to standard output");
    addPluginReads(files, o.editor ? PluginUse::Editor : PluginUse::Sound);
    return files.check();
}

// The files of a run, and the state it saves into its file.
struct Outputs {
    Output wav, state, shot;
    std::vector<uint8_t> stateBytes;
};

// Says that `output` could not be written; false.
bool notWritten(const Output& output, std::error_code reason) {
    std::fprintf(stderr, "zv-host: cannot write %s: %s\n", output.path().c_str(),
                 output.problem(reason).c_str());
    return false;
}

// Writes the state saved, then puts every file written in its place; false after saying why.
bool finishOutputs(Outputs& out) {
    if (out.state.given()) {
        const std::string_view bytes(reinterpret_cast<const char*>(out.stateBytes.data()),
                                     out.stateBytes.size());
        if (const std::error_code reason = out.state.write(bytes))
            return notWritten(out.state, reason);
    }
    for (Output* o : {&out.state, &out.wav, &out.shot})
        if (!o->commit()) return notWritten(*o, {});
    if (out.state.given()) std::printf("Saved     %s\n", out.state.path().c_str());
    return true;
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
        if (const std::string note = rangeEndNote(plugin, ext.params, id, text); !note.empty())
            std::fprintf(stderr, "zv-host: %s\n", note.c_str());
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
        setParameters(plugin, ext, o, error);
    if (!ok && !error.empty()) std::fprintf(stderr, "zv-host: %s\n", error.c_str());
    if (ok && !o.loadStatePath.empty()) std::printf("State     %s\n", o.loadStatePath.c_str());
    if (ok && !o.presetPath.empty()) std::printf("Preset    %s\n", o.presetPath.c_str());
    if (ok && !o.tuningPath.empty()) std::printf("Tuning    %s\n", o.tuningPath.c_str());
    return ok;
}

// The plug-in's state as it stands, for the state's file when the run saves one; false after
// reporting a failure.
bool takeState(const clap_plugin_t* plugin, Outputs& out) {
    std::string error;
    if (!out.state.given() || saveState(plugin, PluginExtensions(plugin), out.stateBytes, error))
        return true;
    std::fprintf(stderr, "zv-host: %s\n", error.c_str());
    return false;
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

// Saves what the editor's window shows into `out.shot`; false after saying why it could not.
bool saveEditorShot(const EditorHost& editor, Outputs& out) {
    std::string error;
    const kit::Bitmap shot = editor.capture(error);
    const std::vector<unsigned char> png = shot.encodePng();
    if (png.empty()) {
        std::fprintf(stderr, "zv-host: cannot capture the editor%s%s\n", error.empty() ? "" : ": ",
                     error.c_str());
        return false;
    }
    if (const std::error_code reason =
            out.shot.write({reinterpret_cast<const char*>(png.data()), png.size()}))
        return notWritten(out.shot, reason);
    std::printf("Editor    %d x %d\n", shot.width(), shot.height());
    return true;
}

// Shows the editor until its window closes or the run stops, or takes a screenshot of it into
// `out.shot` once it has settled; then takes the state it leaves, with what was done in the
// window. Stopped by a signal, the state is still saved, and a screenshot's run writes nothing.
int showEditor(const clap_plugin_t* plugin, EditorHost& editor, const kit::WindowProgram& program,
               const Options& options, Outputs& out) {
    std::string error;
    if (!editor.open(plugin, options.editorWidth, options.editorHeight, error)) {
        std::fprintf(stderr, "zv-host: %s\n", error.c_str());
        return 1;
    }
    int status = 0;
    if (!out.shot.given()) {
        editor.run(-1);
    } else {
        editor.run(kEditorSettleMs);
        if (program.signal() != 0 || !saveEditorShot(editor, out)) status = 1;
    }
    editor.close();
    if (status == 0 && !(takeState(plugin, out) && finishOutputs(out))) status = 1;
    if (status == 0 && out.shot.given()) std::printf("Wrote     %s\n", out.shot.path().c_str());
    return status;
}

// Creates the plug-in with the editor's host services offered and shows its editor; a failure
// when the plug-in says at its end that a change made in it was not saved.
int runEditor(const PluginModule& module, const Options& options, Outputs& out) {
    // Gestures are printed while the window shows: each line goes out whole, also into a pipe
    // or a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    HeadlessHost host;
    // Ctrl-C, SIGTERM or SIGHUP close the window as the user does, and the run then ends by the
    // signal.
    kit::WindowProgram program;
    // Offered from the start: a plug-in asks for host extensions in init.
    EditorHost editor(host, program);
    const clap_plugin_t* plugin = createWithSound(module, host, options);
    if (!plugin) return 1;
    int status = showEditor(plugin, editor, program, options, out);
    // A plug-in keeps a timer while a change of its waits for a lock, beyond its editor: what it
    // must have given back is counted once it is gone.
    plugin->destroy(plugin);
    if (editor.timerCount() != 0 || editor.fdCount() != 0) {
        std::fprintf(stderr,
                     "zv-host: the plug-in left %zu timers and %zu descriptors registered\n",
                     editor.timerCount(), editor.fdCount());
        status = 1;
    }
    return host.changesNotSaved ? 1 : status;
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

// Creates the plug-in, sets the sound up, takes the state it saves, prints what it declares and
// renders the score of the options (the built-in phrase or the MIDI file) into `result`; false
// after reporting a failure.
bool renderSound(const PluginModule& module, const Options& options, RenderSettings& render,
                 RenderResult& result, Outputs& out) {
    HeadlessHost host;
    const clap_plugin_t* plugin = createWithSound(module, host, options);
    if (!plugin) return false;
    if (!takeState(plugin, out)) {
        plugin->destroy(plugin);
        return false;
    }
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
                  RenderResult& mix, Outputs& out) {
    for (const auto& [preset, midi] : options.layers) {
        Options layer = options;
        layer.presetPath = preset;
        layer.midiPath = midi;
        RenderResult result;
        if (!renderSound(module, layer, render, result, out)) return false;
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

// Keeps standard output for the WAV or the state alone and sends everything else printed there,
// the plug-in's own output included, to standard error. Returns their descriptor.
int takeStandardOutput() {
    std::fflush(stdout);
    const int kept = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 0);
    if (kept >= 0) ::dup2(STDERR_FILENO, STDOUT_FILENO);
    return kept;
}

// Sets the sound up and saves its state, rendering nothing.
int saveStateOnly(const PluginModule& module, const Options& options, Outputs& out) {
    HeadlessHost host;
    const clap_plugin_t* plugin = createWithSound(module, host, options);
    if (!plugin) return 1;
    const bool saved = takeState(plugin, out) && finishOutputs(out);
    plugin->destroy(plugin);
    return saved ? 0 : 1;
}

// Renders the sound and writes it with the state.
int renderToFiles(const PluginModule& module, const Options& options, Outputs& out) {
    RenderSettings render;
    RenderResult result;
    const bool rendered = options.layers.empty()
                              ? renderSound(module, options, render, result, out)
                              : renderLayers(module, options, render, result, out);
    if (!rendered) return 1;
    std::string error;
    const int rate = static_cast<int>(std::lround(render.sampleRate));
    std::error_code reason;
    const auto toWav = [&](std::string_view bytes) { return reason = out.wav.write(bytes); };
    if (!writeStereoWav(toWav, result.interleaved, rate, error)) {
        std::fprintf(stderr, "zv-host: cannot write %s: %s\n", out.wav.path().c_str(),
                     reason ? out.wav.problem(reason).c_str() : error.c_str());
        return 1;
    }
    if (!finishOutputs(out)) return 1;
    const double peakDb = result.peak > 0.0f ? 20.0 * std::log10(result.peak) : -INFINITY;
    // What was rendered, counted from the frames, not what was asked for.
    const double renderedSeconds =
        static_cast<double>(result.interleaved.size() / 2) / render.sampleRate;
    std::printf("Rendered  %.2f s at %.0f Hz, blocks of %u, %d note ends, peak %.1f dBFS\n",
                renderedSeconds, render.sampleRate, render.blockSize, result.noteEnds, peakDb);
    std::printf("Wrote     %s\n", out.wav.path().c_str());
    return result.processErrors == 0 ? 0 : 1;
}

int run(const Options& options, ovcli::RunFiles& files) {
    // Taken before the module opens: nothing the plug-in prints may land in the WAV or the state.
    const bool toStandardOutput =
        namesStandardOutput(options.outPath) || namesStandardOutput(options.saveStatePath);
    const int standardOutput = toStandardOutput ? takeStandardOutput() : -1;
    if (toStandardOutput && standardOutput < 0) {
        std::fprintf(stderr, "zv-host: no standard output: %s\n", std::strerror(errno));
        return 1;
    }
    const auto output = [&](const std::string& path, const char* option) {
        return Output(path, files.take(option), namesStandardOutput(path) ? standardOutput : -1);
    };
    Outputs out{output(options.outPath, "--out"),
                output(options.saveStatePath, "--save-state"),
                output(options.editorShotPath, "--editor-shot"),
                {}};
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
    if (options.editor) return runEditor(module, options, out);
    if (options.outPath.empty()) return saveStateOnly(module, options, out);
    return renderToFiles(module, options, out);
}

} // namespace
} // namespace zvhost

int main(int argc, char** argv) {
    ovos::removeTemporariesOnTermination();
    ovcli::failWritesIntoClosedPipes();
    const ovcli::CommandLine line(
        argc, argv, "zv-host", zvhost::kOptions,
        {"PLUGIN.clap [--midi] [--out] [--rate] [--block] [--seconds] [--load-state] [--preset] "
         "[--tuning] [--param]... [--save-state] [--quiet]",
         "PLUGIN.clap --layer... [--out]", "PLUGIN.clap --presets",
         "PLUGIN.clap --editor [--editor-size] [--save-state]",
         "PLUGIN.clap --editor-shot [--editor-size]"});
    if (line.stop()) return ovcli::end(*line.stop());
    ovcli::RunFiles files(line);
    zvhost::Options options;
    if (const auto stop = zvhost::readOptions(line, files, options)) return ovcli::end(*stop);
    return zvhost::run(options, files);
}
