// Cost of the delay and reverb processors per stereo frame at 48 kHz, run in the effect chain's
// 16-frame sub-blocks. Read "per_frame".

#include "engine/ovsp/ovsp_Halvane.h"
#include "engine/ovsp/ovsp_Murkline.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr float kRate = 48000.0f;
constexpr int kSubBlock = 16;
// 4800 frames is 100 ms at 48 kHz, cut into 300 sub-blocks of 16, so no sub-block overruns the
// buffers.
constexpr int kFrames = 4800;

struct StereoBuffer {
    StereoBuffer() : left(kFrames), right(kFrames) {
        // The fixed seed gives every run and both benchmarks the same noise in [−0.5, 0.5).
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
        for (int i = 0; i < kFrames; ++i)
            left[i] = dist(rng), right[i] = dist(rng);
    }
    std::vector<float> left, right;
};

template <class Processor> void runStereo(benchmark::State& state, Processor& processor) {
    StereoBuffer input;
    std::vector<float> left(kFrames), right(kFrames);
    for (auto _ : state) {
        // The input is copied back before every pass because processing is in place and would
        // otherwise feed the processor its own output.
        left = input.left;
        right = input.right;
        for (int i = 0; i < kFrames; i += kSubBlock)
            processor.processStereo(&left[i], &right[i], &left[i], &right[i], kSubBlock);
        benchmark::DoNotOptimize(left.data());
        benchmark::DoNotOptimize(right.data());
    }
    state.SetItemsProcessed(state.iterations() * kFrames);
    // Seconds per stereo frame, shown with an SI prefix ("35.8n" is 35.8 ns).
    state.counters["per_frame"] = benchmark::Counter(static_cast<double>(kFrames),
                                                     benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_Murkline(benchmark::State& state) {
    ovsp_Murkline delay;
    delay.setSampleRate(kRate);
    // The delay is fully wet, with independent left and right times, feedback, saturation and
    // modulation on, so all of those paths are included in the timing.
    for (auto [index, value] : {std::pair{ovsp_Murkline::kMix, 1.0f},
                                {ovsp_Murkline::kIndependentTimes, 1.0f},
                                {ovsp_Murkline::kTimeLeft, 350.0f},
                                {ovsp_Murkline::kTimeRight, 500.0f},
                                {ovsp_Murkline::kRegenDb, -6.0f},
                                {ovsp_Murkline::kSaturation, 0.3f},
                                {ovsp_Murkline::kLfoRateHz, 0.5f},
                                {ovsp_Murkline::kLfoDepth, 0.2f}})
        delay.setParameter(index, value);
    runStereo(state, delay);
}
BENCHMARK(BM_Murkline);

void BM_Halvane(benchmark::State& state) {
    ovsp_Halvane reverb;
    reverb.setSampleRate(kRate);
    // The benchmark argument chooses the algorithm, and modeName labels each result with it.
    reverb.setParameter(ovsp_Halvane::kAlgorithm, static_cast<float>(state.range(0)));
    reverb.setParameter(ovsp_Halvane::kDecaySeconds, 3.0f);
    state.SetLabel(ovsp_Halvane::modeName(static_cast<int>(state.range(0))));
    runStereo(state, reverb);
}
BENCHMARK(BM_Halvane)
    ->Arg(ovsp_Halvane::kPlate)
    ->Arg(ovsp_Halvane::kAmbience)
    ->Arg(ovsp_Halvane::kHall);

} // namespace
