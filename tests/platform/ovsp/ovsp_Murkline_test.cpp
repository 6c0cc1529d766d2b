#include "effect_signal.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ios>
#include <memory>
#include <vector>

namespace {

using D = ovsp_Murkline;
constexpr int kMurklineBlock = 16;

using probe::Stereo;

// A delay set up as the effect chain drives it: fully wet, independent times, unity gains.
std::unique_ptr<D> makeDelay(float rate, float timeMs, float regenDb = -6.0f) {
    auto delay = std::make_unique<D>();
    delay->setSampleRate(rate);
    for (auto [index, value] : {std::pair{D::kMix, 1.0f},
                                {D::kTimeDoubling, 0.0f},
                                {D::kPingPong, 0.0f},
                                {D::kReverse, 0.0f},
                                {D::kIndependentTimes, 1.0f},
                                {D::kInputGainDb, 0.0f},
                                {D::kOutputGainDb, 0.0f}})
        delay->setParameter(index, value);
    delay->setParameter(D::kTimeLeft, timeMs);
    delay->setParameter(D::kTimeRight, timeMs);
    delay->setParameter(D::kRegenDb, regenDb);
    return delay;
}

Stereo render(D& delay, std::vector<float> left, std::vector<float> right) {
    return probe::renderStereo(delay, std::move(left), std::move(right));
}

std::vector<float> impulse(std::size_t frames) {
    std::vector<float> signal(frames, 0.0f);
    signal[0] = 1.0f;
    return signal;
}

// Index of the largest magnitude in [from, to).
std::size_t peakIn(const std::vector<float>& signal, std::size_t from, std::size_t to) {
    to = std::min(to, signal.size());
    return static_cast<std::size_t>(
        std::max_element(signal.begin() + from, signal.begin() + to,
                         [](float a, float b) { return std::fabs(a) < std::fabs(b); }) -
        signal.begin());
}

// Distance of the read head behind the write head, in samples (forward direction).
float headDistance(const D::DelayLine& line) {
    float distance = line.writePos - line.readPos + 1.0f;
    return distance < 0.0f ? distance + static_cast<float>(line.length) : distance;
}

struct RepeatCase {
    float rate, timeMs;
};

class MurklineRepeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(MurklineRepeats, ImpulseRepeatsAtTheSetTime) {
    const auto [rate, timeMs] = GetParam();
    auto delay = makeDelay(rate, timeMs);
    const auto period = static_cast<std::size_t>(timeMs * rate / 1000.0f);
    const Stereo out = render(*delay, impulse(4 * period), impulse(4 * period));
    for (std::size_t k = 1; k <= 2; ++k) {
        const std::size_t peak = peakIn(out.left, k * period - period / 2, k * period + period / 2);
        // The lo and hi cut in the loop add a few samples of group delay per pass.
        EXPECT_NEAR(static_cast<double>(peak), static_cast<double>(k * period),
                    0.1 * k * rate / 1000)
            << "repeat " << k;
        EXPECT_EQ(peakIn(out.right, k * period - period / 2, k * period + period / 2), peak);
    }
    EXPECT_LT(std::fabs(out.left[peakIn(out.left, period * 3 / 2, period * 5 / 2)]),
              std::fabs(out.left[peakIn(out.left, period / 2, period * 3 / 2)]))
        << "regen below 0 dB: each repeat is quieter";
}

INSTANTIATE_TEST_SUITE_P(TimesAndRates, MurklineRepeats,
                         testing::Values(RepeatCase{44100, 120}, RepeatCase{48000, 500},
                                         RepeatCase{96000, 1000}, RepeatCase{48000, 20}));

struct SyncCase {
    double bpm;
    float quarterNotes, expectedMs;
};

class MurklineSync : public testing::TestWithParam<SyncCase> {};

TEST_P(MurklineSync, SyncedTimeIsQuarterNotesAtTheTempo) {
    const auto [bpm, quarterNotes, expectedMs] = GetParam();
    auto delay = makeDelay(48000, quarterNotes);
    delay->setParameter(D::kSync, 1.0f);
    delay->setTempo(bpm);
    const Stereo out = render(*delay, impulse(48000 * 3), impulse(48000 * 3));
    EXPECT_NEAR(delay->lineLeft.delayMs, expectedMs, 0.01f);
    const auto period = static_cast<std::size_t>(expectedMs * 48.0f);
    EXPECT_NEAR(static_cast<double>(peakIn(out.left, period / 2, period * 3 / 2)),
                static_cast<double>(period), 3.0);
}

INSTANTIATE_TEST_SUITE_P(Tempos, MurklineSync,
                         testing::Values(SyncCase{120, 1.0f, 500}, SyncCase{90, 0.75f, 500},
                                         SyncCase{140, 1.5f, 642.857f}, SyncCase{60, 4.0f, 2000}));

// A new note value jumps the read head (a clean change of rhythm); a tempo change glides.
TEST(Murkline, DivisionChangeJumpsAndTempoChangeGlides) {
    auto delay = makeDelay(48000, 1.0f);
    delay->setParameter(D::kSync, 1.0f);
    render(*delay, probe::noise(4800), probe::noise(4800));
    EXPECT_FLOAT_EQ(headDistance(delay->lineLeft), 24000.0f);

    delay->setTempo(100.0);
    render(*delay, probe::noise(kMurklineBlock), probe::noise(kMurklineBlock));
    EXPECT_EQ(delay->lineLeft.delaySamples, 28800);
    EXPECT_LT(headDistance(delay->lineLeft), 24100.0f) << "the head glides towards 600 ms";

    delay->setParameter(D::kTimeLeft, 0.5f);
    render(*delay, probe::noise(kMurklineBlock), probe::noise(kMurklineBlock));
    EXPECT_EQ(delay->lineLeft.delaySamples, 14400);
    EXPECT_NEAR(headDistance(delay->lineLeft), 14400.0f, 1.0f) << "the head jumped";
}

TEST(Murkline, FreeTimeChangeGlidesLikeTape) {
    auto delay = makeDelay(48000, 500);
    render(*delay, probe::noise(4800), probe::noise(4800));
    delay->setParameter(D::kTimeLeft, 250.0f);
    render(*delay, probe::noise(kMurklineBlock), probe::noise(kMurklineBlock));
    const float afterOneBlock = headDistance(delay->lineLeft);
    EXPECT_GT(afterOneBlock, 23900.0f);
    render(*delay, probe::noise(48000 * 3), probe::noise(48000 * 3));
    EXPECT_NEAR(headDistance(delay->lineLeft), 12000.0f, 12.0f);
}

TEST(Murkline, TimesStayWithinFourToTwoThousandMilliseconds) {
    auto delay = makeDelay(48000, 1000);
    delay->setParameter(D::kTimeDoubling, 1.0f);
    render(*delay, probe::noise(kMurklineBlock), probe::noise(kMurklineBlock));
    EXPECT_EQ(delay->lineLeft.delayMs, 2000.0f);
    delay->setParameter(D::kTimeLeft, 1500.0f);
    render(*delay, probe::noise(kMurklineBlock), probe::noise(kMurklineBlock));
    EXPECT_EQ(delay->lineLeft.delayMs, 2000.0f);

    auto swept = makeDelay(48000, 4);
    swept->setParameter(D::kLfoDepth, 1.0f);
    swept->setParameter(D::kLfoRateHz, 5.0f);
    float shortest = 1e9f, longest = 0.0f;
    for (int block = 0; block < 48000 / kMurklineBlock; ++block) {
        render(*swept, probe::noise(kMurklineBlock), probe::noise(kMurklineBlock));
        shortest = std::min(shortest, swept->lineLeft.delayMs);
        longest = std::max(longest, swept->lineLeft.delayMs);
    }
    EXPECT_EQ(shortest, 4.0f);
    EXPECT_NEAR(longest, 54.0f, 0.1f);
}

// The rig never sends such rates, but the library takes any value: the sweep must still read
// inside its sine table (a NaN phase used to index far outside it).
TEST(Murkline, LfoRateOutsideItsRangeKeepsTheSweepInsideItsTable) {
    for (float rate : {std::nanf(""), INFINITY, -5.0f}) {
        auto delay = makeDelay(48000, 20);
        delay->setParameter(D::kLfoDepth, 1.0f);
        delay->setParameter(D::kLfoRateHz, rate);
        const Stereo out = render(*delay, probe::noise(48000), probe::noise(48000));
        for (float y : out.left)
            ASSERT_TRUE(std::isfinite(y)) << "rate " << rate;
        EXPECT_GE(delay->lineLeft.delayMs, 4.0f);
        EXPECT_LE(delay->lineLeft.delayMs, 70.0f);
    }
}

TEST(Murkline, WidthMixesTheChannels) {
    const std::vector<float> silence(9600, 0.0f);
    auto mono = makeDelay(48000, 50);
    mono->setParameter(D::kWidth, 0.0f);
    const Stereo m = render(*mono, probe::noise(9600), silence);
    for (std::size_t i = 0; i < m.left.size(); ++i)
        ASSERT_EQ(m.left[i], m.right[i]);

    auto wide = makeDelay(48000, 50);
    wide->setParameter(D::kWidth, 1.0f);
    const Stereo w = render(*wide, probe::noise(9600), silence);
    for (float y : w.right)
        ASSERT_EQ(y, 0.0f);
    EXPECT_GT(std::fabs(w.left[peakIn(w.left, 0, w.left.size())]), 0.1f);
}

// Ping-pong feeds the mono input to the left line only; the right line hears the left output.
TEST(Murkline, PingPongAlternatesTheSides) {
    auto delay = makeDelay(48000, 100, 0.0f);
    delay->setParameter(D::kPingPong, 1.0f);
    const Stereo out = render(*delay, impulse(24000), std::vector<float>(24000, 0.0f));
    const auto loudest = [](const std::vector<float>& s, std::size_t from) {
        return std::fabs(s[peakIn(s, from, from + 4800)]);
    };
    EXPECT_GT(loudest(out.left, 2400), 0.1f); // 100 ms
    EXPECT_LT(loudest(out.right, 2400), 1e-6f);
    EXPECT_GT(loudest(out.right, 7200), 0.05f); // 200 ms
    EXPECT_LT(loudest(out.left, 7200), 1e-3f);
    EXPECT_GT(loudest(out.left, 12000), 0.02f); // 300 ms
}

// Full saturation limits the fed-back signal to +-0.02 before a drive of 10 x 0.98^3 + 1 and
// the 0.25 make-up; the line then holds the soft-clipped term and nothing louder.
TEST(Murkline, SaturationLimitsTheFeedback) {
    const auto loudestFedBack = [](float saturation) {
        auto delay = makeDelay(48000, 100, 0.0f);
        delay->setParameter(D::kSaturation, saturation);
        std::vector<float> input(7200, 0.0f); // 50 ms of sine, then its first repeat
        for (int i = 0; i < 2400; ++i)
            input[i] = 0.9f * std::sin(2.0f * 3.14159265f * 400.0f * i / 48000.0f);
        render(*delay, input, input);
        const D::DelayLine& line = delay->lineLeft;
        float loudest = 0.0f;
        for (int t = 4900; t < 7200; ++t) { // what the line took in during the first repeat
            const int index = static_cast<int>(line.writePos) - (7200 - t);
            loudest =
                std::max(loudest, std::fabs(line.buffer[(index + line.length) % line.length]));
        }
        return loudest;
    };
    const float term = 0.02f * (10.0f * 0.98f * 0.98f * 0.98f + 1.0f) * 0.25f;
    EXPECT_NEAR(loudestFedBack(1.0f), 1.5f * term - 0.5f * term * term * term, 0.002f);
    EXPECT_GT(loudestFedBack(0.0f), 0.5f);
}

// Inputs beyond full scale clip into the line with their own polarity.
TEST(Murkline, LoudInputClipsWithoutFoldingOver) {
    auto delay = makeDelay(48000, 100);
    std::vector<float> input(9600, 0.0f);
    std::fill(input.begin(), input.begin() + 480, 3.0f);
    const Stereo out = render(*delay, input, input);
    const std::size_t peak = peakIn(out.left, 4000, 6000);
    EXPECT_GT(out.left[peak], 0.8f);
    EXPECT_LT(out.left[peak], 1.3f);
}

// The written sample is the mean of this and the previous input.
TEST(Murkline, ImpulseReturnsAsTwoHalfHeightSamples) {
    D::DelayLine line(48000.0f);
    line.delaySamples = 100;
    line.resync = 1;
    std::vector<float> out;
    for (int n = 0; n < 300; ++n)
        out.push_back(line.process(n == 0 ? 1.0f : 0.0f));
    EXPECT_EQ(out[98], 0.5f);
    EXPECT_EQ(out[99], 0.5f);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.0f), 298);
}

