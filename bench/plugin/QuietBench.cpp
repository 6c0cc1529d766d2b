// What a quiet instance costs a host that keeps calling process: a factory preset loaded, no note,
// blocks of 256 frames at 48 kHz once its effects have come to rest, against the same preset with
// every effect bypassed, block for block in the same run. "ratio" is the preset's time over the
// bypassed one's. Goal: every preset at most 1.5. Run with --benchmark_filter=quietPreset (all of
// them) or name a few, e.g. quietPreset/Factory/Plucks/.
//
// The two instances take turns block by block, so that both see the same machine.

#include "BlockPlayer.h"
#include "core/ParameterIds.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/SoundSetup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

namespace {

namespace param = zorvalinth::param;

constexpr double kRate = 48000.0;
constexpr std::uint32_t kFrames = 256;
constexpr int kRestBlocks = 750; // four seconds: every tail a preset's effects hold has died

// One activated, processing instance of the plug-in made in this process, with a preset loaded.
class QuietInstance {
public:
    QuietInstance(const std::string& preset, bool bypassEffects, std::string& error)
        : object_(new zorvalinth::ZorvalinthPlugin(host_.host())), plugin_(object_->clapPlugin()) {
        plugin_->init(plugin_);
        const zvhost::PluginExtensions ext(plugin_);
        if (!zvhost::loadPresetFile(plugin_, ext, host_, preset, error)) return;
        if (bypassEffects) {
            clap::helpers::InputEvents bypass;
            for (int slot = 0; slot < 6; ++slot)
                bypass.add(clap::helpers::paramValueEvent(param::effectBypass(slot), 1.0));
            clap::helpers::OutputEvents out;
            ext.params->flush(plugin_, bypass.list(), out.list());
        }
        plugin_->activate(plugin_, kRate, 1, kFrames);
        host_.enterAudioThread();
        plugin_->start_processing(plugin_);
        player_ = std::make_unique<zvbench::BlockPlayer>(plugin_, kFrames);
        player_->settle(kRestBlocks);
    }
    ~QuietInstance() {
        if (player_) {
            player_.reset();
            plugin_->stop_processing(plugin_);
            host_.leaveAudioThread();
            plugin_->deactivate(plugin_);
        }
        plugin_->destroy(plugin_);
    }
    QuietInstance(const QuietInstance&) = delete;
    QuietInstance& operator=(const QuietInstance&) = delete;

    // Seconds one more block takes.
    double timeBlock() {
        const auto start = std::chrono::steady_clock::now();
        player_->settle(1);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    zvhost::HeadlessHost host_;
    zorvalinth::ZorvalinthPlugin* object_;
    const clap_plugin_t* plugin_;
    std::unique_ptr<zvbench::BlockPlayer> player_;
};

void quietPreset(benchmark::State& state, const std::string& path) {
    std::string error;
    QuietInstance preset(path, false, error);
    QuietInstance bypassed(path, true, error);
    if (!error.empty()) {
        state.SkipWithError(error.c_str());
        return;
    }
    double presetSeconds = 0.0, bypassedSeconds = 0.0;
    for (auto _ : state) {
        const double t = preset.timeBlock();
        state.SetIterationTime(t);
        presetSeconds += t;
        bypassedSeconds += bypassed.timeBlock();
    }
    const auto perFrame = [&](double seconds) {
        return seconds * 1e9 / (static_cast<double>(state.iterations()) * kFrames);
    };
    state.counters["ns_per_frame"] = perFrame(presetSeconds);
    state.counters["bypassed_ns_per_frame"] = perFrame(bypassedSeconds);
    state.counters["ratio"] = presetSeconds / bypassedSeconds;
}

const bool kQuietPresetsRegistered = [] {
    for (const auto& [name, path] : zvbench::factoryPresets())
        benchmark::RegisterBenchmark(("quietPreset/" + name).c_str(), quietPreset, path)
            ->UseManualTime();
    return true;
}();

} // namespace
