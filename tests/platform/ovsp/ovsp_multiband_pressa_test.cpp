#include "platform/ovsp/ovsp_multiband_pressa_stereo.h"

#include "effect_signal.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace effect_test;
using Pressa = ovsp_multiband_pressa_stereo;

namespace {

bool allZero(const ovsp_pressa::Lanes& lanes) {
    return lanes[0] == 0.0f && lanes[1] == 0.0f && lanes[2] == 0.0f && lanes[3] == 0.0f;
}

std::vector<float> renderLeft(Pressa& fx, const std::vector<float>& in) {
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        float l = in[i], r = in[i];
        fx.processFrame(l, r);
        out[i] = l;
    }
    return out;
}

TEST(PressaDesign, BandTableAndEnvelopeCoefficients) {
    const Pressa fx;
    struct Case {
        float attackMs, releaseMs, downRatio, preGain, makeup;
    };
    const Case expected[3] = {{3, 80, 66.7f, std::pow(10.0f, 0.26f), std::pow(10.0f, 0.515f)},
                              {2, 60, 66.7f, std::pow(10.0f, 0.26f), std::pow(10.0f, 0.285f)},
                              {1, 40, 100.0f, std::pow(10.0f, 0.26f), std::pow(10.0f, 0.515f)}};
    for (int b = 0; b < 3; ++b) {
        const ovsp_pressa::BandSettings& band = fx.bands[b];
        const Case& e = expected[b];
        EXPECT_EQ(band.attackMs, e.attackMs);
        EXPECT_EQ(band.releaseMs, e.releaseMs);
        EXPECT_EQ(band.downRatio, e.downRatio);
        EXPECT_EQ(band.upRatio, 4.0f);
        EXPECT_EQ(band.thresholdDb, -30.0f);
        EXPECT_NEAR(band.preGain, e.preGain, 1e-5f);
        EXPECT_NEAR(band.makeup, e.makeup, 1e-5f);
        EXPECT_NEAR(band.attackCoef, 1.0f - std::exp(-2.2f / (e.attackMs * 44.1f)), 1e-7f);
        EXPECT_NEAR(band.releaseCoef, 1.0f - std::exp(-2.2f / (e.releaseMs * 44.1f)), 1e-7f);
    }
}

TEST(PressaDesign, TimeKnobScalesTheEnvelopeTimes) {
    struct Case {
        float amount, scale;
    };
    for (const Case c : {Case{0.0f, 0.1f}, Case{0.25f, 0.55f}, Case{0.5f, 1.0f}, Case{0.75f, 4.5f},
                         Case{1.0f, 8.0f}, Case{-3.0f, 0.1f}, Case{9.0f, 8.0f}})
        EXPECT_FLOAT_EQ(Pressa::timeScaleFor(c.amount), c.scale) << c.amount;
    Pressa fx;
    fx.setSampleRate(48000.0f);
    fx.setTime(1.0f);
    EXPECT_NEAR(fx.bands[Pressa::kMid].attackCoef, 1.0f - std::exp(-2.2f / (8.0f * 2.0f * 48.0f)),
                1e-7f);
    EXPECT_EQ(fx.upperComputer.attack[2], fx.bands[Pressa::kMid].attackCoef);
}

TEST(PressaDesign, DepthZeroLeavesEveryLaneNeutral) {
    Pressa fx;
    fx.setDepth(0.0f);
    for (const ovsp_pressa::GainComputer* gc : {&fx.upperComputer, &fx.lowComputer}) {
        for (int lane = 0; lane < 4; ++lane) {
            if (!gc->enabled[lane]) {
                EXPECT_EQ(gc->inGain[lane], 0.0f);
                continue;
            }
            EXPECT_EQ(gc->inGain[lane], 1.0f);
            EXPECT_EQ(gc->makeupGain[lane], 1.0f);
            EXPECT_EQ(gc->slopeAbove[lane], 0.0f);
            EXPECT_EQ(gc->slopeBelow[lane], 0.0f);
        }
    }
    EXPECT_FALSE(fx.lowComputer.enabled[0] || fx.lowComputer.enabled[1]);
}