// Loop keeps the memory and layers new input on top: repeats neither fade nor grow.
TEST(Murkline, LoopKeepsTheContentAndMutesTheRegen) {
    auto delay = makeDelay(48000, 100);
    delay->setParameter(D::kLoop, 1.0f);
    EXPECT_EQ(delay->regenGain, 0.0f);
    std::vector<float> input(48000, 0.0f);
    for (int i = 0; i < 480; ++i)
        input[i] = 0.5f * std::sin(2.0f * 3.14159265f * 1000.0f * i / 48000.0f);
    const Stereo out = render(*delay, input, input);
    const auto level = [&](std::size_t from) {
        return std::fabs(out.left[peakIn(out.left, from, from + 4000)]);
    };
    const float first = level(4000);
    EXPECT_GT(first, 0.3f);
    EXPECT_NEAR(level(4000 + 4800 * 6), first, 0.05f * first);

    delay->setParameter(D::kLoop, 0.0f);
    EXPECT_EQ(delay->regenGain, 0.0f) << "switching loop off keeps the regen at 0";
}

TEST(Murkline, ReverseAndBackStaysBoundedAndFinite) {
    auto delay = makeDelay(48000, 80, -3.0f);
    const auto input = probe::noise(48000, 0.8f);
    for (int part = 0; part < 4; ++part) {
        delay->setParameter(D::kReverse, static_cast<float>(part % 2 == 0));
        const Stereo out = render(*delay, input, input);
        for (float y : out.left)
            ASSERT_TRUE(std::isfinite(y) && std::fabs(y) < 4.0f);
    }
}

