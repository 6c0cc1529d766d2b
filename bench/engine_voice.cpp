// Cost of the voice engine in nanoseconds per voice-sample: CPU time of the render calls divided
// by voices x host frames, at 48 kHz in blocks of 256 frames rendered as 16-frame sub-blocks,
// with the notes held.

#include "engine/FmNetwork.h"
#include "engine/VoiceEngine.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

using zorvalinth::dsp::algorithmRouting;
using zorvalinth::dsp::VoiceEngine;
using zorvalinth::dsp::VoiceParams;

constexpr double kRate = 48000.0;
constexpr int kBlock = 256;
constexpr int kSubBlock = 16;
constexpr int kSettleSubBlocks = 1000; // a third of a second: the envelopes sustain after that

enum Patch { Default, Heavy, Full, EqualWork };

// The default sound: algorithm 1 with operator 1 at full level and operator 4 at 80 %.
void defaultPatch(VoiceParams& p) {
    p.routingWord = algorithmRouting(0);
    const float levels[4] = {1.0f, 0.0f, 0.0f, 0.8f};
    for (int i = 0; i < 4; ++i) {
        p.opLevel[i] = levels[i];
        p.opAmplitude[i] = std::pow(levels[i], p.levelExponent);
    }
}

// Custom graph with every edge and every operator audible, fold, warp, spread, sub and operator
// 4's feedback.
void heavyPatch(VoiceParams& p) {
    p.routingWord = 0x3F | 0x0F << 8;
    for (int i = 0; i < 4; ++i) {
        p.opLevel[i] = 0.8f;
        p.opAmplitude[i] = std::pow(0.8f, p.levelExponent);
        p.opWarp[i] = p.opWarpSmoothed[i] = i % 2 ? -0.5f : 0.5f;
        p.opRatio[i] = 1.0 + i;
    }
    p.xmod = 0.4f;
    p.regen = 0.4f;
    p.fold = 0.5f;
    p.spread = 1.0f;
    p.subLevel = 0.5f;
    p.subWarp = 0.3f;
}

// The heavy patch through the whole voice: filter, stereo noise, sub and the low-pass gate.
void fullPatch(VoiceParams& p) {
    heavyPatch(p);
    p.filterType = 4; // ladder low pass
    p.filterFreq = 0.6f;
    p.filterQ = 0.5f;
    p.filterDrive = 0.3f;
    p.noiseLevel = 0.2f;
    p.noiseWidth = 0.5f;
    p.outputStage = 2; // LPG Both
}

// The calibration kernel's work plus operator 4's feedback: the chain 1 -> 2 -> 3 -> 4 (algorithm
// "10"), every operator at 80 %, Xmod 50 %, Regen 30 %.
void equalWorkPatch(VoiceParams& p) {
    p.routingWord = algorithmRouting(9);
    for (int i = 0; i < 4; ++i) {
        p.opLevel[i] = 0.8f;
        p.opAmplitude[i] = std::pow(0.8f, p.levelExponent);
    }
    p.xmod = 0.5f;
    p.regen = 0.3f;
}

void renderEngine(benchmark::State& state) {
    const int voices = static_cast<int>(state.range(0));
    const int factor = static_cast<int>(state.range(1));
    const auto patch = static_cast<Patch>(state.range(2));
    auto engine = std::make_unique<VoiceEngine>();
    engine->prepare(kRate, kSubBlock, factor);
    VoiceParams& p = engine->params;
    if (patch == Default)
        defaultPatch(p);
    else if (patch == Heavy)
        heavyPatch(p);
    else if (patch == EqualWork)
        equalWorkPatch(p);
    else
        fullPatch(p);
    for (int v = 0; v < voices; ++v)
        engine->noteOn(-1, 0, 0, 48 + 5 * v, 0.9);
    float left[kSubBlock];
    float right[kSubBlock];
    for (int i = 0; i < kSettleSubBlocks; ++i) // past the attack and decay: notes held
        engine->render(left, right, kSubBlock);
    for (auto _ : state) {
        for (int done = 0; done < kBlock; done += kSubBlock) {
            engine->render(left, right, kSubBlock);
            engine->noteEndCount = 0;
        }
        benchmark::DoNotOptimize(left);
    }
    const double voiceSamples = static_cast<double>(std::max(voices, 1)) * kBlock;
    state.counters["ns_per_voice_sample"] =
        benchmark::Counter(voiceSamples * 1e-9, benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
    state.counters["voices_sounding"] = engine->activeVoiceCount();
}

void engineArguments(benchmark::internal::Benchmark* b) {
    b->ArgNames({"voices", "factor", "patch"});
    for (int patch : {Default, Heavy, Full, EqualWork})
        for (int factor : {1, 2, 4, 8})
            for (int voices : {1, 8})
                b->Args({voices, factor, patch});
}

BENCHMARK(renderEngine)->Apply(engineArguments);

// An engine with no notes: what a silent instance costs per host frame while the host still
// calls it (the plug-in answers sleep then).
void renderIdleEngine(benchmark::State& state) {
    auto engine = std::make_unique<VoiceEngine>();
    engine->prepare(kRate, kSubBlock, static_cast<int>(state.range(0)));
    float left[kSubBlock];
    float right[kSubBlock];
    for (auto _ : state) {
        for (int done = 0; done < kBlock; done += kSubBlock)
            engine->render(left, right, kSubBlock);
        benchmark::DoNotOptimize(left);
    }
    state.counters["ns_per_frame"] = benchmark::Counter(
        kBlock * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(renderIdleEngine)->ArgName("factor")->Arg(1)->Arg(8);

} // namespace