// The static curve of the middle band's gain computer for steady levels: above -30 dB the level
// is pulled toward it at 66.7:1, below it is lifted at 4:1 (by up to 52.5 dB for silence).
TEST(PressaGainComputer, GainAtSteadyLevels) {
    Pressa fx;
    fx.setDepth(1.0f);
    const ovsp_pressa::GainComputer& gc = fx.upperComputer;
    const float preGain = fx.bands[Pressa::kMid].preGain;
    struct Case {
        float inputDb, gainDb;
    };
    const float above = 1.0f - 1.0f / 65.7f;
    const Case cases[] = {
        {-10.0f, -(-10.0f + 5.2f + 30.0f) * above}, // pre-gain 5.2 dB first
        {-35.2f, 0.0f},                             // exactly at the threshold
        {-60.0f, -(-60.0f + 5.2f + 30.0f) * 0.75f},
        {-200.0f, 70.0f * 0.75f}, // below the floor the level reads -100 dB
    };
    for (const Case& c : cases) {
        ovsp_pressa::Lanes env{};
        ovsp_pressa::GainComputerReadings readings;
        const float x = std::pow(10.0f, c.inputDb / 20.0f);
        ovsp_pressa::Lanes out{};
        for (int i = 0; i < 200000; ++i)
            out = gc.process(ovsp_pressa::Lanes{x, x, x, x}, env, readings);
        EXPECT_NEAR(readings.gainDb[2], c.gainDb, 0.01f) << c.inputDb;
        const float expectedOut =
            x * preGain * std::pow(10.0f, c.gainDb / 20.0f) * fx.bands[Pressa::kMid].makeup;
        EXPECT_NEAR(out[2] / expectedOut, 1.0f, 2e-3f) << c.inputDb;
        EXPECT_NEAR(readings.inputLevel[2], x * preGain, 1e-6f * x);
    }
}

// The gains of a stretch, in dB and applied, which skip the logarithm and the power where an
// envelope under the threshold leaves the gain at exactly 1, against each band's gain computer
// lane by lane: bit for bit on both sides of the threshold, with and without quiet parts lifted,
// and for stretches that fill their last vector of four frames only in part.
TEST(PressaGainComputer, StretchGainsAreTheComputersLawToTheBit) {
    struct Setting {
        float depth, down, up;
    };
    // Levels in dB around the threshold once the pre-gain has scaled them, and the -100 dB floor.
    const float levelsDb[] = {-300.0f,  -101.0f, -99.0f, -60.0f, -30.02f, -30.001f, -30.0f,
                              -29.999f, -29.98f, -10.0f, 0.0f,   12.0f,   -35.0f,   -25.0f};
    const int bandLane[3] = {2, 2, 0}; // the low, middle and high band's left lane
    for (const Setting setting :
         {Setting{1.0f, 1.0f, 0.0f}, Setting{0.2f, 0.85f, 0.0f}, Setting{0.0f, 1.0f, 0.0f},
          Setting{1.0f, 1.0f, 1.0f}, Setting{0.5f, 0.0f, 0.0f}}) {
        Pressa fx;
        fx.setDepth(setting.depth);
        fx.setDown(setting.down);
        fx.setUp(setting.up);
        for (const int frames : {16, 7, 1}) {
            ovsp_pressa::Stretch s{};
            for (int i = 0; i < 2 * frames; ++i) {
                const float level = std::pow(10.0f, levelsDb[i % 14] / 20.0f);
                for (int b = 0; b < 3; ++b) {
                    s.envelope[b][i] = i == 27 ? 0.0f : level;
                    s.in[b][i] = (i % 3 == 0 ? -0.7f : 0.4f) * level;
                }
            }
            ovsp_pressa::stretchGains(fx.bandFrames, s, frames);
            for (int b = 0; b < 3; ++b) {
                const ovsp_pressa::GainComputer& gc =
                    b == Pressa::kLow ? fx.lowComputer : fx.upperComputer;
                for (int i = 0; i < 2 * frames; ++i) {
                    const int lane = bandLane[b] + i % 2;
                    ovsp_pressa::Lanes a{}, envelope{};
                    a[lane] = s.in[b][i];
                    envelope[lane] = s.envelope[b][i];
                    const ovsp_pressa::Lanes db = gc.gainDb(envelope);
                    const float got[2] = {s.gainDb[b][i], s.out[b][i]};
                    const float expected[2] = {db[lane], gc.apply(a, db)[lane]};
                    for (int k = 0; k < 2; ++k)
                        EXPECT_EQ(std::bit_cast<std::uint32_t>(got[k]),
                                  std::bit_cast<std::uint32_t>(expected[k]))
                            << (k == 0 ? "dB" : "out") << " depth " << setting.depth << " up "
                            << setting.up << " band " << b << " frames " << frames << " pair " << i;
                }
            }
        }
    }
}

