// Cost of the low-pass gates of eight voices run side by side (VoiceLanes), in nanoseconds per
// voice-sample: 16-frame sub-blocks at 48 kHz and 2x, every voice at its own vactrol phase and
// control voltage, mono (one lane a voice) or stereo (two).

#include "engine/VoiceLanes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

namespace {

using zorvalinth::dsp::LowPassGate;
using zorvalinth::dsp::LpgConfig;
using zorvalinth::dsp::Voice;
using zorvalinth::dsp::VoiceLanes;
using zorvalinth::dsp::VoiceParams;

constexpr double kRate = 96000.0;
constexpr int kSamples = 32;
constexpr int kVoices = 8;

void gateLanes(benchmark::State& state) {
    const bool stereo = state.range(0) != 0;
    VoiceParams params;
    params.filterType = 0;
    params.outputStage = 2; // LPG Both
    auto voices = std::make_unique<std::array<Voice, kVoices>>();
    std::uint32_t random = 5;
    const auto next = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<float>(random >> 8) * 0x1p-24f; // 0..1
    };
    float input[kVoices][2][kSamples];
    Voice* all[kVoices];
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = (*voices)[v];
        all[v] = &voice;
        voice.prepare(params, kRate, kSamples, kRate / 32.0, v);
        for (LowPassGate& gate : voice.lpg)
            gate.configure(LpgConfig{});
        const float cv = 10.0f * next();
        for (int s = 0; s < kSamples; ++s) {
            input[v][0][s] = 2.0f * next() - 1.0f;
            input[v][1][s] = stereo ? 2.0f * next() - 1.0f : input[v][0][s];
            voice.block.cv[s] = cv;
        }
        // The voices take their updates at different samples.
        for (int block = 0; block < v; ++block) {
            std::copy_n(input[v][0], kSamples, voice.block.left);
            std::copy_n(input[v][1], kSamples, voice.block.right);
            VoiceLanes::finish(all + v, 1, 5);
        }
    }
    for (auto _ : state) {
        for (int v = 0; v < kVoices; ++v) {
            std::copy_n(input[v][0], kSamples, all[v]->block.left);
            std::copy_n(input[v][1], kSamples, all[v]->block.right);
        }
        VoiceLanes::finish(all, kVoices, kSamples);
        benchmark::DoNotOptimize(all[0]->block.left);
    }
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        kVoices * kSamples * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(gateLanes)->ArgName("stereo")->Arg(0)->Arg(1);

} // namespace
