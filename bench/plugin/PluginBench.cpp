// Cost of the whole plug-in as a host sees it: the built module opened through dlopen and
// clap_entry, one instance made by its factory, parameters sent through params.flush, then blocks
// of 256 frames at 48 kHz through process with the notes held. Compare "ns_per_voice_sample" with
// renderBareVoices (the calibration kernel) from the same run; an idle instance reads
// "ns_per_frame" (goal: silent with the reverb on at most 1.5 times silent with every effect
// bypassed).

#include "BlockPlayer.h"
#include "core/ParameterIds.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"
#include "tools/headless/SoundSetup.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace param = zorvalinth::param;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kFrames = 256;
constexpr int kVoices = 8;
constexpr int kSettleBlocks = 100;     // half a second: the envelopes sustain after that
constexpr int kIdleSettleBlocks = 750; // four seconds: silent effects have come to rest

// Idle: no note. Default: the default sound. EqualWork: the chain 1 -> 2 -> 3 -> 4 at 80 %
// with Xmod 50 % and Regen 30 %, the work of the calibration kernel plus operator 4's feedback.
// Heavy: every operator audible with warp, Xmod, Regen, fold, spread, sub, noise, the ladder
// filter and LPG Both.
enum Patch { Idle, Default, EqualWork, Heavy };
// Which effects are switched in.
enum Effects { NoEffects, AllEffects, ReverbOnly };

using Setting = std::pair<param::ParamId, double>;

std::vector<Setting> patchSettings(Patch patch) {
    std::vector<Setting> s;
    if (patch == EqualWork) {
        s.emplace_back(param::kAlgorithm, 9.0); // "10": 1 -> 2 -> 3 -> 4
        for (int op = 0; op < 4; ++op)
            s.emplace_back(param::level(op), 80.0);
        s.emplace_back(param::kXmod, 50.0);
        s.emplace_back(param::kRegen, 30.0);
    } else if (patch == Heavy) {
        s.emplace_back(param::kAlgorithm, 3.0); // operator 1 into 2, 3 and 4
        for (int op = 0; op < 4; ++op) {
            s.emplace_back(param::level(op), 80.0);
            s.emplace_back(param::warp(op), op % 2 ? -50.0 : 50.0);
        }
        s.insert(s.end(), {{param::kXmod, 40.0},
                           {param::kRegen, 40.0},
                           {param::kFold, 50.0},
                           {param::kSpread, 100.0},
                           {param::kSubLevel, 50.0},
                           {param::kSubWarp, 30.0},
                           {param::kNoiseLevel, 20.0},
                           {param::kNoiseWidth, 50.0},
                           {param::kFilterType, 4.0}, // ladder low pass
                           {param::kFilterFreq, 2000.0},
                           {param::kFilterQ, 50.0},
                           {param::kFilterDrive, 30.0},
                           {param::kOutputStage, 2.0}}); // LPG Both
    }
    return s;
}

const zvhost::PluginModule& module() {
    static zvhost::PluginModule opened;
    static const bool ok = [] {
        std::string error;
        if (opened.open(ZV_MODULE_PATH, error)) return true;
        std::fprintf(stderr, "cannot open %s: %s\n", ZV_MODULE_PATH, error.c_str());
        return false;
    }();
    if (!ok) std::exit(1);
    return opened;
}

