// Cost of the effect chain per stereo frame at 48 kHz, run as the plug-in runs it: one
// parameter update and one process call per 16-frame sub-block. Arg: the slot switched in
// (0 compressor .. 5 phaser), or 6 for all six at once. Read "per_frame".

#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "engine/EffectChain.h"

#include <benchmark/benchmark.h>

#include <random>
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

} // namespace
