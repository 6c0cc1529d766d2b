// Cost of each effect processor alone at 48 kHz, in the effect chain's 16-frame sub-blocks, with
// the rig's default settings switched on. Reported as time per stereo frame ("per_frame"). Goal:
// every effect under 7 times renderBareVoices at 8 voices ("ns_per_voice_sample") of the same run.

#include "platform/ovsp/ovsp_Grindel.h"
#include "platform/ovsp/ovsp_Halvane.h"
#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "platform/ovsp/ovsp_Swirlane.h"
#include "platform/ovsp/ovsp_multiband_pressa_stereo.h"

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kSubBlock = 16;
// The 4800 frames are a multiple of kSubBlock, so copy_n never reads past the end before position
// wraps to 0.
constexpr int kFrames = 4800; // 100 ms of input, looped

struct StereoInput {
    StereoInput() : left(kFrames), right(kFrames) {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (int i = 0; i < kFrames; ++i) {
            left[i] = dist(rng);
            right[i] = dist(rng);
        }
    }
    std::vector<float> left, right;
};

// Runs `process(left, right, frames)` over the looped input in sub-blocks and reports the time
// per stereo frame.
template <typename Process> void runFrames(benchmark::State& state, Process&& process) {
    // The input is static, so it is built once and shared by every benchmark in this file, and the
    // noise is identical across effects.
    static const StereoInput input;
    // Each iteration copies the next 16 frames into these small buffers and processes them in
    // place, so an iteration times one sub-block rather than a whole buffer.
    std::array<float, kSubBlock> l{}, r{};
    int position = 0;
    for (auto _ : state) {
        std::copy_n(input.left.begin() + position, kSubBlock, l.begin());
        std::copy_n(input.right.begin() + position, kSubBlock, r.begin());
        process(l.data(), r.data(), kSubBlock);
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        // The read position steps through 300 sub-blocks and then wraps: 4784 + 16 = 4800 gives 0.
        position = (position + kSubBlock) % kFrames;
    }
    // Iterations × 16 frames, divided by the elapsed time (kIsRate) and then inverted (kInvert),
    // gives seconds per stereo frame.
    state.counters["per_frame"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kSubBlock,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_Pressa(benchmark::State& state) {
    ovsp_multiband_pressa_stereo fx;
    fx.setSampleRate(kRate);
    // Depth and time are set halfway.
    fx.setDepth(0.5f);
    fx.setTime(0.5f);
    runFrames(state, [&](float* l, float* r, int frames) { fx.processBlock(l, r, frames); });
}
BENCHMARK(BM_Pressa);

// Argument: the algorithm, knobs at 50 %.
void BM_Grindel(benchmark::State& state) {
    // Grindel is run as two instances, one for each channel, and processPair processes the pair
    // together in place. Wet at 1 makes the output wholly processed.
    ovsp_Grindel left, right;
    for (ovsp_Grindel* fx : {&left, &right}) {
        fx->setSampleRate(kRate);
        fx->setParameter(ovsp_Grindel::kWet, 1.0f);
        fx->setParameter(ovsp_Grindel::kAlgorithm, static_cast<float>(state.range(0)));
        for (const int knob : {ovsp_Grindel::kKnob1, ovsp_Grindel::kKnob2, ovsp_Grindel::kKnob3})
            fx->setParameter(knob, 0.5f);
    }
    state.SetLabel(ovsp_Grindel::modeName(static_cast<int>(state.range(0))));
    runFrames(state, [&](float* l, float* r, int frames) {
        ovsp_Grindel::processPair(left, right, l, r, l, r, frames);
    });
}
// DenseRange registers one run for each algorithm, from 0 to kAlgorithmCount − 1.
BENCHMARK(BM_Grindel)->DenseRange(0, ovsp_Grindel::kAlgorithmCount - 1);

// Argument: the mode.
void BM_Meshtide(benchmark::State& state) {
    ovsp_Meshtide fx;
    fx.setSampleRate(kRate);
    for (const int index :
         {ovsp_Meshtide::kChorusMix, ovsp_Meshtide::kDiffusorMix, ovsp_Meshtide::kShifterWet})
        fx.setParameter(index, 1.0f);
    fx.setParameter(ovsp_Meshtide::kMode, static_cast<float>(state.range(0)));
    fx.setParameter(ovsp_Meshtide::kChorusDepth, 0.5f);
    state.SetLabel(ovsp_Meshtide::modeName(static_cast<int>(state.range(0))));
    runFrames(state, [&](float* l, float* r, int frames) { fx.processStereo(l, r, l, r, frames); });
}
BENCHMARK(BM_Meshtide)->DenseRange(0, ovsp_Meshtide::kModeCount - 1);

// The chorus's other voicing, the ensemble, at the mode benchmark's settings.
void BM_MeshtideEnsemble(benchmark::State& state) {
    ovsp_Meshtide fx;
    fx.setSampleRate(kRate);
    // Chorus mix and the ensemble switch are at full, with the mode fixed to the chorus.
    for (const int index : {ovsp_Meshtide::kChorusMix, ovsp_Meshtide::kChorusEnsemble})
        fx.setParameter(index, 1.0f);
    fx.setParameter(ovsp_Meshtide::kMode, static_cast<float>(ovsp_Meshtide::kChorus));
    fx.setParameter(ovsp_Meshtide::kChorusDepth, 0.5f);
    runFrames(state, [&](float* l, float* r, int frames) { fx.processStereo(l, r, l, r, frames); });
}
BENCHMARK(BM_MeshtideEnsemble);

// The rig's defaults: both sections on, A with 12 stages, B with its own input.
void BM_Swirlane(benchmark::State& state) {
    ovsp_Swirlane fx;
    fx.setSampleRate(kRate);
    // The position and source settings come before the table.
    fx.setParameter(ovsp_Swirlane::kFixedPosition, 0.0f);
    fx.setParameter(ovsp_Swirlane::kGen1RateSource, 1.0f);
    fx.setParameter(ovsp_Swirlane::kASweepSource, 1.0f);
    const std::array<std::pair<int, float>, 15> defaults = {{{ovsp_Swirlane::kGen1Rate, 1.63f},
                                                             {ovsp_Swirlane::kGen1Shape, 1.0f},
                                                             {ovsp_Swirlane::kGen2Rate, 2.65f},
                                                             {ovsp_Swirlane::kGen2Shape, 1.0f},
                                                             {ovsp_Swirlane::kAActive, 1.0f},
                                                             {ovsp_Swirlane::kAStages, 1.0f},
                                                             {ovsp_Swirlane::kADepth, 10.0f},
                                                             {ovsp_Swirlane::kARegen, 7.08f},
                                                             {ovsp_Swirlane::kBActive, 1.0f},
                                                             {ovsp_Swirlane::kBStages, 0.0f},
                                                             {ovsp_Swirlane::kBInput, 2.0f},
                                                             {ovsp_Swirlane::kBDepth, 8.34f},
                                                             {ovsp_Swirlane::kBRegen, 7.64f},
                                                             {ovsp_Swirlane::kBSweepSource, 1.0f},
                                                             {ovsp_Swirlane::kBDirection, 1.0f}}};
    for (const auto& [index, value] : defaults)
        fx.setParameter(index, value);
    runFrames(state, [&](float* l, float* r, int frames) { fx.processStereo(l, r, l, r, frames); });
}
BENCHMARK(BM_Swirlane);

void BM_Murkline(benchmark::State& state) {
    ovsp_Murkline delay;
    delay.setSampleRate(kRate);
    // These are the same delay settings as the other effects bench, so the two per_frame figures
    // can be compared.
    for (auto [index, value] : {std::pair{ovsp_Murkline::kMix, 1.0f},
                                {ovsp_Murkline::kIndependentTimes, 1.0f},
                                {ovsp_Murkline::kTimeLeft, 350.0f},
                                {ovsp_Murkline::kTimeRight, 500.0f},
                                {ovsp_Murkline::kRegenDb, -6.0f},
                                {ovsp_Murkline::kSaturation, 0.3f},
                                {ovsp_Murkline::kLfoRateHz, 0.5f},
                                {ovsp_Murkline::kLfoDepth, 0.2f}})
        delay.setParameter(index, value);
    runFrames(state,
              [&](float* l, float* r, int frames) { delay.processStereo(l, r, l, r, frames); });
}
BENCHMARK(BM_Murkline);

// Argument: the algorithm (plate, ambience, hall).
void BM_Halvane(benchmark::State& state) {
    ovsp_Halvane reverb;
    reverb.setSampleRate(kRate);
    // The benchmark argument selects the reverb algorithm, with the decay fixed at 3 seconds.
    reverb.setParameter(ovsp_Halvane::kAlgorithm, static_cast<float>(state.range(0)));
    reverb.setParameter(ovsp_Halvane::kDecaySeconds, 3.0f);
    state.SetLabel(ovsp_Halvane::modeName(static_cast<int>(state.range(0))));
    runFrames(state,
              [&](float* l, float* r, int frames) { reverb.processStereo(l, r, l, r, frames); });
}
BENCHMARK(BM_Halvane)
    ->Arg(ovsp_Halvane::kPlate)
    ->Arg(ovsp_Halvane::kAmbience)
    ->Arg(ovsp_Halvane::kHall);

} // namespace