// A sine in the middle of the middle band (470 Hz): the band's gain, as its meter reads it,
// falls by 10 x (1 - 1 / 66.7) dB for 10 dB more input above the threshold, and its lift falls by
// 10 x (1 - 1 / 4) dB below it. At -10 dBFS the envelope sits just under the sine's peak.
TEST(PressaProcessing, MeasuredGainReductionAtALevel) {
    const auto midGainDb = [](float inputDb) {
        Pressa fx;
        fx.setSampleRate(48000.0f);
        fx.setDepth(1.0f);
        const std::vector<float> in = sine(470.0, 48000.0, 48000, std::pow(10.0, inputDb / 20.0));
        double sum = 0.0;
        for (size_t i = 0; i < in.size(); ++i) {
            float l = in[i], r = in[i];
            fx.processFrame(l, r);
            if (i >= in.size() / 2) sum += fx.bandGainDb(Pressa::kMid);
        }
        return sum / static_cast<double>(in.size() / 2);
    };
    const double loud = midGainDb(-10.0f);
    const double peakDb = -10.0 + 5.2; // after the pre-gain
    EXPECT_NEAR(loud, -(peakDb + 30.0) * (1.0 - 1.0 / 65.7), 1.0);
    EXPECT_NEAR(loud - midGainDb(-20.0f), -10.0 * (1.0 - 1.0 / 65.7), 0.05);
    EXPECT_NEAR(midGainDb(-50.0f) - midGainDb(-60.0f), -10.0 * 0.75, 0.05);
}

// Blocks compute the gains of many frames together; every output and meter reading is the one
// frame-by-frame processing gives, bit for bit, however the blocks are cut.
TEST(PressaProcessing, BlocksGiveTheFramesOwnResults) {
    const std::vector<float> loud = sine(220.0, 48000.0, 4800, 0.8);
    std::vector<float> in = sine(3100.0, 48000.0, 4800, 0.3);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] += i < 2400 ? loud[i] : 0.0f; // loud, then quiet: downward, then upward gains
    Pressa frames;
    frames.setSampleRate(48000.0f);
    std::vector<float> left = in, right = in;
    for (size_t i = 0; i < in.size(); ++i) {
        right[i] *= -0.5f;
        frames.processFrame(left[i], right[i]);
    }
    for (const int block : {16, 7, 1, 100}) {
        Pressa blocks;
        blocks.setSampleRate(48000.0f);
        std::vector<float> l = in, r = in;
        for (float& x : r)
            x *= -0.5f;
        for (size_t i = 0; i < in.size(); i += static_cast<size_t>(block)) {
            const int n = static_cast<int>(std::min<size_t>(block, in.size() - i));
            blocks.processBlock(&l[i], &r[i], n);
        }
        EXPECT_EQ(l, left) << block;
        EXPECT_EQ(r, right) << block;
        for (const Pressa::Band band : {Pressa::kLow, Pressa::kMid, Pressa::kHigh})
            EXPECT_EQ(blocks.bandGainDb(band), frames.bandGainDb(band)) << block;
    }
}

TEST(PressaProcessing, EmptyBandsAreLiftedByUpTo52Point5Db) {
    Pressa fx;
    fx.setDepth(1.0f);
    (void)renderLeft(fx, std::vector<float>(4410, 0.0f));
    for (const Pressa::Band band : {Pressa::kLow, Pressa::kMid, Pressa::kHigh})
        EXPECT_FLOAT_EQ(fx.bandGainDb(band), 52.5f) << band;
}

