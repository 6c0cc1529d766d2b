#include "platform/ovsp/ovsp_reverb_elements.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace {

using E = ovsp_reverb_elements;

std::vector<float> impulseResponse(const std::function<float(float)>& process, int frames) {
    std::vector<float> out(static_cast<std::size_t>(frames));
    for (int n = 0; n < frames; ++n)
        out[n] = process(n == 0 ? 1.0f : 0.0f);
    return out;
}

// The element's output for `in` fed in blocks of `block` samples (the input's length a multiple).
template <class Element>
std::vector<float> inBlocksOf(Element& element, const std::vector<float>& in, std::size_t block) {
    std::vector<float> out(in.size());
    for (std::size_t i = 0; i < in.size(); i += block)
        element.processBlock(in.data() + i, out.data() + i, static_cast<int>(block));
    return out;
}

// (g + z^-D) / (1 + g z^-D): g at 0, 1 - g^2 at D, then -g times the previous echo every D.
TEST(ReverbDiffuser, IsAnAllPassOfItsLength) {
    for (int delay : {1, 37}) {
        E::Diffuser diffuser(100, 0.6f);
        diffuser.setDelay(delay);
        const auto h = impulseResponse([&](float x) { return diffuser.process(x); }, 40 * delay);
        EXPECT_FLOAT_EQ(h[0], 0.6f);
        EXPECT_FLOAT_EQ(h[delay], 1.0f - 0.36f);
        EXPECT_FLOAT_EQ(h[2 * delay], -0.6f * (1.0f - 0.36f));
        double energy = 0.0;
        for (float v : h)
            energy += static_cast<double>(v) * v;
        EXPECT_NEAR(energy, 1.0, 1e-5) << "delay " << delay;
    }
}

// Blocks no longer than the delay read first and run on whole arrays; blocks of 17 take the
// sample loop. Both give the same bits, with the write head wrapping inside blocks.
TEST(ReverbDiffuser, BlocksReadFirstMatchTheSampleLoop) {
    for (int delay : {16, 23, 100}) {
        E::Diffuser first(100, 0.6f), loop(100, 0.6f);
        first.setDelay(delay);
        loop.setDelay(delay);
        const std::vector<float> in = probe::noise(16 * 17 * 4);
        EXPECT_EQ(inBlocksOf(first, in, 16), inBlocksOf(loop, in, 17)) << "delay " << delay;
        EXPECT_EQ(first.writeIndex, loop.writeIndex);
    }
}

// Stages in series run together while the block reads first in every one, and each in turn once
// a stage is shorter than the block; either way the bits are those of each stage's sample loop
// (blocks of 17) in turn, with write heads wrapping inside blocks.
TEST(ReverbDiffuser, StagesInSeriesMatchEachSampleLoopInTurn) {
    struct Case {
        int block;
        std::array<int, 3> delays;
    };
    for (const Case c : {Case{1, {23, 16, 100}}, Case{7, {23, 16, 100}}, Case{16, {23, 16, 100}},
                         Case{16, {23, 5, 100}}}) {
        const auto makeStages = [&c] {
            std::array<E::Diffuser, 3> stages{E::Diffuser(100, 0.6f), E::Diffuser(100, -0.45f),
                                              E::Diffuser(100, 0.75f)};
            for (std::size_t k = 0; k < stages.size(); ++k)
                stages[k].setDelay(c.delays[k]);
            return stages;
        };
        std::array<E::Diffuser, 3> together = makeStages(), inTurn = makeStages();
        const std::vector<float> in = probe::noise(16 * 7 * 17);
        std::vector<float> out(in.size());
        for (std::size_t i = 0; i < in.size(); i += static_cast<std::size_t>(c.block))
            E::Diffuser::processInSeries(
                std::array<E::Diffuser*, 3>{&together[0], &together[1], &together[2]},
                in.data() + i, out.data() + i, c.block);
        std::vector<float> expected = in;
        for (E::Diffuser& stage : inTurn)
            expected = inBlocksOf(stage, expected, 17);
        EXPECT_EQ(out, expected) << "block " << c.block << ", second delay " << c.delays[1];
        for (std::size_t k = 0; k < together.size(); ++k)
            EXPECT_EQ(together[k].writeIndex, inTurn[k].writeIndex) << "stage " << k;
    }
}

