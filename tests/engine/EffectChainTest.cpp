#include "engine/EffectChain.h"

#include "WritePaths.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/TempoDivisions.h"
#include "support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

namespace zorvalinth::dsp {
namespace {

constexpr double kRate = 48000.0;
constexpr int kSubBlock = 16;

constexpr uint32_t bypassId(int slot) {
    return 5000 + 32 * static_cast<uint32_t>(slot);
}
constexpr uint32_t mixId(int slot) {
    return bypassId(slot) + 1;
}

enum Slot { kCompressor, kDelay, kReverb, kModulation, kDistortion, kPhaser };

std::vector<float> noise(std::size_t frames, unsigned seed = 1) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> dist(-0.5f, 0.5f);
    std::vector<float> out(frames);
    for (float& x : out)
        x = dist(rng);
    return out;
}

// A rig and a chain activated as the plug-in does: prepare, then the first update.
struct ChainFixture {
    explicit ChainFixture(double rate = kRate) : chain(std::make_unique<EffectChain>(rig)) {
        chain->prepare(rate, kSubBlock);
        chain->updateParameters();
    }

    void set(uint32_t id, double value) { rig.find(id)->setPlain(value); }
    void enable(int slot) { set(bypassId(slot), 0.0); }

    // One sub-block cycle per `piece` frames (16 unless asked): update, then process, in place.
    void run(std::vector<float>& left, std::vector<float>& right, std::size_t piece = kSubBlock) {
        for (std::size_t i = 0; i < left.size(); i += piece) {
            const int n = static_cast<int>(std::min<std::size_t>(piece, left.size() - i));
            chain->updateParameters();
            chain->process(&left[i], &right[i], n);
        }
    }
    std::vector<float> runMono(std::vector<float> signal, std::size_t piece = kSubBlock) {
        std::vector<float> right = signal;
        run(signal, right, piece);
        return signal;
    }
    // Holds every effect longer than any test lasts, so the chain never rests.
    void neverRest() {
        for (Effect* effect : chain->effects)
            effect->holdFrames = 1 << 30;
    }

