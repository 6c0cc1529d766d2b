// zv-standalone: Zorvalinth as a program of its own. It loads Zorvalinth.clap through clap_entry as
// any host does, shows the editor in a window, plays through an audio device and takes notes from
// MIDI inputs; the plug-in's settings page chooses the devices through the standalone host's
// device extension.
#include "platform/commandline/CommandLine.h"
#include "platform/commandline/RunFiles.h"
#include "platform/gui/window/window_program.h"
#include "platform/os/SharedFile.h"
#include "tools/headless/EditorHost.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/SoundSetup.h"
#include "tools/standalone/DeviceExtension.h"
#include "tools/standalone/StandaloneEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kHostName[] = "CLAP-Wrapper-As-Standalone";

// The engine while it may play. A library that ends the process with exit() runs the static
// destructors, the plug-in's among them: the audio thread must be out of the plug-in by then.
zvstandalone::StandaloneEngine* gPlaying = nullptr;

void shutOutAudioAtExit() {
    if (gPlaying) gPlaying->shutOutAudio();
}

// At most a day: a longer run is one until the window is closed.
constexpr double kMostSeconds = 86400.0;

using ovcli::Role;
constexpr ovcli::Option kOptions[] = {
    {.name = "Zorvalinth.clap",
     .role = Role::FileRead,
     .help = "the plug-in to play (when not given: Zorvalinth.clap next to this program, in "
             "~/.clap or in /usr/lib/clap)"},
    {.name = "--no-editor", .help = "plays without a window (stop with Ctrl+C)"},
    {.name = "--seconds",
     .role = Role::Number,
     .value = "S",
     .help = "quits after S seconds",
     .range = {.most = kMostSeconds, .aboveLeast = true}},
    {.name = "--param",
     .role = Role::Text,
     .value = "ID=TEXT",
     .help = "sets the parameter ID from its display text before playing, each ID once",
     .repeats = true},
};

struct Options {
    std::string module;
    bool editor = true;
    double seconds = -1.0; // run until closed or signalled
    std::vector<std::pair<clap_id, std::string>> params;
};

// Zorvalinth.clap next to this program, else in the user's or the system's CLAP folder.
std::filesystem::path defaultModule() {
    std::error_code ec;
    const auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::vector<std::filesystem::path> places;
    if (!ec) places.push_back(self.parent_path() / "Zorvalinth.clap");
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        places.push_back(std::filesystem::path(home) / ".clap/Zorvalinth.clap");
    places.push_back("/usr/lib/clap/Zorvalinth.clap");
    for (const auto& p : places)
        if (std::filesystem::exists(p, ec)) return p;
    return places.front();
}

// Reads the options of `line` into `o` and checks the plug-in's file; what stops the run, if
// anything does.
std::optional<ovcli::Stop> readOptions(const ovcli::CommandLine& line, Options& o) {
    o.module = line.value("Zorvalinth.clap");
    o.editor = !line.has("--no-editor");
    o.seconds = line.number("--seconds", o.seconds);
    if (auto stop = zvhost::parameterValues(line, o.params)) return stop;
    ovcli::RunFiles files(line);
    if (o.module.empty()) {
        o.module = defaultModule().string();
        files.add("Zorvalinth.clap", o.module, Role::FileRead);
    }
    return files.check();
}

// "1 time", "2 times".
std::string counted(std::uint64_t n, const char* noun) {
    return std::to_string(n) + " " + noun + (n == 1 ? "" : "s");
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The main loop's turns: the engine's, with what changed in the sound said on stdout, and the
// longest time between two turns (what a window waits to be answered at worst).
class MainLoop {
public:
    explicit MainLoop(zvstandalone::StandaloneEngine& engine) : engine_(engine) {}

    void turn() {
        const auto now = std::chrono::steady_clock::now();
        if (turns_++ > 0) longest_ = std::max(longest_, now - last_);
        last_ = now;
        engine_.idle();
        report();
    }
    // Says how the sound plays, and what keeps MIDI from being heard; again whenever that
    // changes.
    void report() {
        const auto s = engine_.state();
        if (s.midiMessage != midiSaid_) {
            midiSaid_ = s.midiMessage;
            if (!midiSaid_.empty()) say("zv-standalone: " + midiSaid_ + "\n");
        }
        if (s.opening && !s.running) return;
        char line[2048];
        if (s.running)
            std::snprintf(line, sizeof line,
                          "zv-standalone: playing through %s \"%s\" at %d Hz, %d frames%s%s\n",
                          s.driver.c_str(), engine_.playing().c_str(), s.sampleRate, s.bufferSize,
                          s.message.empty() ? "" : "; ", s.message.c_str());
        else
            std::snprintf(line, sizeof line, "zv-standalone: no audio: %s\n", s.message.c_str());
        if (said_ == line) return;
        said_ = line;
        say(said_);
    }
    [[nodiscard]] double longestMs() const {
        return std::chrono::duration<double, std::milli>(longest_).count();
    }

private:
    static void say(const std::string& line) {
        std::fputs(line.c_str(), stdout);
        std::fflush(stdout);
    }

    zvstandalone::StandaloneEngine& engine_;
    std::string said_;
    std::string midiSaid_;
    std::chrono::steady_clock::time_point last_;
    std::chrono::steady_clock::duration longest_{};
    std::uint64_t turns_ = 0;
};

void runWithoutEditor(MainLoop& loop, zvhost::HeadlessHost& host, const clap_plugin_t* plugin,
                      const kit::WindowProgram& program, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!program.stopped() && (seconds < 0 || secondsSince(start) < seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (host.callbackRequested.exchange(false)) plugin->on_main_thread(plugin);
        loop.turn();
    }
}

// The lines the program ends with.
void printSummary(const zvstandalone::StandaloneEngine& engine, const MainLoop& loop) {
    std::printf("zv-standalone: the audio device opened %s; longest main-loop turn %.0f ms\n",
                counted(engine.opens(), "time").c_str(), loop.longestMs());
    const auto load = engine.load();
    std::printf("zv-standalone: %s reported; audio callback busy %.1f %% of its block's time "
                "on average, %.1f %% at most, longer than its block %s in %s\n",
                counted(engine.xruns(), "output underflow").c_str(), 100.0 * load.mean,
                100.0 * load.max, counted(load.late, "time").c_str(),
                counted(load.callbacks, "callback").c_str());
    std::fflush(stdout); // before what the end says on stderr
}

void runWithEditor(zvhost::EditorHost& editor, const kit::WindowProgram& program, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!program.stopped() && !editor.closed() && (seconds < 0 || secondsSince(start) < seconds))
        editor.run(100);
}