// Taps are read first too unless one sits 1..15 samples behind the write, where a block of 16
// would read a sample it writes itself; blocks of 17 take the sample loop. Outputs and taps must
// give the same bits, with taps at the write, just behind it and far from it.
TEST(ReverbDiffuser, TappedBlocksMatchTheSampleLoop) {
    struct Tapped {
        std::vector<float> out, tap1, tap2;
        bool operator==(const Tapped&) const = default;
    };
    const auto inBlocks = [](E::Diffuser& diffuser, const std::vector<float>& in, int block) {
        const std::size_t size = in.size();
        Tapped t{std::vector<float>(size), std::vector<float>(size), std::vector<float>(size)};
        for (std::size_t i = 0; i < size; i += static_cast<std::size_t>(block))
            diffuser.processTappedBlock(in.data() + i, t.out.data() + i, t.tap1.data() + i,
                                        t.tap2.data() + i, block);
        return t;
    };
    struct Case {
        int delay, tap1Behind, tap2Behind;
    };
    for (const Case c :
         {Case{100, 40, 90}, Case{100, 0, 7}, Case{23, 16, 22}, Case{16, 1, 15}, Case{37, 0, 36}}) {
        E::Diffuser first(100, 0.6f), loop(100, 0.6f);
        for (E::Diffuser* d : {&first, &loop}) {
            d->setDelay(c.delay);
            d->tap1Index = (c.delay - c.tap1Behind) % c.delay;
            d->tap2Index = (c.delay - c.tap2Behind) % c.delay;
        }
        const std::vector<float> in = probe::noise(16 * 17 * 4);
        EXPECT_TRUE(inBlocks(first, in, 16) == inBlocks(loop, in, 17))
            << "delay " << c.delay << ", taps " << c.tap1Behind << " and " << c.tap2Behind
            << " behind";
        EXPECT_EQ(first.tap1Index, loop.tap1Index);
        EXPECT_EQ(first.tap2Index, loop.tap2Index);
    }
}

TEST(ReverbDiffuser, LengthAboveCapacityIsRefused) {
    E::Diffuser diffuser(500, 0.5f);
    diffuser.setDelay(300);
    const float ms = diffuser.delayMs;
    diffuser.setDelay(501);
    EXPECT_EQ(diffuser.delay, 300);
    EXPECT_EQ(diffuser.delayMs, ms);
    diffuser.setDelay(500);
    EXPECT_EQ(diffuser.delay, 500);
    EXPECT_FLOAT_EQ(diffuser.delayMs, 500.0f / 44.1f);
}

// Taps return the inner all-pass value written tapMs earlier.
TEST(ReverbDiffuser, TapsReadTheInnerValueAtTheirDistance) {
    E::Diffuser diffuser(4000, 0.5f);
    diffuser.setDelay(441);    // 10 ms
    diffuser.setTap1Ms(1.0f);  // 44 samples
    diffuser.setTap2Ms(5.0f);  // 221 samples
    diffuser.setTap2Ms(20.0f); // beyond the length: refused, 5 ms stays
    EXPECT_FLOAT_EQ(diffuser.tap2Ms, 221.0f / 44.1f);
    std::vector<float> tap1, tap2;
    for (int n = 0; n < 300; ++n) {
        const auto out = diffuser.processTapped(n == 0 ? 1.0f : 0.0f);
        tap1.push_back(out.tap1);
        tap2.push_back(out.tap2);
    }
    EXPECT_EQ(tap1[44], 1.0f);
    EXPECT_EQ(tap2[221], 1.0f);
    EXPECT_EQ(std::count(tap1.begin(), tap1.end(), 0.0f), 299);
}