// With Depth 0 the effect only splits and sums: the three bands add up flat.
TEST(PressaProcessing, NeutralBandsSumFlat) {
    for (const float rate : {44100.0f, 48000.0f, 96000.0f}) {
        Pressa fx;
        fx.setSampleRate(rate);
        fx.setDepth(0.0f);
        std::vector<float> impulse(32768, 0.0f);
        impulse[0] = 0.5f;
        std::vector<float> h = renderLeft(fx, impulse);
        for (float& v : h)
            v *= 2.0f;
        for (double f = 20.0; f <= 20000.0; f *= 1.1)
            EXPECT_NEAR(20.0 * std::log10(responseAt(h, f, rate)), 0.0, 0.05)
                << f << " Hz at " << rate;
    }
}

TEST(PressaProcessing, BandGainsAndOutputGain) {
    Pressa fx;
    fx.setSampleRate(48000.0f);
    fx.setDepth(0.0f);
    fx.setBandGainDb(Pressa::kMid, -12.0f);
    fx.setOutputGainDb(6.0f);
    // At 470 Hz the other bands leak in at about -58 dB each.
    const std::vector<float> out = renderLeft(fx, sine(470.0, 48000.0, 48000, 0.1));
    EXPECT_NEAR(20.0 * std::log10(level(out, 470.0, 48000.0, 24000) / 0.1), -6.0, 0.1);
    fx.setBandGainDb(Pressa::kLow, 12.0f);
    EXPECT_NEAR(fx.lowGain, 3.981f, 1e-3f) << "+12 dB stays below the limit of 4";
    fx.setBandGainDb(Pressa::kHigh, 40.0f);
    EXPECT_EQ(fx.highGain, 4.0f);
}

TEST(PressaProcessing, SoftClipBendsTowardButNeverReachesFullScale) {
    EXPECT_EQ(Pressa::softClip(0.9f), 0.9f);
    EXPECT_EQ(Pressa::softClip(-0.5f), -0.5f);
    EXPECT_NEAR(Pressa::softClip(1.5f), 0.9f + 0.1f * (1.0f - std::exp(-6.0f)), 1e-6f);
    EXPECT_NEAR(Pressa::softClip(-1.5f), -(0.9f + 0.1f * (1.0f - std::exp(-6.0f))), 1e-6f);
    EXPECT_LT(Pressa::softClip(100.0f), 1.0f);
    Pressa fx;
    fx.setInputGainDb(12.0f);
    fx.setOutputGainDb(12.0f);
    for (float v : renderLeft(fx, sine(300.0, 44100.0, 44100, 1.0)))
        ASSERT_LT(std::fabs(v), 1.0f);
}

TEST(PressaLifecycle, ResetForgetsEnvelopesButSampleRateClearsTheSplit) {
    Pressa fx;
    (void)renderLeft(fx, probe::noise(4410, 0.5f));
    fx.reset();
    EXPECT_TRUE(allZero(fx.upperEnvelope));
    EXPECT_TRUE(allZero(fx.lowEnvelope));
    EXPECT_NE(fx.splitLow.section[0].x1[0], 0.0f) << "the crossovers ring on";
    fx.setSampleRate(48000.0f);
    EXPECT_TRUE(allZero(fx.splitLow.section[1].y1));
    EXPECT_TRUE(allZero(fx.splitHigh.section[0].x1));
}

// Finite output at the extremes of the host rate range, and a silent tail with no subnormals
// even though silence is lifted by 52.5 dB.
TEST(PressaLifecycle, FiniteAndCleanAtAnyRate) {
    for (const float rate : {1000.0f, 48000.0f, 768000.0f}) {
        Pressa fx;
        fx.setSampleRate(rate);
        fx.setDepth(1.0f);
        const std::vector<float> out = renderLeft(fx, probe::noise(20000, 1.0f));
        const std::vector<float> tail = renderLeft(fx, std::vector<float>(200000, 0.0f));
        EXPECT_TRUE(allFinite(out)) << rate;
        EXPECT_TRUE(allClean(tail)) << rate;
    }
}

// The settings that lift quiet parts the most: every gain at its top, full depth and upward
// amount.
void loudest(Pressa& fx) {
    fx.setDepth(1.0f);
    fx.setUp(1.0f);
    fx.setInputGainDb(12.0f);
    fx.setOutputGainDb(12.0f);
    for (const Pressa::Band band : {Pressa::kLow, Pressa::kMid, Pressa::kHigh})
        fx.setBandGainDb(band, 12.0f);
}