void processPlugin(benchmark::State& state) {
    const auto patch = static_cast<Patch>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const auto effects = static_cast<Effects>(state.range(2));
    const clap_plugin_factory_t* factory = module().factory();
    const clap_plugin_t* plugin = factory->create_plugin(
        factory, &zvbench::kSilentHost, factory->get_plugin_descriptor(factory, 0)->id);
    plugin->init(plugin);

    clap::helpers::InputEvents settings;
    const double oversampling = factor == 8 ? 3.0 : factor == 4 ? 2.0 : factor == 2 ? 1.0 : 0.0;
    settings.add(clap::helpers::paramValueEvent(param::kOversampling, oversampling));
    for (int slot = 0; slot < 6; ++slot)
        settings.add(clap::helpers::paramValueEvent(
            param::effectBypass(slot),
            effects == AllEffects || (effects == ReverbOnly && slot == 2) ? 0.0 : 1.0));
    for (const auto& [id, value] : patchSettings(patch))
        settings.add(clap::helpers::paramValueEvent(id, value));
    clap::helpers::OutputEvents out;
    static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS))
        ->flush(plugin, settings.list(), out.list());
    plugin->activate(plugin, kRate, 1, kFrames);
    plugin->start_processing(plugin);

    clap::helpers::InputEvents chord;
    const int voices = patch == Idle ? 0 : kVoices;
    for (int16_t k = 0; k < voices; ++k)
        chord.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, k, 0, 0, 48 + 5 * k, 0.8));
    {
        zvbench::BlockPlayer player(plugin, kFrames);
        player.start(chord.list());
        player.settle(patch == Idle ? kIdleSettleBlocks : kSettleBlocks);
        player.measure(state);
    }
    state.counters["ns_per_frame"] =
        benchmark::Counter(kFrames * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
    if (voices > 0)
        state.counters["ns_per_voice_sample"] = benchmark::Counter(
            static_cast<double>(voices) * kFrames * 1e-9,
            benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    plugin->stop_processing(plugin);
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

void pluginArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"patch", "factor", "effects"});
    for (int patch : {Idle, Default, EqualWork, Heavy})
        for (int factor : {1, 8})
            for (int effects : {NoEffects, AllEffects, ReverbOnly})
                if (effects != ReverbOnly || patch == Idle) b->Args({patch, factor, effects});
}

BENCHMARK(processPlugin)->Apply(pluginArguments);

// What a host spends to bring an instance up: create, init and activate at 48 kHz with blocks of
// up to 256 frames (and destroy, to go again). Goal: at most 0.9 of BM_Calibration of the same
// run, a tenth of the cost while every delay memory was cleared at creation and again at
// activation.
//
// Fixed mmap and trim thresholds give every memory fresh pages from the system, as a host's
// first instances get them; left dynamic, the allocator keeps the pages the last iteration freed
// and the clearing of untouched memory would go unmeasured.
void createAndActivate(benchmark::State& state) {
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
    const clap_plugin_factory_t* factory = module().factory();
    const char* id = factory->get_plugin_descriptor(factory, 0)->id;
    for (auto _ : state) {
        const clap_plugin_t* plugin = factory->create_plugin(factory, &zvbench::kSilentHost, id);
        plugin->init(plugin);
        plugin->activate(plugin, kRate, 1, kFrames);
        benchmark::DoNotOptimize(plugin);
        plugin->deactivate(plugin);
        plugin->destroy(plugin);
    }
}
BENCHMARK(createAndActivate)->Unit(benchmark::kMillisecond);

// Each preset shipped with the product, with eight voices held (the chord the preset check plays),
// after half a second. "core_percent" is the share of one core at 48 kHz; compare
// "ns_per_voice_sample" with renderBareVoices at 8 voices. Goal: every preset at most 3 %, the
// costliest at most 6 times the kernel. Run with --benchmark_filter=factoryPreset.
void factoryPreset(benchmark::State& state, const std::string& path) {
    const clap_plugin_factory_t* factory = module().factory();
    zvhost::HeadlessHost host;
    const clap_plugin_t* plugin = factory->create_plugin(
        factory, host.host(), factory->get_plugin_descriptor(factory, 0)->id);
    plugin->init(plugin);
    std::string error;
    if (!zvhost::loadPresetFile(plugin, zvhost::PluginExtensions(plugin), host, path, error)) {
        state.SkipWithError(error.c_str());
        plugin->destroy(plugin);
        return;
    }
    plugin->activate(plugin, kRate, 1, kFrames);
    host.enterAudioThread();
    plugin->start_processing(plugin);

    clap::helpers::InputEvents chord;
    int16_t id = 0;
    for (int16_t key : {36, 48, 55, 60, 64, 67, 71, 76})
        chord.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, id++, 0, 0, key, 0.8));
    {
        zvbench::BlockPlayer player(plugin, kFrames);
        player.start(chord.list());
        player.settle(kSettleBlocks);
        player.measure(state);
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        double(kVoices) * kFrames * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["core_percent"] = benchmark::Counter(
        kFrames / (100.0 * kRate),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    plugin->stop_processing(plugin);
    host.leaveAudioThread();
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
}

const bool kFactoryPresetsRegistered = [] {
    for (const auto& [name, path] : zvbench::factoryPresets())
        benchmark::RegisterBenchmark(("factoryPreset/" + name).c_str(), factoryPreset, path);
    return true;
}();

} // namespace
