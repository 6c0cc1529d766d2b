// zv-standalone: Zorvalinth as a program of its own. It loads Zorvalinth.clap through clap_entry as
// any host does, shows the editor in a window, plays through an audio device and takes notes from
// MIDI inputs; the plug-in's settings page chooses the devices through the standalone host's
// device extension.
#include "tools/headless/EditorHost.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/SoundSetup.h"
#include "tools/standalone/DeviceExtension.h"
#include "tools/standalone/StandaloneEngine.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char kHostName[] = "CLAP-Wrapper-As-Standalone";

std::atomic<bool> gQuit{false};

struct Options {
    std::string module;
    bool editor = true;
    double seconds = -1.0; // run until closed or signalled
    std::vector<std::pair<clap_id, std::string>> params;
};

void usage() {
    std::fprintf(stderr,
                 "usage: zv-standalone [Zorvalinth.clap] [--no-editor] [--seconds S]\n"
                 "  Without a module path: Zorvalinth.clap next to this program, in ~/.clap or\n"
                 "  in /usr/lib/clap.\n"
                 "  --no-editor  play without a window (stop with Ctrl+C)\n"
                 "  --seconds S  quit after S seconds\n"
                 "  --param ID=TEXT  set a parameter from its display text before playing\n");
}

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

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--no-editor") {
            o.editor = false;
        } else if (a == "--seconds" && i + 1 < argc) {
            const char* v = argv[++i];
            const auto [end, ec] = std::from_chars(v, v + std::strlen(v), o.seconds);
            if (ec != std::errc{} || *end || o.seconds < 0) return false;
        } else if (a == "--param" && i + 1 < argc) {
            const std::string v = argv[++i];
            const auto eq = v.find('=');
            clap_id id = 0;
            const auto [end, ec] = std::from_chars(v.data(), v.data() + std::min(eq, v.size()), id);
            if (eq == std::string::npos || ec != std::errc{} || end != v.data() + eq) return false;
            o.params.emplace_back(id, v.substr(eq + 1));
        } else if (!a.empty() && a[0] != '-' && o.module.empty()) {
            o.module = a;
        } else {
            return false;
        }
    }
    if (o.module.empty()) o.module = defaultModule().string();
    return true;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void runWithoutEditor(zvstandalone::StandaloneEngine& engine, zvhost::HeadlessHost& host,
                      const clap_plugin_t* plugin, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!gQuit && (seconds < 0 || secondsSince(start) < seconds)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (host.callbackRequested.exchange(false)) plugin->on_main_thread(plugin);
        engine.idle();
    }
}

void runWithEditor(zvhost::EditorHost& editor, double seconds) {
    const auto start = std::chrono::steady_clock::now();
    while (!gQuit && !editor.closed() && (seconds < 0 || secondsSince(start) < seconds))
        editor.run(100);
}

// The installer reads the installed program's version from this marker, as it does the plug-in's.
[[gnu::used]] constexpr char kVersionMarker[] = "com.ostrova.version=1.0.0";

} // namespace

int main(int argc, char** argv) {
    Options options;
    if (!parse(argc, argv, options)) {
        usage();
        return 2;
    }
    std::signal(SIGINT, [](int) { gQuit = true; });
    std::signal(SIGTERM, [](int) { gQuit = true; });

    zvhost::PluginModule module;
    std::string error;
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
        zvhost::EditorHost editor(host);
        editor.title = "Zorvalinth";
        editor.onIdle = [&engine] { engine.idle(); };
        if (!plugin->init(plugin)) {
            std::fprintf(stderr, "zv-standalone: the plug-in failed to initialise\n");
            plugin->destroy(plugin);
            return 1;
        }
        if (!options.params.empty() &&
            !zvhost::setParameterTexts(plugin, zvhost::PluginExtensions(plugin), options.params,
                                       error))
            std::fprintf(stderr, "zv-standalone: %s\n", error.c_str());
        engine.start();
        const auto state = engine.state();
        if (state.running)
            std::printf("zv-standalone: playing through %s \"%s\" at %d Hz, %d frames\n",
                        state.driver.c_str(), engine.settings().output.c_str(), state.sampleRate,
                        state.bufferSize);
        else
            std::printf("zv-standalone: no audio: %s\n", state.message.c_str());
        std::fflush(stdout);

        if (options.editor && !editor.open(plugin, 0, 0, error)) {
            std::fprintf(stderr, "zv-standalone: %s; playing without the editor\n", error.c_str());
            options.editor = false;
        }
        if (options.editor)
            runWithEditor(editor, options.seconds);
        else
            runWithoutEditor(engine, host, plugin, options.seconds);
        editor.close();
        engine.stop();
        const auto load = engine.load();
        std::printf("zv-standalone: %llu output underflows reported; audio callback busy %.1f %% "
                    "of its block's time on average, %.1f %% at most, longer than its block %llu "
                    "times in %llu callbacks\n",
                    static_cast<unsigned long long>(engine.xruns()), 100.0 * load.mean,
                    100.0 * load.max, static_cast<unsigned long long>(load.late),
                    static_cast<unsigned long long>(load.callbacks));
        host.moreExtensions = nullptr;
        plugin->destroy(plugin);
    }
    return 0;
}