// Digital silence after a sound comes out as digital silence once the bands have fallen under
// -180 dB, however far the gains would lift what the crossovers' anti-denormal offset leaves in
// them; the envelopes and the crossovers then hold exactly 0.
TEST(PressaSilence, SilenceComesOutSilentWhateverTheGains) {
    for (const float rate : {1000.0f, 48000.0f, 768000.0f}) {
        Pressa fx;
        fx.setSampleRate(rate);
        loudest(fx);
        fx.setTime(0.0f);
        (void)renderLeft(fx, probe::noise(static_cast<int>(rate / 10), 0.8f));
        const std::vector<float> tail = renderLeft(fx, std::vector<float>(3 * int(rate), 0.0f));
        const std::vector<float> last(tail.end() - int(rate) / 2, tail.end());
        EXPECT_EQ(last, std::vector<float>(last.size(), 0.0f)) << rate;
        EXPECT_TRUE(allZero(fx.upperEnvelope) && allZero(fx.lowEnvelope)) << rate;
        EXPECT_TRUE(allZero(fx.splitLow.section[1].y1) && allZero(fx.splitHigh.section[1].y1))
            << rate;
    }
}

// Silence settles on one state whatever came before it and whatever the settings do meanwhile,
// so the next sound plays the same: after a loud burst with the settings swept every 16 frames
// through the silence, as after a fresh start on fixed settings.
TEST(PressaSilence, SilenceSettlesOnOneStateWhateverCameBefore) {
    Pressa fresh, played;
    fresh.setSampleRate(48000.0f);
    played.setSampleRate(48000.0f);
    (void)renderLeft(played, probe::noise(4800, 0.9f, 3));
    std::vector<float> silence(16, 0.0f);
    for (int step = 0; step < 8 * 48000 / 16; ++step) {
        const float sweep = 0.5f + 0.5f * std::sin(0.01f * static_cast<float>(step));
        played.setDepth(sweep);
        played.setUp(1.0f - sweep);
        played.setTime(sweep);
        played.setInputGainDb(24.0f * sweep - 12.0f);
        (void)renderLeft(played, silence);
        (void)renderLeft(fresh, silence);
    }
    const auto states = [](const Pressa& fx) {
        std::vector<ovsp_pressa::Lanes> all = {fx.upperEnvelope, fx.lowEnvelope};
        for (const ovsp_pressa::QuadBiquad* split : {&fx.splitLow, &fx.splitHigh})
            for (const auto& s : split->section)
                all.insert(all.end(), {s.x1, s.x2, s.y1, s.y2});
        return all;
    };
    const auto a = states(played), b = states(fresh);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof a[0]), 0);
    for (Pressa* fx : {&fresh, &played}) {
        fx->setDepth(0.7f);
        fx->setUp(1.0f);
        fx->setTime(0.5f);
        fx->setInputGainDb(3.0f);
    }
    const std::vector<float> note = probe::noise(4800, 0.5f, 4);
    EXPECT_EQ(renderLeft(played, note), renderLeft(fresh, note));
}

// Silence passed over with settings moving between the passes leaves what processing it leaves,
// bit for bit: right after a loud burst, while the envelopes still fall, and long after, once
// silence only moves the offset's sign.
TEST(PressaSilence, PassingSilenceMatchesProcessingItWhileSettingsMove) {
    Pressa processed, passed;
    for (Pressa* fx : {&processed, &passed}) {
        fx->setSampleRate(44100.0f);
        fx->setTime(0.6f);
        (void)renderLeft(*fx, probe::noise(2205, 0.9f, 5));
    }
    std::vector<float> silence(16, 0.0f);
    for (int step = 0; step < 8 * 44100 / 16; ++step) {
        const float sweep = 0.5f + 0.5f * std::sin(0.003f * static_cast<float>(step));
        for (Pressa* fx : {&processed, &passed}) {
            fx->setDepth(sweep);
            fx->setTime(1.0f - sweep);
            fx->setBandGainDb(Pressa::kLow, 12.0f * sweep);
        }
        (void)renderLeft(processed, silence);
        passed.passSilence(16);
    }
    EXPECT_TRUE(passed.onSilentCycle());
    const std::vector<float> note = probe::noise(4410, 0.5f, 6);
    EXPECT_EQ(renderLeft(passed, note), renderLeft(processed, note));
}

} // namespace
