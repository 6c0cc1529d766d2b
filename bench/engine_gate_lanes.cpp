// Cost of the low-pass gates of eight voices run side by side (VoiceLanes), alone or after a
// filter type (1-11, 0 for none), in nanoseconds per voice-sample: 16-frame sub-blocks at 48 kHz
// and 2x, every voice at its own vactrol phase and control voltage, mono (one lane a voice) or
// stereo (two), with flush-to-zero and denormals-are-zero set as the plug-in sets them.

#include "engine/VoiceLanes.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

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
    params.filterType = static_cast<int>(state.range(1));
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
        for (auto& filter : voice.filter) {
            filter.setType(params.filterType - 1);
            filter.setFrequencyAndQ(400.0f + 500.0f * static_cast<float>(v), 0.3f);
        }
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
#if defined(__SSE__) || defined(__x86_64__)
    const unsigned mode = _mm_getcsr();
    _mm_setcsr(mode | 0x8040u);
#endif
    for (auto _ : state) {
        for (int v = 0; v < kVoices; ++v) {
            std::copy_n(input[v][0], kSamples, all[v]->block.left);
            std::copy_n(input[v][1], kSamples, all[v]->block.right);
        }
        VoiceLanes::finish(all, kVoices, kSamples);
        benchmark::DoNotOptimize(all[0]->block.left);
    }
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(mode);
#endif
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        kVoices * kSamples * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(gateLanes)->ArgNames({"stereo", "filter"})->ArgsProduct({{0, 1}, {0, 1, 4, 5, 8, 10}});

} // namespace
