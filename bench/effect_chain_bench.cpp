// Cost of the effect chain per stereo frame at 48 kHz, run as the plug-in runs it: one
// parameter update and one process call per 16-frame sub-block. Arg: the slot switched in
// (0 compressor .. 5 phaser), or 6 for all six at once. Read "per_frame".
//
// BM_RestingModulation: the same chain resting on silence with only the modulation effect in,
// swept as presets sweep it, in each of its modes (arg: the mode), against every effect
// bypassed in the same run. Read "ratio" (a resting effect's cost over its bypassed self; goal:
// next to 1) and "per_frame" over BM_Calibration's time.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "engine/EffectChain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <random>
#include <utility>
#include <vector>

namespace {

using zorvalinth::ParameterRig;
using zorvalinth::dsp::EffectChain;

constexpr int kSubBlock = 16;
constexpr int kFrames = 4800;
constexpr int kAllSlots = EffectChain::kSlotCount;

void BM_EffectChain(benchmark::State& state) {
    ParameterRig rig;
    EffectChain chain(rig);
    chain.prepare(48000.0, kSubBlock);
    const auto slot = static_cast<int>(state.range(0));
    for (int s = 0; s < EffectChain::kSlotCount; ++s)
        if (slot == kAllSlots || s == slot)
            rig.find(5000 + 32 * static_cast<uint32_t>(s))->setPlain(0.0);
    rig.find(5130)->setPlain(2.0); // distortion "Saturate", so the slot does real work
    chain.updateParameters();

    std::mt19937 rng(3);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> input(kFrames);
    for (float& x : input)
        x = dist(rng);
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        left = input;
        right = input;
        for (int i = 0; i < kFrames; i += kSubBlock) {
            chain.updateParameters();
            chain.process(&left[i], &right[i], kSubBlock);
        }
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    state.SetLabel(slot == kAllSlots ? "all six" : zorvalinth::effectName(slot));
    // Seconds per stereo frame, shown with an SI prefix ("35.8n" is 35.8 ns).
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(kFrames),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}
BENCHMARK(BM_EffectChain)->DenseRange(0, kAllSlots);

constexpr int kModeCount = 4;

// A chain resting on silence: the modulation effect in `mode` (swept as the factory pads sweep
// it), or every effect bypassed for mode -1.
class RestingChain {
public:
    explicit RestingChain(int mode) : chain_(rig_) {
        chain_.prepare(48000.0, kSubBlock);
        if (mode >= 0) {
            namespace param = zorvalinth::param;
            const std::pair<uint32_t, double> settings[] = {
                {static_cast<uint32_t>(param::effectBypass(3)), 0.0},
                {param::kMesqMode, static_cast<double>(mode)},
                {param::kFlangeDepth, 36.0},
                {param::kFlangeRate, 0.17},
                {param::kFlangeRegen, -17.0},
                {param::kChorusDepth, 40.0},
                {param::kChorusRate, 0.3},
                {param::kVaporDepth, 60.0},
                {param::kShiftDepth, 30.0},
                {param::kShiftRate, 0.2},
                {param::kShiftAmount, 40.0}};
            for (const auto& [id, value] : settings)
                rig_.find(id)->setPlain(value);
        }
        chain_.updateParameters();
        run(10 * 48000); // rings out and rests
    }
    void run(int frames) {
        for (int i = 0; i < frames; i += kSubBlock) {
            std::fill(silence_.begin(), silence_.end(), 0.0f);
            chain_.updateParameters();
            chain_.process(silence_.data(), silence_.data() + kSubBlock, kSubBlock);
        }
    }
    [[nodiscard]] bool resting() const { return chain_.resting() || !chain_.anyActive(); }

private:
    ParameterRig rig_;
    EffectChain chain_;
    std::array<float, 2 * kSubBlock> silence_{};
};

void BM_RestingModulation(benchmark::State& state) {
    const auto mode = static_cast<int>(state.range(0));
    RestingChain resting(mode), bypassed(-1);
    if (!resting.resting()) {
        state.SkipWithError("the chain does not rest");
        return;
    }
    constexpr int kBlock = 4800;
    double restingSeconds = 0.0, bypassedSeconds = 0.0;
    const auto timed = [](RestingChain& chain) {
        const auto start = std::chrono::steady_clock::now();
        chain.run(kBlock);
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    for (auto _ : state) {
        const double t = timed(resting);
        state.SetIterationTime(t);
        restingSeconds += t;
        bypassedSeconds += timed(bypassed);
    }
    const auto perFrame = [&](double seconds) {
        return seconds * 1e9 / (static_cast<double>(state.iterations()) * kBlock);
    };
    state.SetLabel(ovsp_Meshtide::modeName(mode));
    state.counters["ns_per_frame"] = perFrame(restingSeconds);
    state.counters["bypassed_ns_per_frame"] = perFrame(bypassedSeconds);
    state.counters["ratio"] = restingSeconds / bypassedSeconds;
}
BENCHMARK(BM_RestingModulation)->DenseRange(0, kModeCount - 1)->UseManualTime();

} // namespace