    ParameterRig rig;
    std::unique_ptr<EffectChain> chain;
};

double rmsDifference(const std::vector<float>& a, const std::vector<float>& b, std::size_t from) {
    double sum = 0.0;
    for (std::size_t i = from; i < a.size(); ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum / static_cast<double>(a.size() - from));
}

// Every effect starts bypassed, and from the first activation on the chain passes the signal
// untouched: the fades start on the parameters' state, so nothing fades out at the start.
TEST(EffectChain, DefaultBypassIsAnExactPassThroughFromTheFirstSample) {
    ChainFixture f;
    EXPECT_FALSE(f.chain->anyActive());
    const auto input = noise(4800);
    EXPECT_EQ(f.runMono(input), input);
    for (const Effect* effect : f.chain->effects)
        EXPECT_TRUE(effect->settled);

    f.chain->prepare(kRate, kSubBlock); // and so does every later activation
    EXPECT_EQ(f.runMono(input), input);
}

// Where a fade ends (the last sample that is not the dry input) does not depend on how the
// caller cuts its buffers.
TEST(EffectChain, AFadeOutEndsOnTheSameSampleWhateverTheBufferLengths) {
    std::vector<std::size_t> lastWet;
    for (const std::size_t piece : {16u, 3u}) {
        ChainFixture f;
        f.enable(kDelay);
        f.runMono(noise(4800));
        f.set(bypassId(kDelay), 1.0);
        f.chain->updateParameters();
        const std::vector<float> input = noise(19200, 2);
        std::vector<float> left = input;
        std::vector<float> right = input;
        for (std::size_t i = 0; i < left.size(); i += piece) {
            const int n = static_cast<int>(std::min(piece, left.size() - i));
            f.chain->process(&left[i], &right[i], n);
        }
        EXPECT_TRUE(f.chain->murkline.settled);
        std::size_t last = 0;
        for (std::size_t i = 0; i < left.size(); ++i)
            if (left[i] != input[i]) last = i;
        lastWet.push_back(last);
    }
    EXPECT_GT(lastWet[0], 0u);
    EXPECT_EQ(lastWet[0], lastWet[1]);
}

TEST(EffectChain, BypassFadesInAndOutOverTwentyMilliseconds) {
    ChainFixture f;
    f.runMono(noise(4800));
    f.enable(kReverb);
    const Effect& reverb = f.chain->halvane;
    f.runMono(noise(960)); // 20 ms
    EXPECT_NEAR(reverb.bypassGain, 1.0f - std::exp(-1.0f), 0.01f);
    EXPECT_TRUE(f.chain->anyActive());
    f.runMono(noise(9600));
    EXPECT_NEAR(reverb.bypassGain, 1.0f, 1e-4f);

    f.set(bypassId(kReverb), 1.0);
    f.runMono(noise(960));
    EXPECT_NEAR(reverb.bypassGain, std::exp(-1.0f), 0.01f);
    EXPECT_FALSE(reverb.settled);
    f.runMono(noise(9600));
    EXPECT_TRUE(reverb.settled);
    EXPECT_EQ(f.chain->halvane.processor.tankDelay[0].read(), 0.0f) << "its tail was cleared";
    const auto input = noise(960, 4);
    EXPECT_EQ(f.runMono(input), input);
}

TEST(EffectChain, MixZeroRunsTheEffectButOutputsTheDrySignal) {
    ChainFixture f;
    f.enable(kDelay);
    f.set(mixId(kDelay), 0.0);
    const auto input = noise(48000);
    const auto out = f.runMono(input);
    EXPECT_FALSE(f.chain->murkline.settled);
    EXPECT_NE(f.chain->murkline.processor.feedbackLeft, 0.0f) << "the delay keeps running";
    for (std::size_t i = 24000; i < input.size(); ++i)
        ASSERT_NEAR(out[i], input[i], 1e-6f) << i;
}

// An impulse through the delay slot repeats at the set time, or at the synced division at the
// host tempo.
TEST(EffectChain, DelayRepeatsAtTheFreeAndTheSyncedTime) {
    struct Case {
        bool synced;
        double timeMs;
        int division;
        double bpm, expectedMs;
    };
    for (const Case& c : {Case{false, 250.0, 0, 120.0, 250.0}, Case{true, 250.0, 11, 90.0, 333.33},
                          Case{true, 250.0, 9, 100.0, 450.0}}) {
        ChainFixture f;
        clap_event_transport_t transport{};
        transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
        transport.tempo = c.bpm;
        f.chain->setTransport(&transport);
        f.enable(kDelay);
        f.set(5036, c.synced ? 1.0 : 0.0);
        f.set(5034, c.timeMs);
        f.set(5035, c.timeMs);
        f.set(5037, c.division);
        f.set(5038, c.division);
        std::vector<float> input(48000, 0.0f);
        input[0] = 1.0f;
        const auto out = f.runMono(input);
        const auto peak = static_cast<std::size_t>(
            std::max_element(out.begin() + 100, out.end(),
                             [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
            out.begin());
        EXPECT_NEAR(static_cast<double>(peak) / kRate * 1000.0, c.expectedMs, 0.2)
            << (c.synced ? "synced" : "free");
    }
}

TEST(EffectChain, SyncedDelayTakesDivisionsAndIgnoresTheTimeKnob) {
    ChainFixture f;
    f.enable(kDelay);
    const ovsp_Murkline& delay = f.chain->murkline.processor;
    f.set(5036, 1.0);
    f.chain->updateParameters();
    f.set(5034, 123.0);
    f.chain->updateParameters();
    EXPECT_EQ(delay.timeLeft, 1.0f) << "the quarter note of the default division";
    f.set(5037, 11.0); // "1/8"
    f.chain->updateParameters();
    EXPECT_EQ(delay.timeLeft, 0.5f);
    EXPECT_EQ(delay.timeRight, 1.0f) << "only the side that changed is sent";
}

// Switching Sync resends both sides in the new unit at once, so the delay never reads
// milliseconds as quarter notes.
TEST(EffectChain, SyncSwitchResendsTheTimesInTheNewUnit) {
    ChainFixture f;
    f.enable(kDelay);
    const ovsp_Murkline& delay = f.chain->murkline.processor;
    f.set(5034, 300.0);
    f.set(5035, 400.0);
    f.set(5037, 11.0); // "1/8"
    f.set(5038, 14.0); // "1/16"
    f.chain->updateParameters();
    EXPECT_EQ(delay.timeLeft, 300.0f);
    EXPECT_EQ(delay.timeRight, 400.0f);

    f.set(5036, 1.0);
    f.chain->updateParameters();
    EXPECT_EQ(delay.sync, 1);
    EXPECT_EQ(delay.timeLeft, 0.5f);
    EXPECT_EQ(delay.timeRight, 0.25f);

    f.set(5036, 0.0);
    f.chain->updateParameters();
    EXPECT_EQ(delay.timeLeft, 300.0f);
    EXPECT_EQ(delay.timeRight, 400.0f);
}

TEST(EffectChain, TransportTempoReachesTheDelayOnlyWithItsFlag) {
    ChainFixture f;
    const ovsp_Murkline& delay = f.chain->murkline.processor;
    clap_event_transport_t transport{};
    transport.tempo = 90.0;
    f.chain->setTransport(&transport);
    EXPECT_EQ(delay.tempo, 120.0);
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    f.chain->setTransport(&transport);
    EXPECT_EQ(delay.tempo, 90.0);
    EXPECT_FLOAT_EQ(delay.msPerBeat, 60000.0f / 90.0f);
    transport.tempo = 0.0;
    f.chain->setTransport(&transport);
    f.chain->setTransport(nullptr);
    EXPECT_EQ(delay.tempo, 90.0);
}

// The processors hear the table's conversions.
TEST(EffectChain, ParametersReachTheProcessorsConverted) {
    ChainFixture f;
    for (int slot : {kCompressor, kDelay, kReverb, kDistortion})
        f.enable(slot);
    f.set(5043, 40.0);  // delay saturation %
    f.set(5047, 25.0);  // delay width %
    f.set(5068, 2.5);   // reverb time
    f.set(5066, 2.0);   // reverb algorithm
    f.set(5007, 6.0);   // compressor low band dB
    f.set(5003, 100.0); // compressor depth %
    f.set(5131, 70.0);  // distortion knob 1 %
    f.set(5134, -6.0);  // distortion input dB
    f.chain->updateParameters();
    EXPECT_FLOAT_EQ(f.chain->murkline.processor.saturation, 0.4f);
    EXPECT_FLOAT_EQ(f.chain->murkline.processor.widthCross, 0.375f);
    EXPECT_FLOAT_EQ(f.chain->halvane.processor.hall.decayTime, 2.5f);
    EXPECT_EQ(f.chain->halvane.processor.mode, ovsp_Halvane::kHall);
    EXPECT_NEAR(f.chain->pressa.processor.lowGain, std::pow(10.0f, 6.0f / 20.0f), 1e-5f);
    EXPECT_FLOAT_EQ(f.chain->pressa.processor.bands[1].depth, 1.0f);
    EXPECT_FLOAT_EQ(f.chain->grindel.processorLeft.knob1, 0.7f);
    EXPECT_FLOAT_EQ(f.chain->grindel.processorRight.knob1, 0.7f);
}

TEST(EffectChain, DistortionAlgorithmChangeResendsTheKnobs) {
    ChainFixture f;
    f.enable(kDistortion);
    f.set(5131, 50.0);
    f.set(5132, 20.0);
    f.chain->updateParameters();
    ovsp_Grindel& left = f.chain->grindel.processorLeft;
    left.knob1 = left.knob2 = 0.0f; // stale values that only a resend repairs
    f.chain->updateParameters();
    EXPECT_EQ(left.knob1, 0.0f) << "unchanged knobs are not sent";
    f.set(5130, static_cast<double>(ovsp_Grindel::kClip));
    f.chain->updateParameters();
    EXPECT_EQ(left.algorithm, ovsp_Grindel::kClip);
    EXPECT_FLOAT_EQ(left.knob1, 0.5f);
    EXPECT_FLOAT_EQ(left.knob2, 0.2f);
}

// A value is sent only when its effective value changes; invalidate makes every value go out.
TEST(EffectChain, WatchesSendOnlyChangesUntilInvalidated) {
    ChainFixture f;
    f.enable(kDelay);
    ovsp_Murkline& delay = f.chain->murkline.processor;
    delay.loCutHz = 1.0f; // marker: overwritten only by a send of 5041
    f.chain->updateParameters();
    EXPECT_EQ(delay.loCutHz, 1.0f);
    f.chain->invalidateParameters();
    f.chain->updateParameters();
    EXPECT_EQ(delay.loCutHz, 100.0f);

    f.rig.find(5041)->setGestureOverride(1.0f); // the gesture recorder moves it
    f.chain->updateParameters();
    EXPECT_EQ(delay.loCutHz, 1500.0f);
}

// The chain reads nothing while no parameter was written; a write by any path reaches the
// processor at the next update, also a routed offset the controller writes for a generic target.
TEST(EffectChain, EveryWritePathReachesTheProcessorAtTheNextUpdate) {
    std::vector<test::WritePath> paths(std::begin(test::kWritePaths), std::end(test::kWritePaths));
    paths.push_back({"routed offset", [](ParameterRig& rig, std::uint32_t id) {
                         rig.find(id)->setRoutedOffset(500.0);
                     }});
    for (const test::WritePath& path : paths) {
        ChainFixture f;
        f.enable(kDelay);
        ovsp_Murkline& delay = f.chain->murkline.processor;
        f.chain->updateParameters();
        delay.loCutHz = 1.0f; // marker: overwritten only by a send of the low cut
        for (int i = 0; i < 3; ++i)
            f.chain->updateParameters();
        ASSERT_EQ(delay.loCutHz, 1.0f) << path.name;
        path.write(f.rig, 5041);
        f.chain->updateParameters();
        EXPECT_FLOAT_EQ(delay.loCutHz, static_cast<float>(f.rig.find(5041)->effectiveValue()))
            << path.name;
    }
}

// A bypassed effect that has faded out is not polled; what moved meanwhile reaches it in the call
// that switches it back on, before it runs again.
TEST(EffectChain, ARestingEffectHearsWhatMovedWhenSwitchedBackOn) {
    ChainFixture f;
    const ovsp_Murkline& delay = f.chain->murkline.processor;
    const float before = delay.saturation;
    f.set(5043, 40.0); // delay saturation %
    f.chain->updateParameters();
    EXPECT_EQ(delay.saturation, before);
    f.enable(kDelay);
    f.chain->updateParameters();
    EXPECT_FLOAT_EQ(delay.saturation, 0.4f);
}

// Reordering takes effect from the next sub-block on: distortion before or after the reverb
// gives different sound.
TEST(EffectChain, ReorderingChangesTheProcessingOrderAtTheNextSubBlock) {
    const auto makeChain = [](std::array<int, 6> order) {
        auto f = std::make_unique<ChainFixture>();
        f->enable(kReverb);
        f->enable(kDistortion);
        f->set(5130, static_cast<double>(ovsp_Grindel::kClip));
        f->set(5131, 100.0); // gain
        f->set(5132, 30.0);  // clip at -0.3
        f->set(5133, 30.0);  // and +0.3
        f->rig.setEffectOrder(order);
        return f;
    };
    const std::array<int, 6> distortionFirst = {4, 2, 0, 1, 3, 5};
    const std::array<int, 6> reverbFirst = {2, 4, 0, 1, 3, 5};
    auto a = makeChain(distortionFirst);
    auto b = makeChain(reverbFirst);
    auto switched = makeChain(distortionFirst);
    const auto input = noise(19200, 9);
    const auto outA = a->runMono(input);
    const auto outB = b->runMono(input);
    EXPECT_GT(rmsDifference(outA, outB, 4800), 0.01);

    std::vector<float> head(input.begin(), input.begin() + 9600);
    std::vector<float> tail(input.begin() + 9600, input.end());
    const auto outHead = switched->runMono(head);
    switched->rig.setEffectOrder(reverbFirst);
    const auto outTail = switched->runMono(tail);
    for (std::size_t i = 0; i < head.size(); ++i)
        ASSERT_EQ(outHead[i], outA[i]);
    EXPECT_NE(outTail[0], outA[9600]);
    EXPECT_GT(rmsDifference(outTail, std::vector<float>(outA.begin() + 9600, outA.end()), 0), 0.01);
}

// Each effect changes the signal when switched in with its own settings.
TEST(EffectChain, EveryEffectIsAudible) {
    struct Case {
        int slot;
        std::vector<std::pair<uint32_t, double>> settings;
    };
    const std::vector<Case> cases = {
        {kCompressor, {{5003, 100.0}}},
        {kDelay, {{5034, 50.0}, {5035, 70.0}}},
        {kReverb, {}},
        {kModulation, {{5099, 100.0}}},
        {kDistortion, {{5130, ovsp_Grindel::kClip}, {5131, 100.0}, {5132, 30.0}, {5133, 30.0}}},
        {kPhaser, {}},
    };
    const auto input = noise(24000, 3);
    for (const Case& c : cases) {
        ChainFixture f;
        f.enable(c.slot);
        for (const auto& [id, value] : c.settings)
            f.set(id, value);
        const auto out = f.runMono(input);
        EXPECT_GT(rmsDifference(out, input, 9600), 0.01) << "slot " << c.slot;
        for (float y : out)
            ASSERT_TRUE(std::isfinite(y)) << "slot " << c.slot;
    }
}

// A patch load or host reset puts the fades on their end values and clears the processors.
TEST(EffectChain, ResetJumpsToTheEndOfEveryFade) {
    ChainFixture f;
    f.enable(kDelay);
    f.runMono(noise(4800));
    f.set(bypassId(kDelay), 1.0);
    f.enable(kReverb);
    f.chain->updateParameters();
    f.chain->reset();
    EXPECT_TRUE(f.chain->murkline.settled);
    EXPECT_EQ(f.chain->halvane.bypassGain, 1.0f);
    EXPECT_EQ(f.chain->murkline.processor.feedbackLeft, 0.0f);
}

// The compressor's band gains and the phaser's sweep positions reach the meters; a bypassed
// effect shows 0.
TEST(EffectChain, ProcessWritesTheEffectMeters) {
    ChainFixture f;
    MeterSource meters;
    f.chain->setMeters(&meters);
    meters.compressorBands[0].store(7.0f);
    meters.phaserPositions[1].store(0.7f);
    f.chain->process(nullptr, nullptr, 0);
    EXPECT_EQ(meters.compressorBands[0].load(), 0.0f);
    EXPECT_EQ(meters.phaserPositions[1].load(), 0.0f);

    f.enable(kCompressor);
    f.enable(kPhaser);
    std::vector<float> quiet(4800, 0.001f);
    f.runMono(quiet);
    const ovsp_multiband_pressa_stereo& pressa = f.chain->pressa.processor;
    const ovsp_Swirlane& phaser = f.chain->swirlane.processor;
    EXPECT_EQ(meters.compressorBands[0].load(), pressa.bandGainDb(pressa.kLow));
    EXPECT_EQ(meters.compressorBands[1].load(), pressa.bandGainDb(pressa.kMid));
    EXPECT_EQ(meters.compressorBands[2].load(), pressa.bandGainDb(pressa.kHigh));
    EXPECT_GT(meters.compressorBands[1].load(), 10.0f) << "quiet input is lifted";
    for (int section = 0; section < 2; ++section) {
        const float position = meters.phaserPositions[section].load();
        EXPECT_FLOAT_EQ(position, (phaser.lfoValue(section) + 1.0f) * 0.5f);
        EXPECT_GE(position, 0.0f);
        EXPECT_LE(position, 1.0f);
    }
}

TEST(EffectChain, LongBuffersAreProcessedInPreparedPieces) {
    ChainFixture f;
    f.enable(kDelay);
    f.chain->updateParameters();
    std::vector<float> left = noise(1000), right = noise(1000, 2);
    f.chain->process(left.data(), right.data(), 1000); // more than the 16 prepared frames
    for (float y : left)
        ASSERT_TRUE(std::isfinite(y));
}

// Silent sub-blocks until the chain rests; the frames that took, or -1 when it still runs
// after `limit` frames. Every output frame is handed to `seen` on the way.
template <class Seen> int framesUntilRest(ChainFixture& f, int limit, Seen&& seen) {
    std::vector<float> left(kSubBlock), right(kSubBlock);
    for (int done = 0; done < limit; done += kSubBlock) {
        if (f.chain->resting()) return done;
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        f.chain->updateParameters();
        f.chain->process(left.data(), right.data(), kSubBlock);
        for (int i = 0; i < kSubBlock; ++i)
            seen(done + i, std::fmax(std::fabs(left[i]), std::fabs(right[i])));
    }
    return -1;
}
int framesUntilRest(ChainFixture& f, int limit) {
    return framesUntilRest(f, limit, [](int, float) {});
}

// An impulse into an effect whose sound comes out late: the delay at its longest time, the reverb
// with its longest pre-delay at full size. The chain keeps running until the late sound has come
// out and died away, and only then rests.
TEST(EffectChain, SoundStillInsideAnEffectKeepsTheChainRunning) {
    struct Case {
        int slot;
        std::vector<std::pair<uint32_t, double>> settings;
        int lateFrames; // the sound comes out no earlier than this
    };
    const std::vector<Case> cases = {
        {kDelay, {{5034, 1000.0}, {5035, 1000.0}, {5040, -30.0}}, 47000},
        {kReverb, {{5067, 200.0}, {5069, 99.0}, {5068, 0.1}}, 9000},
    };
    for (const Case& c : cases) {
        ChainFixture f;
        f.enable(c.slot);
        for (const auto& [id, value] : c.settings)
            f.set(id, value);
        f.chain->updateParameters();
        std::vector<float> left(kSubBlock, 0.0f), right(kSubBlock, 0.0f);
        left[0] = right[0] = 1.0f;
        f.chain->process(left.data(), right.data(), kSubBlock);
        int lastLoud = 0;
        const int rest = framesUntilRest(f, 30 * 48000, [&](int frame, float level) {
            if (level > Effect::kQuiet) lastLoud = frame;
        });
        EXPECT_GT(lastLoud, c.lateFrames) << "slot " << c.slot << ": the late sound came out";
        EXPECT_GT(rest, lastLoud) << "slot " << c.slot;
        EXPECT_FALSE(f.chain->anyActive()) << "slot " << c.slot;
    }
}

// The effects with memory, on settings that let their tails die away within seconds.
void shortTails(ChainFixture& f) {
    for (int slot : {kDelay, kReverb, kModulation, kPhaser})
        f.enable(slot);
    f.set(5040, -20.0); // delay regen dB
    f.set(5068, 0.5);   // reverb time s
    f.set(5098, 1.0);   // chorus
    f.set(5105, 60.0);  // its depth %
}

// A tail that dies away, then silence until the chain rests.
struct RestingChain {
    RestingChain() {
        shortTails(f);
        f.runMono(noise(4800, 5));
        restedAfter = framesUntilRest(f, 20 * 48000);
    }
    ChainFixture f;
    int restedAfter;
};

// Resting keeps the signal state as it was and passes the silence on; sound wakes it.
TEST(EffectChain, ARestingChainKeepsItsSignalStateAndWakesOnSound) {
    RestingChain r;
    ASSERT_GT(r.restedAfter, 0);
    EXPECT_FALSE(r.f.chain->anyActive());
    const float tank = r.f.chain->halvane.processor.tankDelay[1].read();
    std::vector<float> silence(10 * 48000, 0.0f);
    EXPECT_EQ(r.f.runMono(silence), silence);
    EXPECT_TRUE(r.f.chain->resting());
    EXPECT_EQ(r.f.chain->halvane.processor.tankDelay[1].read(), tank);

    r.f.runMono(noise(kSubBlock, 6));
    EXPECT_FALSE(r.f.chain->resting());
    EXPECT_TRUE(r.f.chain->anyActive());
}

using Settings = std::vector<std::pair<uint32_t, double>>;

// The largest difference between two renders of the same length.
float worstDifference(const std::vector<float>& a, const std::vector<float>& b) {
    EXPECT_EQ(a.size(), b.size());
    float worst = 0.0f;
    for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        worst = std::fmax(worst, std::fabs(a[i] - b[i]));
    return worst;
}

// A burst, a tail that rings out, 8 s of silence and a burst again, at a rate and in pieces of
// the given length; `kept` holds the effects from resting, `rested` tells whether the chain
// rested by the end of the silence. With `change`, it comes at the end of the silence, which
// then goes on for `after` frames.
// A swept shifter's oscillator is integrated through a rest rather than summed frame by frame:
// after seconds of rest its phase stands within a hundredth of a radian or so of the sum's, which
// drifts as far by its own rounding; the shifted sound is turned by that much, which no one hears.
constexpr float kSweptShiftTolerance = 0.03f;
// A swept flanger's delay glides are summed in closed form through a rest rather than frame by
// frame: they stand within the rounding the frame-by-frame glides lag by (under a microsecond),
// which moves the flanged sound by less than a hundredth of a sample.
constexpr float kSweptFlangeTolerance = 0.03f;

std::vector<float> burstRestBurst(const std::vector<int>& slots, const Settings& settings,
                                  double rate, std::size_t piece, bool kept, bool& rested,
                                  const std::function<void(ChainFixture&)>& change = nullptr,
                                  std::size_t after = 0) {
    ChainFixture f(rate);
    for (int slot : slots)
        f.enable(slot);
    for (const auto& [id, value] : settings)
        f.set(id, value);
    if (kept) f.neverRest();
    f.runMono(noise(4800, 5), piece);
    f.runMono(std::vector<float>(static_cast<std::size_t>(8 * rate), 0.0f), piece);
    rested = f.chain->resting();
    if (change) {
        change(f);
        f.runMono(std::vector<float>(after, 0.0f), piece);
    }
    return f.runMono(noise(9600, 6), piece);
}

// After a rest every effect plays what it would have played had the chain never rested, sample
// for sample: their sweeps, LFOs, glides, clocks and noise moved on through the rest exactly as
// processing would have moved them, at any rate and however the caller cut its buffers. Effects
// in series differ only by what the rest stopped from dying away below the quiet level: a tail
// that had not reached digital silence yet, far below any sound.
TEST(EffectChain, AfterARestTheEffectsPlayAsThoughTheyHadNeverRested) {
    struct Case {
        const char* name;
        std::vector<int> slots;
        Settings settings;
        float tolerance = 0.0f;
    };
    const std::vector<Case> cases = {
        {"delay LFO, plate, chorus",
         {kDelay, kReverb, kModulation},
         {{param::kMurlRegen, -20.0},
          {param::kMurlRate, 2.0},
          {param::kMurlDepth, 40.0},
          {param::kVerbTime, 0.5},
          {param::kMesqMode, 1.0},
          {param::kChorusDepth, 60.0}},
         Effect::kQuiet},
        {"delay, steady", {kDelay}, {{param::kMurlRegen, -20.0}, {param::kMurlTimeL, 120.0}}},
        {"ambience", {kReverb}, {{param::kVerbAlgorithm, 1.0}, {param::kVerbTime, 0.5}}},
        {"hall", {kReverb}, {{param::kVerbAlgorithm, 2.0}, {param::kVerbTime, 0.5}}},
        {"swept flanger",
         {kModulation},
         {{param::kFlangeDepth, 80.0}, {param::kFlangeRate, 3.0}},
         kSweptFlangeTolerance},
        {"slow flanger, as on pads",
         {kModulation},
         {{param::kFlangeDepth, 36.0}, {param::kFlangeRate, 0.1}, {param::kFlangeRegen, -17.0}},
         kSweptFlangeTolerance},
        // Its feedback keeps a mode near DC ringing for seconds, far below the quiet level.
        {"still flanger", {kModulation}, {{param::kFlangeDepth, 0.0}}, Effect::kQuiet},
        {"ensemble chorus",
         {kModulation},
         {{param::kMesqMode, 1.0}, {param::kChorusMode, 1.0}, {param::kChorusDepth, 80.0}}},
        {"diffusor", {kModulation}, {{param::kMesqMode, 2.0}, {param::kVaporDepth, 80.0}}},
        {"swept frequency shifter",
         {kModulation},
         {{param::kMesqMode, 3.0}, {param::kShiftDepth, 60.0}, {param::kShiftAmount, 70.0}},
         kSweptShiftTolerance},
        {"steady shift up",
         {kModulation},
         {{param::kMesqMode, 3.0}, {param::kShiftDepth, 0.0}, {param::kShiftAmount, 80.0}}},
        {"steady shift down",
         {kModulation},
         {{param::kMesqMode, 3.0}, {param::kShiftDepth, 0.0}, {param::kShiftAmount, -12.0}}},
        {"steady shift far down",
         {kModulation},
         {{param::kMesqMode, 3.0}, {param::kShiftDepth, 0.0}, {param::kShiftAmount, -80.0}}},
        {"ring modulator",
         {kDistortion},
         {{param::kGrelAlgorithm, 7.0}, {param::kGrelKnob2, 90.0}}},
        {"sample and hold",
         {kDistortion},
         {{param::kGrelAlgorithm, 6.0}, {param::kGrelKnob3, 60.0}}},
        {"noise", {kDistortion}, {{param::kGrelAlgorithm, 8.0}, {param::kGrelKnob1, 60.0}}},
        {"phaser", {kPhaser}, {{param::kVrGen1Rate, 3.0}, {param::kVrGen2Rate, 0.7}}},
        {"compressor", {kCompressor}, {}},
    };
    struct Run {
        double rate;
        std::size_t restingPieces, keptPieces;
    };
    for (const Run& run : {Run{44100.0, 7, 16}, Run{96000.0, 1000, 16}}) {
        for (const Case& c : cases) {
            bool rested = false, keptRested = false;
            const auto rests =
                burstRestBurst(c.slots, c.settings, run.rate, run.restingPieces, false, rested);
            const auto kept =
                burstRestBurst(c.slots, c.settings, run.rate, run.keptPieces, true, keptRested);
            EXPECT_TRUE(rested) << c.name << " at " << run.rate;
            EXPECT_FALSE(keptRested) << c.name;
            EXPECT_LE(worstDifference(rests, kept), c.tolerance) << c.name << " at " << run.rate;
        }
    }
}

// A prepared chain holds nothing: it rests from its first silent frame. The glides that a reset
// starts (the phaser's sections fading in) move on through that rest, so the first sound plays as
// it does through a chain kept from resting.
TEST(EffectChain, APreparedChainRestsAtOnceAndPlaysAsThoughItHadNot) {
    for (int slot = 0; slot < EffectChain::kSlotCount; ++slot) {
        std::vector<float> outputs[2];
        for (const bool kept : {false, true}) {
            ChainFixture f;
            f.enable(slot);
            f.chain->reset(); // as an activation, with the effect in
            if (kept) f.neverRest();
            outputs[kept] = f.runMono(std::vector<float>(kSubBlock, 0.0f));
            EXPECT_NE(f.chain->resting(), kept) << "slot " << slot;
            const auto sound = noise(9600, 4);
            const auto out = f.runMono(sound, 7);
            outputs[kept].insert(outputs[kept].end(), out.begin(), out.end());
        }
        EXPECT_LE(worstDifference(outputs[0], outputs[1]), Effect::kQuiet) << "slot " << slot;
    }
}

// A reset (an activation, a patch load) as the plug-in makes it, with `slot` switched in on
// `settings`: the values are sent, then the processors are cleared.
void resetWith(ChainFixture& f, int slot, const Settings& settings) {
    f.enable(slot);
    for (const auto& [id, value] : settings)
        f.set(id, value);
    f.chain->reset();
}

struct EffectCase {
    const char* name;
    int slot;
    Settings settings;
    float tolerance = Effect::kQuiet;
};

// The effects whose sound stands still at these settings: the modulation effect's delay modes
// at depth 0 among them, whose glides must not sweep the lines after an activation.
std::vector<EffectCase> stillEffects() {
    return {
        {"flanger", kModulation, {{param::kMesqMode, 0.0}, {param::kFlangeDepth, 0.0}}},
        {"chorus", kModulation, {{param::kMesqMode, 1.0}, {param::kChorusDepth, 0.0}}},
        {"ensemble",
         kModulation,
         {{param::kMesqMode, 1.0}, {param::kChorusMode, 1.0}, {param::kChorusDepth, 0.0}}},
        {"diffusor", kModulation, {{param::kMesqMode, 2.0}, {param::kVaporDepth, 0.0}}},
        {"frequency shifter", kModulation, {{param::kMesqMode, 3.0}, {param::kShiftDepth, 0.0}}},
        {"delay", kDelay, {{param::kMurlTimeL, 300.0}, {param::kMurlRegen, -12.0}}},
        {"fuzz", kDistortion, {{param::kGrelAlgorithm, 1.0}, {param::kGrelKnob1, 60.0}}},
        {"compressor lifting quiet parts", kCompressor, {{param::kPressaDepth, 90.0}}},
    };
}

// A note right at the start of a fresh instance sounds as the same note 5 s later: nothing
// glides from where the construction left it to where the settings are.
TEST(EffectChain, TheFirstNoteAfterAnActivationPlaysAsAnyLaterOne) {
    const auto note = noise(24000, 9);
    for (const EffectCase& c : stillEffects()) {
        std::vector<float> notes[2];
        for (const int wait : {0, 5 * 48000}) {
            ChainFixture f;
            resetWith(f, c.slot, c.settings);
            f.runMono(std::vector<float>(static_cast<std::size_t>(wait), 0.0f));
            notes[wait > 0] = f.runMono(note);
        }
        EXPECT_LE(worstDifference(notes[0], notes[1]), 1e-5f) << c.name;
    }
}

// After a reset an effect plays from the settings it has then, whatever it played before: the
// glides start at them and the delay's read head stands at the time set (it does not glide
// there from the time before).
TEST(EffectChain, AResetStartsEveryEffectFromItsSettings) {
    struct Case {
        const char* name;
        int slot;
        Settings before; // played for a second first
        Settings after;  // reset to
    };
    const std::vector<Case> cases = {
        {"flanger",
         kModulation,
         {{param::kFlangeDepth, 0.0}, {param::kFlangeManual, -4.0}},
         {{param::kFlangeManual, 3.0}}},
        {"chorus",
         kModulation,
         {{param::kMesqMode, 1.0}, {param::kChorusTime, 12.0}},
         {{param::kChorusTime, 33.0}}},
        {"diffusor",
         kModulation,
         {{param::kMesqMode, 2.0}, {param::kVaporDepth, 0.0}, {param::kVaporTime, 10.0}},
         {{param::kVaporTime, 90.0}}},
        {"delay",
         kDelay,
         {{param::kMurlTimeL, 700.0}, {param::kMurlTimeR, 450.0}},
         {{param::kMurlTimeL, 300.0}, {param::kMurlTimeR, 180.0}}},
    };
    const auto note = noise(24000, 9);
    for (const Case& c : cases) {
        Settings both = c.before;
        both.insert(both.end(), c.after.begin(), c.after.end());
        ChainFixture fresh;
        resetWith(fresh, c.slot, both);
        const auto expected = fresh.runMono(note);

        ChainFixture played;
        resetWith(played, c.slot, c.before);
        played.runMono(noise(48000, 10));
        resetWith(played, c.slot, c.after);
        EXPECT_LE(worstDifference(played.runMono(note), expected), 1e-5f) << c.name;
    }
}

// Silence after a reset (as after an activation or a patch load), in pieces of `piece` frames,
// then a burst; `kept` holds the effect from resting.
std::vector<float> resetRestBurst(const EffectCase& c, double rate, std::size_t piece, bool kept) {
    ChainFixture f(rate);
    resetWith(f, c.slot, c.settings);
    if (kept) f.neverRest();
    // Not a whole number of the effects' control periods (8 and 16 frames).
    const auto silence = static_cast<std::size_t>(3.0 * rate) + 5;
    auto out = f.runMono(std::vector<float>(silence, 0.0f), piece);
    EXPECT_NE(f.chain->resting(), kept) << c.name;
    const auto burst = f.runMono(noise(9600, 12), piece);
    out.insert(out.end(), burst.begin(), burst.end());
    return out;
}

// Each effect, and each mode of the modulation effect, rests from a reset on exactly as it
// would have run: a mode or an algorithm chosen by the reset clears its state at the frame the
// running chain clears it, the distortion's blockers settle on silence, and the phaser's input
// high-passes (which make much of any difference in their last bits) run on as they ran.
TEST(EffectChain, AfterAResetTheRestPlaysAsThoughTheChainHadNeverRested) {
    const std::vector<EffectCase> cases = {
        {"compressor", kCompressor, {}},
        {"delay LFO",
         kDelay,
         {{param::kMurlRate, 2.0}, {param::kMurlDepth, 40.0}, {param::kMurlRegen, -12.0}}},
        {"synced delay", kDelay, {{param::kMurlSync, 1.0}, {param::kMurlDepth, 10.0}}},
        {"plate", kReverb, {{param::kVerbTime, 0.5}}},
        {"ambience", kReverb, {{param::kVerbAlgorithm, 1.0}}},
        {"hall", kReverb, {{param::kVerbAlgorithm, 2.0}}},
        {"swept flanger",
         kModulation,
         {{param::kFlangeDepth, 80.0}, {param::kFlangeRate, 3.0}},
         kSweptFlangeTolerance},
        {"chorus", kModulation, {{param::kMesqMode, 1.0}, {param::kChorusDepth, 60.0}}},
        {"ensemble",
         kModulation,
         {{param::kMesqMode, 1.0}, {param::kChorusMode, 1.0}, {param::kChorusDepth, 80.0}}},
        {"diffusor", kModulation, {{param::kMesqMode, 2.0}, {param::kVaporDepth, 80.0}}},
        {"diffusor with low cut",
         kModulation,
         {{param::kMesqMode, 2.0}, {param::kVaporDepth, 0.0}, {param::kVaporLoCut, 1.0}}},
        {"frequency shifter",
         kModulation,
         {{param::kMesqMode, 3.0}, {param::kShiftDepth, 60.0}, {param::kShiftAmount, 70.0}},
         kSweptShiftTolerance},
        {"fuzz", kDistortion, {{param::kGrelAlgorithm, 1.0}, {param::kGrelKnob1, 60.0}}},
        {"sample and hold", kDistortion, {{param::kGrelAlgorithm, 6.0}, {param::kGrelKnob3, 60.0}}},
        {"octaver", kDistortion, {{param::kGrelAlgorithm, 9.0}, {param::kGrelKnob2, 70.0}}},
        {"nerd rage",
         kDistortion,
         {{param::kGrelAlgorithm, 13.0}, {param::kGrelKnob2, 80.0}, {param::kGrelKnob3, 90.0}}},
        {"phaser", kPhaser, {{param::kVrARegen, 9.0}, {param::kVrBRegen, 9.0}}},
    };
    struct Run {
        double rate;
        std::size_t restingPieces, keptPieces;
    };
    for (const Run& run : {Run{48000.0, 16, 37}, Run{44100.0, 7, 1000}})
        for (const EffectCase& c : cases) {
            const auto rests = resetRestBurst(c, run.rate, run.restingPieces, false);
            const auto kept = resetRestBurst(c, run.rate, run.keptPieces, true);
            EXPECT_LE(worstDifference(rests, kept), c.tolerance) << c.name << " at " << run.rate;
        }
}

// The rest starts and ends on the frames the signal decides, so the effects hear the same frames
// however the caller cuts its buffers: a tail, a rest, and sound again, bit for bit alike.
TEST(EffectChain, TheRestDoesNotDependOnTheBufferLengths) {
    std::vector<float> input(10 * 48000, 0.0f);
    const auto burst = noise(4800, 8);
    std::copy(burst.begin(), burst.end(), input.begin());
    std::copy(burst.begin(), burst.end(), input.end() - 9601);
    std::vector<std::vector<float>> outputs;
    for (const std::size_t piece : {16u, 7u, 1000u}) {
        ChainFixture f;
        shortTails(f);
        std::vector<float> left = input, right = input;
        bool rested = false;
        for (std::size_t i = 0; i < left.size(); i += piece) {
            const int n = static_cast<int>(std::min(piece, left.size() - i));
            f.chain->updateParameters();
            f.chain->process(&left[i], &right[i], n);
            rested = rested || f.chain->resting();
        }
        EXPECT_TRUE(rested) << "pieces of " << piece;
        outputs.push_back(left);
    }
    EXPECT_EQ(outputs[0], outputs[1]);
    EXPECT_EQ(outputs[0], outputs[2]);
}

// A setting moved, an effect switched or the order changed during a rest wakes the chain: the
// effects take the change at the same frame as they would have and run until they have been
// quiet as long as a sound can hide in them, and play on as though they had never rested. A
// setting that keeps moving (as a modulator moves it) keeps the chain from resting. As effects in
// series do, they differ only by what the rest kept below the quiet level.
TEST(EffectChain, AChangeDuringARestPlaysAsThoughTheChainHadNeverRested) {
    struct Case {
        const char* name;
        std::function<void(ChainFixture&)> change;
    };
    const std::vector<Case> cases = {
        {"reverb time", [](ChainFixture& f) { f.set(param::kVerbTime, 3.0); }},
        {"reverb mix", [](ChainFixture& f) { f.set(mixId(kReverb), 50.0); }},
        {"delay switched off", [](ChainFixture& f) { f.set(bypassId(kDelay), 1.0); }},
        {"distortion switched on", [](ChainFixture& f) { f.enable(kDistortion); }},
        {"delay time", [](ChainFixture& f) { f.set(param::kMurlTimeL, 333.0); }},
        {"chorus rate", [](ChainFixture& f) { f.set(param::kChorusRate, 4.0); }},
        {"order",
         [](ChainFixture& f) {
             f.rig.setEffectOrder({5, 4, 3, 2, 1, 0});
         }},
    };
    const Settings settings = {{param::kMurlRegen, -20.0},
                               {param::kVerbTime, 0.5},
                               {param::kMesqMode, 1.0},
                               {param::kChorusDepth, 60.0}};
    const std::vector<int> slots = {kDelay, kReverb, kModulation};
    for (const Case& c : cases) {
        // The burst comes soon after the change, and once the chain has rested again.
        for (const std::size_t after : {4800u, 3u * 48000u}) {
            bool rested = false, keptRested = false;
            const auto rests =
                burstRestBurst(slots, settings, kRate, 16, false, rested, c.change, after);
            const auto kept =
                burstRestBurst(slots, settings, kRate, 37, true, keptRested, c.change, after);
            EXPECT_TRUE(rested) << c.name;
            EXPECT_LE(worstDifference(rests, kept), Effect::kQuiet) << c.name << " after " << after;
        }
    }

    RestingChain r;
    ASSERT_TRUE(r.f.chain->resting());
    for (int i = 0; i < 1000; ++i) {
        r.f.set(param::kChorusDepth, 61.0 + (i % 2));
        r.f.runMono(std::vector<float>(kSubBlock, 0.0f));
        ASSERT_FALSE(r.f.chain->resting()) << "block " << i;
    }
}

// A setting moved as a modulator moves it, on every 16-frame control step (a 0.3 Hz sine from
// `low` to `high`), with the effects in `slots` switched in on `settings`.
struct Modulated {
    const char* name;
    uint32_t id;
    double low, high;
    std::vector<int> slots;
    Settings settings;
    float tolerance = Effect::kQuiet;
};

struct ModulatedRun {
    std::vector<float> out;
    std::size_t restedFrom = 0; // from here to the end of the silence the chain rested
};

// A burst, 8 s of silence and a burst again, with `m` moving all through, in pieces of at most
// `piece` frames that end on the control grid as the plug-in's sub-blocks do. `kept` holds the
// effects from resting.
ModulatedRun modulatedRest(const Modulated& m, std::size_t piece, bool kept) {
    ChainFixture f;
    for (int slot : m.slots)
        f.enable(slot);
    for (const auto& [id, value] : m.settings)
        f.set(id, value);
    if (kept) f.neverRest();
    const auto burst = noise(4800, 5), again = noise(9600, 6);
    const std::size_t silenceFrom = burst.size(), silenceTo = silenceFrom + 8 * 48000;
    std::vector<float> left(silenceTo + again.size(), 0.0f);
    std::copy(burst.begin(), burst.end(), left.begin());
    std::copy(again.begin(), again.end(), left.begin() + static_cast<std::ptrdiff_t>(silenceTo));
    std::vector<float> right = left;
    ModulatedRun run{{}, silenceTo};
    for (std::size_t i = 0; i < left.size();) {
        if (i % kSubBlock == 0) {
            const double phase = 2.0 * std::numbers::pi * 0.3 * static_cast<double>(i) / kRate;
            f.set(m.id, m.low + (m.high - m.low) * 0.5 * (1.0 + std::sin(phase)));
        }
        const std::size_t n = std::min({piece, kSubBlock - i % kSubBlock, left.size() - i});
        f.chain->updateParameters();
        f.chain->process(&left[i], &right[i], static_cast<int>(n));
        i += n;
        if (i > silenceFrom && i <= silenceTo && !f.chain->resting()) run.restedFrom = silenceTo;
        if (i > silenceFrom && i <= silenceTo && f.chain->resting() && run.restedFrom == silenceTo)
            run.restedFrom = i;
    }
    run.out = left;
    return run;
}

// Silence into an effect is silence out whatever a modulator does to these settings: once the
// tail has rung out the chain rests and passes exact silence on, the effect taking each new value
// as it comes or when it wakes. It then plays what a chain kept from resting plays, the next
// burst included, however the caller cuts its buffers.
TEST(EffectChain, AnEffectRestsWhileAModulatorMovesASettingThatSetsOffNothing) {
    const std::vector<int> compressorIntoPlate = {kCompressor, kReverb};
    const Settings lifting = {{param::kPressaDepth, 70.0}, {param::kVerbTime, 0.5}};
    const Settings shifter = {{param::kMesqMode, 3.0},
                              {param::kShiftDepth, 10.0},
                              {param::kShiftRate, 0.3},
                              {param::kShiftAmount, -14.0}};
    const Settings flanger = {{param::kFlangeDepth, 40.0}, {param::kFlangeRate, 0.3}};
    const Modulated cases[] = {
        {"compressor up", param::kPressaUp, 0.0, 100.0, compressorIntoPlate, lifting},
        {"compressor depth", param::kPressaDepth, 0.0, 100.0, compressorIntoPlate, lifting},
        {"compressor time", param::kPressaTime, 0.0, 100.0, compressorIntoPlate, lifting},
        {"compressor in", param::kPressaIn, -12.0, 12.0, compressorIntoPlate, lifting},
        {"compressor high band", param::kPressaHigh, -12.0, 12.0, compressorIntoPlate, lifting},
        {"delay width",
         param::kMurlWidth,
         0.0,
         100.0,
         {kDelay, kReverb},
         {{param::kMurlRegen, -20.0}, {param::kMurlTimeL, 120.0}, {param::kVerbTime, 0.5}}},
        {"delay lo cut",
         param::kMurlLoCut,
         100.0,
         1500.0,
         {kDelay},
         {{param::kMurlRegen, -20.0}, {param::kMurlTimeL, 120.0}}},
        {"chorus regen",
         param::kChorusRegen,
         -60.0,
         -3.0,
         {kModulation},
         {{param::kMesqMode, 1.0}, {param::kChorusDepth, 40.0}}},
        {"chorus rate",
         param::kChorusRate,
         0.1,
         5.0,
         {kModulation},
         {{param::kMesqMode, 1.0}, {param::kChorusDepth, 40.0}}},
        {"flanger rate", param::kFlangeRate, 0.05, 3.0, {kModulation}, flanger},
        {"flanger depth", param::kFlangeDepth, 0.0, 80.0, {kModulation}, flanger},
        {"shift amount",
         param::kShiftAmount,
         -30.0,
         30.0,
         {kModulation},
         shifter,
         kSweptShiftTolerance},
        {"shift rate", param::kShiftRate, 0.05, 2.0, {kModulation}, shifter, kSweptShiftTolerance},
        {"shift depth",
         param::kShiftDepth,
         0.0,
         40.0,
         {kModulation},
         shifter,
         kSweptShiftTolerance},
        {"shift stereo",
         param::kShiftStereo,
         0.0,
         1.0,
         {kModulation},
         shifter,
         kSweptShiftTolerance},
        {"distortion out",
         param::kGrelOut,
         -24.0,
         24.0,
         {kDistortion},
         {{param::kGrelAlgorithm, 1.0}, {param::kGrelKnob1, 60.0}}},
    };
    for (const Modulated& m : cases) {
        const ModulatedRun kept = modulatedRest(m, kSubBlock, true);
        std::vector<float> first;
        for (const std::size_t piece : {7u, 1000u}) {
            const ModulatedRun rests = modulatedRest(m, piece, false);
            const std::size_t silenceTo = rests.out.size() - 9600;
            EXPECT_LT(rests.restedFrom, silenceTo - 48000) << m.name << ": rested";
            EXPECT_TRUE(
                std::all_of(rests.out.begin() + static_cast<std::ptrdiff_t>(rests.restedFrom),
                            rests.out.end() - 9600, [](float x) { return x == 0.0f; }))
                << m.name << ": silence out";
            EXPECT_LE(worstDifference(rests.out, kept.out), m.tolerance) << m.name;
            if (first.empty())
                first = rests.out;
            else
                EXPECT_EQ(rests.out, first) << m.name << ": pieces of " << piece;
        }
    }
}

// The audio-thread operations never allocate, whatever the parameters do.
TEST(EffectChain, AudioThreadWorkAllocatesNothing) {
    ChainFixture f;
    for (int slot = 0; slot < EffectChain::kSlotCount; ++slot)
        f.enable(slot);
    f.set(5036, 1.0);
    std::vector<float> left = noise(4800), right = noise(4800, 2);
    clap_event_transport_t transport{};
    transport.flags = CLAP_TRANSPORT_HAS_TEMPO;
    transport.tempo = 133.0;

    zvtest::resetAllocationCount();
    for (int round = 0; round < 4; ++round) {
        f.set(5069, 10.0 + 20.0 * round); // reverb size
        f.set(5066, round % 3);           // reverb algorithm
        f.set(5098, round % 4);           // modulation mode
        f.set(5037, 5.0 + round);         // delay division
        f.chain->setTransport(&transport);
        f.run(left, right);
        f.chain->reset();
        f.chain->invalidateParameters();
    }
    EXPECT_EQ(zvtest::allocationCount(), 0u);
}

} // namespace
} // namespace zorvalinth::dsp