// The installer reads the installed program's version from this marker, as it does the plug-in's.
[[gnu::used]] constexpr char kVersionMarker[] = "com.ostrova.version=1.0.0";

} // namespace

int main(int argc, char** argv) {
    const ovcli::CommandLine line(argc, argv, "zv-standalone", kOptions,
                                  {"[Zorvalinth.clap] [--no-editor] [--seconds] [--param]..."});
    if (line.stop()) return ovcli::end(*line.stop());
    Options options;
    if (const auto stop = readOptions(line, options)) return ovcli::end(*stop);
    std::string error;
    // However the run ends (the window closed or destroyed, its display lost, Ctrl-C, SIGTERM or
    // SIGHUP) it ends as one: the editor destroyed, with what was typed and not yet entered, the
    // device closed and the summary printed; a signal then ends the program.
    kit::WindowProgram program;

    zvhost::PluginModule module;
    if (!module.open(options.module, error)) {
        std::fprintf(stderr, "zv-standalone: %s\n", error.c_str());
        return 1;
    }
    zvhost::HeadlessHost host(kHostName);
    host.useAudioThreads();
    const clap_plugin_factory_t* factory = module.factory();
    const clap_plugin_descriptor_t* desc = factory->get_plugin_count(factory) > 0
                                               ? factory->get_plugin_descriptor(factory, 0)
                                               : nullptr;
    const clap_plugin_t* plugin =
        desc ? factory->create_plugin(factory, host.host(), desc->id) : nullptr;
    if (!plugin) {
        std::fprintf(stderr, "zv-standalone: the module holds no plug-in to create\n");
        return 1;
    }
    {
        zvstandalone::StandaloneEngine engine(host, plugin,
                                              zvstandalone::StandaloneSettings::file());
        const auto* extension = zvstandalone::deviceExtension(engine);
        host.moreExtensions = [extension](const char* id) -> const void* {
            return std::strcmp(id, CLAP_EXT_STANDALONE_FEATURES) == 0 ? extension : nullptr;
        };
        // Before init: the plug-in looks for the editor's host extensions there.
        zvhost::EditorHost editor(host, program);
        editor.title = "Zorvalinth";
        MainLoop loop(engine);
        editor.onIdle = [&loop] { loop.turn(); };
        if (!plugin->init(plugin)) {
            std::fprintf(stderr, "zv-standalone: the plug-in failed to initialise\n");
            plugin->destroy(plugin);
            return 1;
        }
        if (!zvhost::setParameterTexts(plugin, zvhost::PluginExtensions(plugin), options.params,
                                       error)) {
            std::fprintf(stderr, "zv-standalone: %s\n", error.c_str());
            host.moreExtensions = nullptr;
            plugin->destroy(plugin);
            return 1;
        }
        if (const clap_plugin_params_t* params = zvhost::PluginExtensions(plugin).params)
            for (const auto& [id, text] : options.params)
                if (const std::string note = zvhost::rangeEndNote(plugin, params, id, text);
                    !note.empty())
                    std::fprintf(stderr, "zv-standalone: %s\n", note.c_str());
        engine.start();
        // Registered once the plug-in has been set up and has played, so it runs before the
        // destructors of what it set up.
        gPlaying = &engine;
        std::atexit(shutOutAudioAtExit);
        loop.report();

        if (options.editor && !editor.open(plugin, 0, 0, error)) {
            std::fprintf(stderr, "zv-standalone: %s; playing without the editor\n", error.c_str());
            options.editor = false;
        }
        if (options.editor)
            runWithEditor(editor, program, options.seconds);
        else
            runWithoutEditor(loop, host, plugin, program, options.seconds);
        editor.close();
        engine.stop();
        gPlaying = nullptr;
        printSummary(engine, loop);
        host.moreExtensions = nullptr;
        plugin->destroy(plugin);
    }
    // A device choice still waiting for another program's lock, or a change the plug-in could not
    // save, is named and fails the run.
    const bool unsaved = ovos::sayUnsavedChanges("zv-standalone");
    return unsaved || host.changesNotSaved ? 1 : 0;
}