// Refused lengths and taps keep their milliseconds, so a rate change restores the same times.
TEST(ReverbDiffuser, SampleRateChangeRestoresLengthAndTapsFromMilliseconds) {
    E::Diffuser diffuser(4000, 0.5f);
    diffuser.setDelayMs(60.48f);
    diffuser.setTap1Ms(6.28f);
    diffuser.setDelayMs(411.0f); // above the capacity
    diffuser.setTap2Ms(280.0f);  // beyond the length
    for (int n = 0; n < 1000; ++n)
        diffuser.process(0.1f); // moves the write head away from 0
    diffuser.setSampleRate(96000.0f);
    EXPECT_EQ(diffuser.capacity, 8707);
    EXPECT_EQ(diffuser.delay, static_cast<int>(60.48f * 96.0f + 0.5f));
    EXPECT_NEAR(diffuser.delayMs, 60.48f, 0.01f);
    EXPECT_NEAR(diffuser.tap1Ms, 6.28f, 0.01f);
    const int tap1 = static_cast<int>(6.28f * 96.0f + 0.5f);
    EXPECT_EQ(diffuser.tap1Index, E::wrap(diffuser.writeIndex - tap1, diffuser.delay));
}

TEST(ReverbDelayLine, ZeroDelayReturnsTheInput) {
    E::DelayLine line(100);
    line.setDelayMs(0.0f);
    for (float x : probe::noise(300))
        EXPECT_EQ(line.process(x), x);
}

TEST(ReverbDelayLine, DelaysByWholeSamplesAndClampsToCapacity) {
    E::DelayLine line(1000);
    line.setDelayMs(10.0f); // truncate(441.0)
    const auto h = impulseResponse([&](float x) { return line.process(x); }, 500);
    EXPECT_EQ(h[441], 1.0f);
    line.setDelayMs(1e6f);
    EXPECT_EQ(line.delay, 999);
    line.setDelayMs(std::nanf(""));
    EXPECT_EQ(line.delay, 0);
}

// After a change of delay a line goes on reading the samples already written, in turn, until it
// meets the new delay's writes. A line laid out for a longest delay must do the same as one over
// its whole memory, in any block length, when a change shortens the delay, lengthens it inside
// the ring or goes beyond the ring. The model is an endless tape; slots a lengthened delay reads
// before writing them hold old memory and are not compared.
TEST(ReverbDelayLine, DelayChangesKeepTheSamplesAlreadyWritten) {
    const float delaysMs[] = {10.0f, 4.0f, 9.0f, 0.0f, 2.0f, 30.0f, 60.0f, 5.0f};
    constexpr int kStep = 700;
    constexpr int kFrames = kStep * static_cast<int>(std::size(delaysMs));
    struct Case {
        float longestMs;
        int block;
    };
    for (const Case c : {Case{0.0f, 16}, {20.0f, 1}, {20.0f, 7}, {20.0f, 16}, {20.0f, 33}}) {
        E::DelayLine line(4000, c.longestMs);
        std::vector<float> tape(kFrames + line.capacity, std::nanf(""));
        int write = 0, read = 0, compared = 0;
        for (int step = 0; step < kFrames / kStep; ++step) {
            line.setDelayMs(delaysMs[step]);
            write = read + line.delay;
            for (int done = 0; done < kStep; done += c.block) {
                const int n = std::min(c.block, kStep - done);
                float in[33], out[33];
                for (int i = 0; i < n; ++i)
                    in[i] = static_cast<float>(step * kStep + done + i + 1);
                line.processBlock(in, out, n);
                for (int i = 0; i < n; ++i) {
                    tape[write++] = in[i];
                    const float expected = tape[read++];
                    if (std::isnan(expected)) continue;
                    ASSERT_EQ(out[i], expected) << c.longestMs << " ms, blocks of " << c.block
                                                << ", step " << step << ", sample " << done + i;
                    ++compared;
                }
            }
        }
        EXPECT_GT(compared, kFrames / 2);
    }
}

