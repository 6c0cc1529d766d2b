// Cost of the FM operators alone in nanoseconds per voice-sample: eight voices' networks run
// block by block (16 samples, one control step) with every operator heard; by warp, whose shapes
// take different paths, and by the edges on, which decide what waits for what.

#include "engine/FmNetwork.h"

#include <benchmark/benchmark.h>

namespace {

using zorvalinth::dsp::FmNetworkPlan;
using zorvalinth::dsp::FmOperator;
using zorvalinth::dsp::FmSources;

constexpr int kVoices = 8;
constexpr int kBlock = 16;
constexpr int kBlocks = 64;

// Eight voices' operators and plans for a warp and a set of edges.
struct Voices {
    FmOperator ops[kVoices][4];
    FmNetworkPlan plans[kVoices];

    explicit Voices(const benchmark::State& state)
        : Voices(static_cast<float>(state.range(0)) / 100.0f, state.range(1)) {}

    Voices(float warp, std::int64_t edges) {
        const auto routing = static_cast<std::uint16_t>(edges | 0x0F << 8);
        for (int v = 0; v < kVoices; ++v) {
            for (int i = 0; i < 4; ++i) {
                FmOperator& op = ops[v][i];
                op.increment = (0x00C00000u + 0x00051000u * v) * (i + 1);
                op.amplitude = 0.6f;
                op.warp = warp;
            }
            plans[v] = FmNetworkPlan::make(ops[v], routing, 0.5f, 0.0f, 0x0F);
        }
    }
};

void setRate(benchmark::State& state) {
    state.counters["ns_per_voice_sample"] = benchmark::Counter(
        static_cast<double>(kVoices * kBlocks * kBlock) * 1e-9,
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void fmNetworkBlocks(benchmark::State& state) {
    Voices voices(state);
    float outputs[4][FmNetworkPlan::kMaxBlock];
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            for (int v = 0; v < kVoices; ++v)
                voices.plans[v].runBlock(voices.ops[v], outputs, kBlock);
        benchmark::DoNotOptimize(outputs);
    }
    setRate(state);
}

// The same voices two at a time, their operators side by side.
void fmNetworkPairs(benchmark::State& state) {
    Voices voices(state);
    float outputs[2][4][FmNetworkPlan::kMaxBlock];
    const auto sources = [&](int v, float(*rows)[FmNetworkPlan::kMaxBlock]) {
        return FmSources{
            &voices.plans[v], voices.ops[v], {rows[0], rows[1], rows[2], rows[3]}, nullptr};
    };
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            for (int v = 0; v < kVoices; v += 2)
                FmNetworkPlan::runSourcesPair(sources(v, outputs[0]), sources(v + 1, outputs[1]),
                                              kBlock);
        benchmark::DoNotOptimize(outputs);
    }
    setRate(state);
}

// Pairs whose operator 4 feeds back: the sources up to it, with what they add to its phase
// written for the feedback. Case 0: 1 -> 2, rounder and triangle warps, all heard; case 1: 1, 2
// and 3 -> 4 with operator 2 silent, triangle warps, 1 and 4 heard.
void fmNetworkPairsFeedback(benchmark::State& state) {
    struct Case {
        float warps[4];
        std::uint16_t routing;
        std::uint8_t heard;
        float level2;
    };
    constexpr Case kCases[] = {{{0.5f, -0.5f, 0.5f, 0.5f}, 0x01, 0x0F, 0.6f},
                               {{-1.0f, 0.0f, -0.5f, -0.4f}, 0x34, 0x09, 0.0f}};
    const Case& c = kCases[state.range(0)];
    Voices voices(0.0f, c.routing);
    for (int v = 0; v < kVoices; ++v) {
        for (int i = 0; i < 4; ++i)
            voices.ops[v][i].warp = c.warps[i];
        voices.ops[v][1].amplitude = c.level2;
        voices.plans[v] = FmNetworkPlan::make(voices.ops[v], c.routing, 0.5f, 0.3f, c.heard);
    }
    float outputs[2][4][FmNetworkPlan::kMaxBlock];
    std::uint32_t modulation[2][FmNetworkPlan::kMaxBlock];
    const auto sources = [&](int v, int k) {
        float(*rows)[FmNetworkPlan::kMaxBlock] = outputs[k];
        return FmSources{
            &voices.plans[v], voices.ops[v], {rows[0], rows[1], rows[2], rows[3]}, modulation[k]};
    };
    for (auto _ : state) {
        for (int b = 0; b < kBlocks; ++b)
            for (int v = 0; v < kVoices; v += 2)
                FmNetworkPlan::runSourcesPair(sources(v, 0), sources(v + 1, 1), kBlock);
        benchmark::DoNotOptimize(outputs);
        benchmark::DoNotOptimize(modulation);
    }
    setRate(state);
}

// Edges: all (every operator waits for the one below), 1 -> 2, 3 and 4, 1 -> 2 alone (the commonest
// algorithm) and none.
BENCHMARK(fmNetworkBlocks)
    ->ArgNames({"warp", "edges"})
    ->ArgsProduct({{0, 50, -50}, {0x3F, 0x07, 0x01, 0x00}});
BENCHMARK(fmNetworkPairs)
    ->ArgNames({"warp", "edges"})
    ->ArgsProduct({{0, 50, -50}, {0x3F, 0x07, 0x01, 0x00}});
BENCHMARK(fmNetworkPairsFeedback)->ArgNames({"case"})->DenseRange(0, 1);

} // namespace