// Lines are sized for 2000 ms only when the rate changes, never on repeated preparation.
TEST(Murkline, PreparationSizesTheLinesOnce) {
    D delay;
    delay.setSampleRate(48000.0f);
    const float* memory = delay.lineLeft.buffer.get();
    EXPECT_EQ(delay.lineLeft.length, 96001);
    delay.setSampleRate(48000.0f);
    EXPECT_EQ(delay.lineLeft.buffer.get(), memory);
    EXPECT_EQ(delay.lineLeft.length, 96001);
    delay.setSampleRate(96000.0f);
    EXPECT_EQ(delay.lineRight.length, 192001);
    EXPECT_EQ(delay.lineRight.delaySamples, 96000) << "the 1000 ms start length, kept in ms";
}

TEST(Murkline, SilentTailStaysOutOfSubnormals) {
    auto delay = makeDelay(48000, 30);
    std::vector<float> input(48000 * 20, 0.0f);
    const auto burst = probe::noise(4800);
    std::copy(burst.begin(), burst.end(), input.begin());
    const Stereo out = render(*delay, input, input);
    for (std::size_t i = 0; i < out.left.size(); ++i)
        ASSERT_FALSE(probe::isSubnormal(out.left[i]) || probe::isSubnormal(out.right[i])) << i;
    EXPECT_EQ(out.left.back(), 0.0f);
}