// Memories are sized from their 44.1 kHz capacity on every preparation, never from the last one.
TEST(ReverbElements, RepeatedPreparationNeverGrowsTheMemory) {
    E::DelayLine line(8820);
    E::TappedLine tapped(88200, 3);
    E::Diffuser diffuser(4000, 0.5f);
    E::ModulatedDiffuser modulated;
    for (int round = 0; round < 3; ++round) {
        for (float rate : {48000.0f, 48000.0f, 44100.0f, 96000.0f}) {
            line.setSampleRate(rate);
            tapped.setSampleRate(rate);
            diffuser.setSampleRate(rate);
            modulated.setSampleRate(rate);
            const int scaled = static_cast<int>(rate / 44100.0f * 8820.0f + 4.5f);
            EXPECT_EQ(line.capacity, scaled) << rate;
            EXPECT_EQ(tapped.capacity, static_cast<int>(rate / 44100.0f * 88200.0f + 4.5f));
            EXPECT_EQ(diffuser.capacity, static_cast<int>(rate / 44100.0f * 4000.0f + 0.5f));
            EXPECT_EQ(modulated.line.capacity, diffuser.capacity);
        }
    }
}

TEST(ReverbTappedLine, ReadsTheOldestSampleAndEachTapAtItsDistance) {
    E::TappedLine line(1000, 3);
    line.setDelayMs(10.0f); // 441 samples
    line.setTapMs(0, 1.0f);
    line.setTapMs(1, 2.0f);
    line.setTapMs(2, 5.0f);
    EXPECT_EQ(line.delay, 441);
    EXPECT_EQ(line.tapSamples[1], 88);
    int heard[4] = {-1, -1, -1, -1};
    for (int n = 0; n < 500; ++n) {
        float taps[3];
        const float oldest = line.read();
        line.readTaps(taps);
        line.write(n == 0 ? 1.0f : 0.0f);
        for (int k = 0; k < 3; ++k)
            if (taps[k] == 1.0f) heard[k] = n;
        if (oldest == 1.0f) heard[3] = n;
    }
    EXPECT_EQ(heard[0], 44);
    EXPECT_EQ(heard[1], 88);
    EXPECT_EQ(heard[2], 221);
    EXPECT_EQ(heard[3], 441);
}

// The read-ahead limit is kept rather than worked out per block: after every placement of the
// length or a tap, a rate change, and blocks moving the heads on, it is the fewest samples
// between a reading and the write.
TEST(ReverbTappedLine, BlockLimitFollowsEveryPlacement) {
    E::TappedLine line(1000, 3);
    const auto fewest = [&line] {
        int limit = line.delay;
        for (int k = 0; k < line.tapCount; ++k)
            limit =
                std::min(limit, 1 + E::wrap(line.writeIndex - line.tapIndex[k] - 1, line.delay));
        return limit;
    };
    const auto runBlocks = [&line](int count) {
        float oldest[16], taps[3][16];
        float* const tapOut[3] = {taps[0], taps[1], taps[2]};
        for (int b = 0; b < count; ++b) {
            line.readBlock(oldest, tapOut, 16);
            line.writeBlock(oldest, 16);
        }
    };
    const std::vector<std::function<void()>> steps = {
        [] {},
        [&] { line.setDelayMs(10.0f); },
        [&] {
            for (int k = 0; k < 3; ++k)
                line.setTapMs(k, 1.0f + 2.0f * static_cast<float>(k));
        },
        [&] { runBlocks(20); },
        [&] { line.setDelayMs(4.0f); },
        [&] { line.setTapMs(1, 0.5f); },
        [&] { runBlocks(7); },
        [&] { line.setSampleRate(96000.0f); },
        [&] { runBlocks(3); },
    };
    for (std::size_t s = 0; s < steps.size(); ++s) {
        steps[s]();
        EXPECT_EQ(line.blockLimit(), fewest()) << "after step " << s;
    }
}

TEST(ReverbModulatedDiffuser, PlainDelayReadsOneSampleBehindItsLength) {
    E::ModulatedDiffuser delay;
    delay.coefficient = 0.0f;
    delay.setDepth(0.0f);
    delay.setDelay(100);
    const auto h = impulseResponse([&](float x) { return delay.process(x); }, 300);
    EXPECT_NEAR(h[101], 1.0f, 1e-6f);
    EXPECT_NEAR(h[100] + h[102], 0.0f, 1e-6f);
}

