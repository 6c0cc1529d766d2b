// Calibration for the engine figures: a bare four-operator table-lookup voice (the chain
// 1 -> 2 -> 3 -> 4, one interpolated lookup per operator and sample, nothing else), rendered
// like the engine (48 kHz, blocks of 256 frames in 16-frame sub-blocks, notes held) and, above
// 1x, decimated by the engine's decimator as the engine runs it (a stereo sub-block at a time). The
// cost per voice-sample says how fast this machine is today, so the engine's figures can be
// compared with those measured elsewhere.

#include "engine/Decimator.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

namespace {

using zorvalinth::dsp::Decimator;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSubBlock = 16;
constexpr int kTableBits = 12;
constexpr int kTableSize = 1 << kTableBits;

// One full sine period plus a guard entry for the interpolation.
struct SineTable {
    float value[kTableSize + 1];
    SineTable() {
        for (int i = 0; i <= kTableSize; ++i)
            value[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * i / kTableSize));
    }
    [[nodiscard]] float at(std::uint32_t phase) const noexcept {
        const std::uint32_t i = phase >> (32 - kTableBits);
        const float frac =
            static_cast<float>(phase & ((1u << (32 - kTableBits)) - 1)) * (1.0f / (1 << 20));
        return value[i] + (value[i + 1] - value[i]) * frac;
    }
};

const SineTable table;

struct BareVoice {
    std::uint32_t phase[4] = {};
    std::uint32_t increment[4] = {};
    float index = 0.0f; // modulation depth in cycles at full output

    void start(int key, double oversampledRate) {
        const double hz = 440.0 * std::exp2((key - 69) / 12.0);
        for (int i = 0; i < 4; ++i)
            increment[i] =
                static_cast<std::uint32_t>(hz * (i + 1) * 4294967296.0 / oversampledRate);
        index = 0.3f;
    }

    void render(float* mix, int n) noexcept {
        const float scale = index * 4294967296.0f;
        for (int s = 0; s < n; ++s) {
            float x = 0.0f;
            for (int i = 0; i < 4; ++i) {
                const auto modulation =
                    static_cast<std::uint32_t>(static_cast<std::int64_t>(x * scale));
                x = table.at(phase[i] + modulation);
                phase[i] += increment[i];
            }
            mix[s] += x * 0.25f;
        }
    }
};

void renderBareVoices(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    std::vector<BareVoice> bank(static_cast<std::size_t>(voices));
    for (int v = 0; v < voices; ++v)
        bank[static_cast<std::size_t>(v)].start(48 + 5 * v, kRate * factor);
    Decimator decimator;
    decimator.setup(factor);
    std::vector<float> mix(static_cast<std::size_t>(kSubBlock * factor));
    float left[kSubBlock];
    float right[kSubBlock];
    for (auto _ : state) {
        for (int done = 0; done < kBlock; done += kSubBlock) {
            std::fill(mix.begin(), mix.end(), 0.0f);
            for (BareVoice& voice : bank)
                voice.render(mix.data(), kSubBlock * factor);
            decimator.processBlock(mix.data(), mix.data(), left, right, kSubBlock);
            benchmark::DoNotOptimize(left);
            benchmark::DoNotOptimize(right);
        }
    }
    const double voiceSamples = static_cast<double>(voices) * kBlock;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceSamples * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

BENCHMARK(renderBareVoices)->ArgNames({"voices", "factor"})->ArgsProduct({{1, 8}, {1, 2, 4, 8}});

} // namespace