TEST(Murkline, MixAndOutputGainSetTheDryAndWetLevels) {
    D delay;
    delay.setParameter(D::kMix, 0.5f);
    EXPECT_FLOAT_EQ(delay.dryGain, 0.75f);
    EXPECT_FLOAT_EQ(delay.wetGain, 0.75f);
    delay.setParameter(D::kOutputGainDb, -6.0f);
    EXPECT_NEAR(delay.wetGain, 0.75f * 0.501f, 1e-3f);
    delay.setParameter(D::kIndependentTimes, 0.0f);
    delay.setParameter(D::kTimeLeft, 321.0f);
    EXPECT_EQ(delay.timeRight, 321.0f);
}

} // namespace

// The write heads wrap round the memory inside blocks of every length, first forward and then in
// sound-on-sound, which also reads under the heads: with the heads steady at the time they start
// at, and with a new, swept time keeping the read heads off whole samples. Every block length
// gives the bits of the lines run one sample at a time.
TEST(Murkline, LinesWrapInBlocksOfEveryLength) {
    constexpr float kRate = 22050.0f;
    constexpr int kFrames = 4 * 22050; // the lines hold 2 s; the heads wrap at 1 s and 3 s
    const struct {
        const char* name;
        float timeMs, lfoDepth;
        std::uint64_t digest;
    } cases[] = {{"steady", 1000.0f, 0.0f, 0x49fee60b41702030ull},
                 {"swept", 300.0f, 0.1f, 0xa223e5e010de643full}};
    const auto input = probe::noise(kFrames, 0.8f, 5);
    for (const auto& c : cases)
        for (const int block : {1, 7, 16, 33, 256}) {
            auto delay = makeDelay(kRate, c.timeMs, -3.0f);
            delay->setParameter(D::kLfoRateHz, 2.0f);
            delay->setParameter(D::kLfoDepth, c.lfoDepth);
            std::vector<float> left = input, right = input;
            std::reverse(right.begin(), right.end());
            const auto run = [&](int from, int to) {
                for (int i = from; i < to; i += block) {
                    const int n = std::min(block, to - i);
                    delay->processStereo(&left[i], &right[i], &left[i], &right[i], n);
                }
            };
            run(0, kFrames / 2);
            delay->setParameter(D::kLoop, 1.0f);
            run(kFrames / 2, kFrames);
            EXPECT_EQ(delay->lineLeft.steady(), c.lfoDepth == 0.0f) << c.name;
            const std::uint64_t digest = effect_test::stereoDigest(left, right);
            EXPECT_EQ(digest, c.digest)
                << c.name << " in blocks of " << block << ": 0x" << std::hex << digest;
        }
}