TEST(ReverbModulatedDiffuser, DelayBelowOneSampleIsReadAsOneMore) {
    E::ModulatedDiffuser::FractionalLine line;
    line.setDelay(0.3f);
    EXPECT_EQ(line.integerDelay, 1);
    EXPECT_FLOAT_EQ(line.eta, 0.7f);
    line.setDelay(2.25f);
    EXPECT_EQ(line.integerDelay, 2);
    EXPECT_FLOAT_EQ(line.eta, 0.75f);
}

TEST(ReverbModulatedDiffuser, PhaseStepFollowsTheSampleRate) {
    E::ModulatedDiffuser diffuser;
    diffuser.setRate(1.0f);
    diffuser.setSampleRate(96000.0f);
    EXPECT_FLOAT_EQ(diffuser.phaseIncrement, 512.0f / 96000.0f);
    diffuser.phase = 511.999f;
    diffuser.process(0.0f);
    EXPECT_GE(diffuser.phase, 0.0f);
    EXPECT_LT(diffuser.phase, 0.01f);
}

TEST(ReverbModulatedDiffuser, ClearKeepsThePhase) {
    E::ModulatedDiffuser diffuser;
    for (float x : probe::noise(1000))
        diffuser.process(x);
    const float phase = diffuser.phase;
    diffuser.clear();
    EXPECT_EQ(diffuser.phase, phase);
    EXPECT_EQ(diffuser.lastOutput, 0.0f);
    for (int n = 0; n < 300; ++n)
        EXPECT_EQ(diffuser.process(0.0f), 0.0f);
}

// Blocks of 16 work out their readings ahead; blocks of 17 take the sample loop. Both must give
// the same bits: a sweep crossing table entries within a block, readings wrapping round a short
// memory, a length reaching down to the block's own writes, and a slow sweep whose phase crosses
// several binades (where each step's rounding changes).
TEST(ReverbModulatedDiffuser, BlocksReadAheadMatchTheSampleLoop) {
    struct Case {
        float rateHz, depth;
        int delay, capacity;
        float coefficient;
    };
    for (const Case c : {Case{400.0f, 8.0f, 100, 4000, 0.5f}, Case{3.0f, 8.0f, 100, 128, 0.0f},
                         Case{7.0f, 9.0f, 28, 4000, 0.6f}, Case{0.53f, 9.0f, 300, 4000, 0.0f},
                         Case{1.48f, 15.0f, 700, 4000, -0.7f}}) {
        E::ModulatedDiffuser ahead, loop;
        for (E::ModulatedDiffuser* d : {&ahead, &loop}) {
            d->setSampleRate(48000.0f);
            d->setCapacity(c.capacity);
            d->setDelay(c.delay);
            d->setDepth(c.depth);
            d->setRate(c.rateHz);
            d->coefficient = c.coefficient;
        }
        const std::vector<float> in = probe::noise(16 * 17 * 20);
        EXPECT_EQ(inBlocksOf(ahead, in, 16), inBlocksOf(loop, in, 17))
            << c.rateHz << " Hz, delay " << c.delay;
        EXPECT_EQ(ahead.phase, loop.phase);
        EXPECT_EQ(ahead.line.readIndex, loop.line.readIndex);
        EXPECT_EQ(ahead.line.writeIndex, loop.line.writeIndex);
        EXPECT_EQ(ahead.line.state, loop.line.state);
        EXPECT_EQ(ahead.line.eta, loop.line.eta);
    }
}

// A plain modulated delay (coefficient 0) finished ahead without the all-pass's arithmetic gives
// the all-pass's bits: through noise and through near-silence of zeros of either sign and
// subnormals (which the memory must take flushed), with readings wrapping round a short memory.
TEST(ReverbModulatedDiffuser, PlainDelayFinishedAheadGivesTheAllPassBits) {
    constexpr std::size_t kStretch = 320;
    constexpr float kNearSilence[3] = {-0.0f, 0.0f, 1e-40f};
    std::vector<float> in = probe::noise(4 * kStretch);
    for (std::size_t i = kStretch; i < in.size(); ++i)
        if ((i / kStretch) % 2 == 1) in[i] = kNearSilence[i % 3];
    for (const int capacity : {128, 4000}) {
        E::ModulatedDiffuser ahead, loop;
        for (E::ModulatedDiffuser* d : {&ahead, &loop}) {
            d->setSampleRate(48000.0f);
            d->setCapacity(capacity);
            d->setDelay(40);
            d->setDepth(8.0f);
            d->setRate(3.0f);
            d->coefficient = 0.0f;
        }
        std::vector<std::uint32_t> got, expected;
        for (std::size_t i = 0; i < in.size(); i += 16) {
            std::array<E::ModulatedDiffuser::Ahead, 1> block;
            ASSERT_TRUE(E::ModulatedDiffuser::readAhead(std::array{&ahead}, block, 16));
            ahead.finishDelay(block[0], in.data() + i, 16);
            for (int j = 1; j <= 16; ++j)
                got.push_back(std::bit_cast<std::uint32_t>(block[0].delayed[j]));
        }
        for (const float x : in)
            expected.push_back(std::bit_cast<std::uint32_t>(loop.process(x)));
        EXPECT_EQ(got, expected) << "capacity " << capacity;
        EXPECT_EQ(ahead.line.state, loop.line.state);
        EXPECT_EQ(ahead.lastOutput, loop.lastOutput);
    }
}

TEST(ReverbContourShelf, LowShelfAtZeroDbInvertsExactly) {
    E::ContourShelf shelf(false);
    shelf.setGainDb(0.0f);
    const float z = static_cast<float>(std::exp(-std::numbers::pi * 1000.0 / 44100.0));
    EXPECT_EQ(shelf.b0, -1.0f);
    EXPECT_FLOAT_EQ(shelf.b1, z);
    EXPECT_FLOAT_EQ(shelf.pole, z);
    for (float x : probe::noise(500))
        EXPECT_NEAR(shelf.process(x), -x, 1e-6f);
}

TEST(ReverbContourShelf, ShelvesCutTheirEndAndKeepTheOther) {
    struct Case {
        bool high;
        float gainDb;
        double cutHz, keptHz, expectedCutDb;
    };
    // Low shelves are measured through their polarity inversion (gain magnitude only).
    for (const Case& c :
         {Case{true, -6.0f, 20000.0, 0.0, -6.0}, Case{true, -12.0f, 20000.0, 0.0, -12.0},
          Case{false, -6.0f, 0.0, 20000.0, -6.0}, Case{false, 6.0f, 0.0, 20000.0, 6.0}}) {
        E::ContourShelf shelf(c.high);
        shelf.setGainDb(c.gainDb);
        const auto gainAt = [&](double hz) {
            shelf.clear();
            if (hz == 0.0) {
                float y = 0.0f;
                for (int n = 0; n < 44100; ++n)
                    y = shelf.process(1.0f);
                return std::fabs(static_cast<double>(y));
            }
            return probe::sineGain([&](float x) { return shelf.process(x); }, hz, 44100.0);
        };
        EXPECT_NEAR(probe::toDb(gainAt(c.cutHz)), c.expectedCutDb, 0.7) << c.high << c.gainDb;
        EXPECT_NEAR(probe::toDb(gainAt(c.keptHz)), 0.0, 0.7) << c.high << c.gainDb;
    }
}

TEST(ReverbGainRamp, ReachesOneMinusOneOverEAfterItsTime) {
    E::GainRamp ramp;
    ramp.setTime(0.005f, 48000.0f);
    ramp.target = 1.0f;
    for (int n = 0; n < 240; ++n)
        ramp.tick();
    EXPECT_NEAR(ramp.current, 1.0f - std::exp(-1.0f), 1e-4f);
    ramp.target = 0.0f;
    for (int n = 0; n < 48000; ++n)
        ramp.tick();
    EXPECT_EQ(ramp.current, 0.0f) << "a ramp towards zero is flushed, never subnormal";
}

} // namespace