// Planned blocks of lines whose times keep moving (a slow sweep over long jumps up and down, so
// the read heads glide at every speed, stand still in their rounding and wrap round the memory)
// give the bits of the lines run one frame at a time, at every rate and block length.
TEST(Murkline, PlannedGlidesMatchFrameByFrame) {
    struct Pair {
        explicit Pair(float rate) : left(rate), right(rate) {}
        void setTimes(float ms) {
            for (auto [line, scale] : {std::pair{&left, 1.0f}, std::pair{&right, 0.75f}}) {
                line->delayMs = ms * scale;
                line->delaySamples = static_cast<int>(ms * scale * line->samplesPerMs);
            }
        }
        D::DelayLine left, right;
    };
    const auto input = probe::noise(3 * 192000, 0.8f, 9);
    for (const float rate : {22050.0f, 44100.0f, 48000.0f, 96000.0f, 192000.0f})
        for (const int block : {1, 7, 16}) {
            Pair planned(rate), framed(rate);
            const int frames = static_cast<int>(3.0f * rate);
            int differ = -1;
            for (int start = 0; start < frames && differ < 0; start += kMurklineBlock) {
                const float seconds = static_cast<float>(start) / rate;
                const float base = seconds < 1.0f ? 250.0f : (seconds < 2.0f ? 1200.0f : 40.0f);
                const float ms = base + 2.0f * std::sin(3.14159265f * seconds);
                planned.setTimes(ms);
                framed.setTimes(ms);
                for (int i = start; i < start + kMurklineBlock; i += block) {
                    const int n = std::min(block, start + kMurklineBlock - i);
                    D::DelayLine::Plan left, right;
                    const bool ok =
                        D::DelayLine::planPair(planned.left, left, planned.right, right, n);
                    for (int k = 0; k < n && differ < 0; ++k) {
                        const float x = input[static_cast<std::size_t>(i + k)];
                        const float l =
                            ok ? planned.left.processPlanned(left, k, x) : planned.left.process(x);
                        const float r = ok ? planned.right.processPlanned(right, k, -x)
                                           : planned.right.process(-x);
                        if (l != framed.left.process(x) || r != framed.right.process(-x))
                            differ = i + k;
                    }
                    if (ok) planned.left.keepPlan(left), planned.right.keepPlan(right);
                }
            }
            EXPECT_EQ(differ, -1) << rate << " Hz in blocks of " << block;
            EXPECT_EQ(planned.left.readPos, framed.left.readPos) << rate << " Hz, " << block;
            EXPECT_EQ(planned.right.readPos, framed.right.readPos) << rate << " Hz, " << block;
        }
}
