#include "platform/ovsp/ovsp_Grindel.h"
#include "platform/ovsp/ovsp_fuzz_table.h"
#include "platform/ovsp/ovsp_grindel_knobs.h"

#include "effect_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace effect_test;

namespace {

// A processor at the given algorithm and knobs, as the effect chain sets it up (wet 1, knobs
// sent after the algorithm).
void configure(ovsp_Grindel& fx, int algorithm, float k1, float k2, float k3) {
    fx.setParameter(6, 1.0f);
    fx.setParameter(0, static_cast<float>(algorithm));
    fx.setParameter(1, k1);
    fx.setParameter(2, k2);
    fx.setParameter(3, k3);
}

TEST(GrindelNames, ModeAndKnobLabels) {
    EXPECT_STREQ(ovsp_Grindel::modeName(0), "THRU");
    EXPECT_STREQ(ovsp_Grindel::modeName(8), "X NOISE");
    EXPECT_STREQ(ovsp_Grindel::modeName(13), "NERD RAGE");
    EXPECT_STREQ(ovsp_Grindel::modeName(ovsp_Grindel::kAlgorithmCount), "-");
    EXPECT_STREQ(ovsp_Grindel::modeName(-1), "-");
    EXPECT_STREQ(ovsp_Grindel::knobName(4, 0), "GAIN");
    EXPECT_STREQ(ovsp_Grindel::knobName(9, 1), "1/2");
    EXPECT_STREQ(ovsp_Grindel::knobName(12, 2), "MIX");
    EXPECT_STREQ(ovsp_Grindel::knobName(1, 1), "-");
    EXPECT_STREQ(ovsp_Grindel::knobName(1, 3), "-");
    EXPECT_STREQ(ovsp_Grindel::knobName(ovsp_Grindel::kAlgorithmCount, 0), "-");
    EXPECT_STREQ(ovsp_Grindel::knobName(-1, 0), "-");
}

TEST(GrindelFuzzTable, PassesTheMeasuredPointsMonotonicallyAndEndsAtZero) {
    const float* table = ovsp_fuzz_table();
    for (const ovsp_fuzz_point& p : kFuzzPoints)
        EXPECT_EQ(table[p.index], p.value) << p.index;
    for (int i = 1; i < 512; ++i)
        ASSERT_GE(table[i], table[i - 1]) << i;
    EXPECT_EQ(table[512], 0.0f);
}

// Memoryless transfer curves, and the first sample after a reset for the algorithms that end in
// a DC blocker (whose first output equals its input).
TEST(GrindelTransfer, CurvesAtGivenInputs) {
    struct Case {
        int algorithm;
        float k1, k2, k3;
        float in, out;
    };
    const Case cases[] = {
        {ovsp_Grindel::kThru, 0, 0, 0, 0.3f, 0.3f},
        // Parabolic shaper at drive 1.5: linear x2, parabola, then +-1.
        {ovsp_Grindel::kSaturate, 0, 0, 0, 0.1f, 0.3f},
        {ovsp_Grindel::kSaturate, 0, 0, 0, 0.3f, 0.8591667f},
        {ovsp_Grindel::kSaturate, 0, 0, 0, -0.3f, -0.8591667f},
        {ovsp_Grindel::kSaturate, 0, 0, 0, 0.5f, 1.0f},
        // Cubic sigmoid at drive 1: both pieces, the flat top, and the dry mix.
        {ovsp_Grindel::kDistort, 1, 0, 0, 0.2f, 0.072f},
        {ovsp_Grindel::kDistort, 1, 0, 0, -0.5f, -0.7719898f},
        {ovsp_Grindel::kDistort, 1, 0, 0, 0.9f, 1.0f},
        {ovsp_Grindel::kDistort, 0.5f, 0, 0, 0.2f, 0.136f},
        {ovsp_Grindel::kDistort, 0.5f, 0, 0, 0.0f, 0.0f},
        // Clip between -knob2 and knob3 after a gain of 9 knob1 + 1.
        {ovsp_Grindel::kClip, 0, 0.5f, 0.25f, 0.4f, 0.25f},
        {ovsp_Grindel::kClip, 0, 0.5f, 0.25f, -0.7f, -0.5f},
        {ovsp_Grindel::kClip, 1, 1, 1, 0.05f, 0.5f},
        {ovsp_Grindel::kClip, 1, 0, 0, 0.7f, 0.0f},
        // Warp: sin(u x (4 knob1 + 0.5) 2 pi).
        {ovsp_Grindel::kWarp, 0, 0, 0, 0.5f, 1.0f},
        {ovsp_Grindel::kWarp, 0, 0, 0, 0.25f, 0.70710678f},
        // Wavy: u + amount sin(u x 20 pi knob2).
        {ovsp_Grindel::kWavy, 0.5f, 0.25f, 0, 0.1f, 0.6f},
        // Rectify: slope -1 folds negative halves up; round 1 with slope 0 squares.
        {ovsp_Grindel::kRectify, 1, 0, 0, -0.4f, 0.4f},
        {ovsp_Grindel::kRectify, 1, 0, 0, 0.4f, 0.4f},
        {ovsp_Grindel::kRectify, 0.5f, 1, 0, -0.5f, 0.25f},
        // Tube clip at drive 1, bite 0, full mix: circular knee and the ceiling, all raised by
        // 0.0059354, the curve's value for silence, which is taken off.
        {ovsp_Grindel::kTubeClip, 0, 0, 1, 1.0f, 0.96166964f + 0.0059354f},
        {ovsp_Grindel::kTubeClip, 0, 0, 1, -2.0f, -0.69333439f + 0.0059354f},
        {ovsp_Grindel::kTubeClip, 0, 0, 1, 3.0f, 1.0f + 0.0059354f},
        {ovsp_Grindel::kTubeClip, 0, 0, 1, 0.0f, 0.0f},
        // Fuzz at amount 0 reads the measured curve at (i - 256) / 255, less its value at rest.
        {ovsp_Grindel::kFuzz, 0, 0, 0, 0.0f, 0.0f},
        {ovsp_Grindel::kFuzz, 0, 0, 0, 1.0f, 0.98073f - 0.001333f},
        {ovsp_Grindel::kFuzz, 0, 0, 0, 32.0f / 255.0f, 0.236449f - 0.001333f},
        {ovsp_Grindel::kFuzz, 0, 0, 0, -128.0f / 255.0f, -0.705182f - 0.001333f},
        {ovsp_Grindel::kFuzz, 0, 0, 0, 5.0f, 0.98073f - 0.001333f},
    };
    for (const Case& c : cases) {
        ovsp_Grindel fx;
        configure(fx, c.algorithm, c.k1, c.k2, c.k3);
        EXPECT_NEAR(fx.process(c.in), c.out, 2e-6f)
            << ovsp_Grindel::modeName(c.algorithm) << " at " << c.in;
    }
}

// Silence in is silence out for every algorithm without memory of louder input; the tube clip's
// curve, whose parabola misses zero, included: it would leave a constant offset on the output
// of every preset using it after the last note. Checked with the output gain up, as a preset
// may set it, and after a louder passage.
TEST(GrindelTransfer, SilenceStaysSilentAtAnyKnobs) {
    const std::vector<float> loud = probe::noise(256, 0.8f, 5u);
    for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
        if (algorithm == ovsp_Grindel::kNerdRage) continue; // plays its recording into quiet
        for (const float knob : {0.0f, 0.3f, 0.5f, 1.0f}) {
            ovsp_Grindel fx;
            configure(fx, algorithm, knob, 1.0f - knob, knob);
            fx.setParameter(5, 12.0f);
            for (float v : loud)
                (void)fx.process(v);
            float last = 1.0f;
            for (int i = 0; i < 48000; ++i)
                last = fx.process(0.0f);
            EXPECT_EQ(last, 0.0f) << ovsp_Grindel::modeName(algorithm) << " at knobs " << knob;
        }
    }
}

// A non-finite input reaches the fuzz curve as 0, so its DC blocker is not poisoned: what follows
// comes out exactly as after a 0.
TEST(GrindelTransfer, NonFiniteInputToTheFuzzCountsAsZero) {
    const std::vector<float> after = probe::noise(64, 0.5f, 9u);
    const auto run = [&](float first) {
        ovsp_Grindel fx;
        configure(fx, ovsp_Grindel::kFuzz, 0.3f, 0, 0);
        (void)fx.process(first);
        std::vector<float> out;
        for (float v : after)
            out.push_back(fx.process(v));
        return out;
    };
    const std::vector<float> reference = run(0.0f);
    EXPECT_TRUE(allFinite(reference));
    for (const float bad :
         {NAN, std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()})
        EXPECT_EQ(run(bad), reference) << bad;
}

TEST(GrindelTransfer, InputAndOutputGainsAndWetShare) {
    ovsp_Grindel fx;
    configure(fx, ovsp_Grindel::kClip, 0, 1, 1);
    fx.setParameter(4, 20.0f); // x10 into the clipper
    fx.setParameter(5, -6.0f);
    EXPECT_NEAR(fx.process(0.05f), 0.5f * 0.5011872f, 1e-6f);
    EXPECT_NEAR(fx.process(0.5f), 1.0f * 0.5011872f, 1e-6f);
    fx.setParameter(6, 0.25f); // a quarter wet: the dry part is the unscaled input
    EXPECT_NEAR(fx.process(0.5f), 0.25f * 0.5011872f + 0.75f * 0.5f, 1e-6f);
}

TEST(GrindelDegrade, BitReductionOfTheHeldSample) {
    struct Case {
        float bitsKnob;
        int shift;
        float in, out;
    };
    const Case cases[] = {
        {0.0f, 0, 0.3f, 2516582.0f / 8388608.0f},  // all 23 fraction bits kept
        {0.5f, 16, 0.3f, 0.296875f},               // 7 fraction bits left
        {0.01f, 8, 0.3f, 2516480.0f / 8388608.0f}, // any knob above 0 shifts at least 8
        {1.0f, 24, 0.3f, 0.0f},                    // shift 24: 0 up to below 2 gives 0
        {1.0f, 24, 1.99f, 0.0f},
        {1.0f, 24, -0.3f, -2.0f}, // and a negative value down to -2 gives -2
    };
    for (const Case& c : cases) {
        ovsp_Grindel fx;
        configure(fx, ovsp_Grindel::kDegrade, 0.0f, c.bitsKnob, 0.0f);
        EXPECT_EQ(fx.degradeShift, c.shift) << c.bitsKnob;
        EXPECT_EQ(fx.process(c.in), c.out) << c.bitsKnob << " " << c.in;
    }
}

// The error pattern is the held value's bits taken every errorPeriod samples and ORed in.
TEST(GrindelDegrade, ErrorBitsRefreshAtTheErrorPeriod) {
    ovsp_Grindel fx;
    configure(fx, ovsp_Grindel::kDegrade, 0.0f, 0.0f, 0.05f); // period 5
    const float a = 0.5f, b = 0.25f;                          // disjoint bit patterns
    (void)fx.process(a);                                      // countdown 1 -> 0
    (void)fx.process(a);                                      // pattern taken from a
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(fx.process(b), a + b) << i;
    EXPECT_EQ(fx.process(b), b) << "pattern refreshed from b";
}

TEST(GrindelDegrade, SampleAndHoldAtTheRateKnob) {
    ovsp_Grindel fx;
    configure(fx, ovsp_Grindel::kDegrade, 0.5f, 0, 0); // hold step 0.505: every 2nd sample
    std::vector<float> out;
    for (int i = 1; i <= 8; ++i)
        out.push_back(fx.process(static_cast<float>(i) * 0.01f));
    int changes = 0;
    for (size_t i = 1; i < out.size(); ++i)
        changes += out[i] != out[i - 1];
    EXPECT_EQ(changes, 4);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_EQ(out[1], out[2]);
}

TEST(GrindelDegrade, HugeInputsSaturate) {
    ovsp_Grindel fx;
    configure(fx, ovsp_Grindel::kDegrade, 0, 0, 0);
    EXPECT_NEAR(fx.process(1e10f), 256.0f, 1e-3f);
    EXPECT_EQ(fx.process(-1e10f), -256.0f);
    (void)fx.process(NAN); // held as 0, never an undefined conversion
    EXPECT_EQ(fx.process(0.5f), 0.5f);
}

TEST(GrindelRingmod, MultipliesByASineAtTheSetFrequency) {
    ovsp_Grindel fx;
    fx.setSampleRate(48000.0f);
    configure(fx, ovsp_Grindel::kRingmod, 1.0f, 0.5f, 0.0f); // 440 Hz carrier, full amount
    std::vector<float> out(48000);
    for (float& v : out)
        v = fx.process(0.5f);
    EXPECT_NEAR(peakFrequency(out, 48000.0, 100.0, 2000.0, 10.0), 440.0, 1.0);
    EXPECT_NEAR(level(out, 440.0, 48000.0), 0.5, 0.01);
}

TEST(GrindelOctaver, HalfWaveGateAddsTheOctaveBelow) {
    ovsp_Grindel fx;
    fx.setSampleRate(48000.0f);
    configure(fx, ovsp_Grindel::kOctaver, 0.0f, 1.0f, 0.0f); // only the gated half waves
    const std::vector<float> in = sine(200.0, 48000.0, 48000);
    std::vector<float> out(in.size());
    for (size_t i = 0; i < in.size(); ++i)
        out[i] = fx.process(in[i]);
    EXPECT_GT(level(out, 100.0, 48000.0, 4800), 0.1);
    EXPECT_GT(level(out, 100.0, 48000.0, 4800), level(out, 300.0, 48000.0, 4800));
}

TEST(GrindelNerdRage, QuietPassagePlaysTheLoudOneBackwardInverted) {
    ovsp_Grindel fx;
    configure(fx, ovsp_Grindel::kNerdRage, 1.0f, 0.5f, 1.0f); // threshold 0.2, decay 0.75
    const float loud[] = {0.5f, 0.6f, 0.7f, 0.8f};
    for (float v : loud)
        EXPECT_FLOAT_EQ(fx.process(v), v);
    // The read starts at the write position (an empty slot), then walks back to the start.
    const float expected[] = {0.0f, -0.8f, -0.7f, -0.6f, -0.5f, 0.0f, -0.8f * 0.75f};
    for (float e : expected)
        EXPECT_FLOAT_EQ(fx.process(0.01f), e);
}

// The replay's loop: each pass through the recording plays at rageDecay of the last one's gain,
// unity at the decay knob's top, where the replay never fades.
TEST(GrindelNerdRage, EachReplayKeepsItsLoopGainOfTheLastAndTheTopHoldsForEver) {
    for (const float decay : {0.39f, 0.9f, 1.0f}) {
        SCOPED_TRACE(decay);
        ovsp_Grindel fx;
        configure(fx, ovsp_Grindel::kNerdRage, 0.0f, decay, 1.0f);
        for (int i = 0; i < 100; ++i)
            static_cast<void>(fx.process(0.5f)); // a recording 100 frames long
        std::vector<float> passes;               // each pass's loudest sample
        for (int pass = 0; pass < 1000; ++pass) {
            float loudest = 0.0f;
            for (int i = 0; i < 101; ++i) // a pass: the empty slot, then the recording
                loudest = std::max(loudest, std::fabs(fx.process(0.0f)));
            passes.push_back(loudest);
        }
        EXPECT_FLOAT_EQ(passes[1], passes[0] * ovsp_grindel::rageDecay(decay));
        if (decay == 1.0f) {
            EXPECT_FLOAT_EQ(passes.back(), passes[0]);
        } else {
            EXPECT_LT(passes.back(), passes[0] * 1e-4f);
        }
    }
}

// Each processor keeps its own noise generator: another instance running in between changes
// nothing, and a stereo pair gives its two channels different noise.
TEST(GrindelNoise, GeneratorStateLivesInTheProcessor) {
    const auto run = [](ovsp_Grindel& fx, ovsp_Grindel* interleaved) {
        std::vector<float> out(256);
        for (float& v : out) {
            v = fx.process(0.5f);
            if (interleaved) (void)interleaved->process(0.5f);
        }
        return out;
    };
    ovsp_Grindel alone, a, b;
    for (ovsp_Grindel* fx : {&alone, &a, &b})
        configure(*fx, ovsp_Grindel::kXNoise, 1.0f, 0.5f, 0.2f);
    EXPECT_EQ(run(alone, nullptr), run(a, &b));

    ovsp_Grindel left, right;
    configure(left, ovsp_Grindel::kXNoise, 1.0f, 0.5f, 0.2f);
    configure(right, ovsp_Grindel::kXNoise, 1.0f, 0.5f, 0.2f);
    std::vector<float> l(256, 0.5f), r = l;
    ovsp_Grindel::processPair(left, right, l.data(), r.data(), l.data(), r.data(), 256);
    EXPECT_NE(l, r);
}

TEST(GrindelParameters, AlgorithmIsTruncatedAndKnobsResentAfterIt) {
    ovsp_Grindel fx;
    struct Case {
        float value;
        int algorithm;
    };
    constexpr int kLast = ovsp_Grindel::kAlgorithmCount - 1;
    for (const Case c : {Case{2.9f, 2}, Case{float(kLast), kLast}, Case{99.0f, kLast},
                         Case{-1.0f, 0}, Case{NAN, 0}}) {
        fx.setParameter(0, c.value);
        EXPECT_EQ(fx.algorithm, c.algorithm) << c.value;
    }
    // Choosing CLIP alone recomputes nothing; its knobs arriving do.
    fx.setParameter(0, 4.0f);
    EXPECT_EQ(fx.clipHigh, 0.9f);
    fx.setParameter(3, 0.3f);
    EXPECT_EQ(fx.clipHigh, 0.3f);
}

TEST(GrindelParameters, ResetKeepsKnobsAndRestartsState) {
    ovsp_Grindel fx;
    configure(fx, ovsp_Grindel::kNerdRage, 1.0f, 1.0f, 1.0f);
    for (int i = 0; i < 10; ++i)
        (void)fx.process(0.9f);
    fx.reset();
    EXPECT_EQ(fx.rageWrite, 0);
    EXPECT_EQ(fx.process(0.01f), 0.0f) << "the recording is gone";
    EXPECT_FLOAT_EQ(fx.rageThreshold, 0.2f) << "knobs survive and are applied again";
}

TEST(GrindelPair, MatchesTwoSeparateProcessorsInPlace) {
    for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
        if (algorithm == ovsp_Grindel::kXNoise)
            continue; // the pair shares one noise generator by design
        ovsp_Grindel pl, pr, sl, sr;
        for (ovsp_Grindel* fx : {&pl, &pr, &sl, &sr})
            configure(*fx, algorithm, 0.7f, 0.4f, 0.6f);
        std::vector<float> l = probe::noise(512, 0.8f, 3u), r = probe::noise(512, 0.8f, 4u);
        std::vector<float> el(512), er(512);
        for (size_t i = 0; i < l.size(); ++i) {
            el[i] = sl.process(l[i]);
            er[i] = sr.process(r[i]);
        }
        ovsp_Grindel::processPair(pl, pr, l.data(), r.data(), l.data(), r.data(), 512);
        EXPECT_EQ(l, el) << ovsp_Grindel::modeName(algorithm);
        EXPECT_EQ(r, er) << ovsp_Grindel::modeName(algorithm);
    }
}

// At the block lengths a host gives and rates across the supported range, with knobs, gains and
// wet share changed halfway through, the pair gives the bits of two processors run frame by
// frame (block loops have vector bodies and scalar tails).
TEST(GrindelPair, AnyBlockLengthAndRateMatchesFrameByFrame) {
    constexpr int kLength = 1000;
    const std::vector<float> inL = probe::noise(kLength, 0.8f, 6u);
    const std::vector<float> inR = probe::noise(kLength, 0.8f, 7u);
    for (const float rate : {22050.0f, 48000.0f, 96000.0f, 192000.0f}) {
        for (const int block : {1, 7, 16, 33, 256}) {
            for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
                if (algorithm == ovsp_Grindel::kXNoise)
                    continue; // the pair shares one noise generator by design
                ovsp_Grindel pl, pr, sl, sr;
                const std::initializer_list<ovsp_Grindel*> all = {&pl, &pr, &sl, &sr};
                for (ovsp_Grindel* fx : all) {
                    fx->setSampleRate(rate);
                    configure(*fx, algorithm, 0.7f, 0.4f, 0.6f);
                }
                std::vector<float> l = inL, r = inR, el = inL, er = inR;
                bool changed = false;
                for (int done = 0; done < kLength;) {
                    if (!changed && done >= kLength / 2) {
                        for (ovsp_Grindel* fx : all)
                            for (const auto& [index, value] :
                                 {std::pair{1, 0.2f}, {3, 0.9f}, {4, 9.0f}, {5, -4.0f}, {6, 0.6f}})
                                fx->setParameter(index, value);
                        changed = true;
                    }
                    const int n = std::min(block, kLength - done);
                    ovsp_Grindel::processPair(pl, pr, &l[done], &r[done], &l[done], &r[done], n);
                    for (int i = done; i < done + n; ++i) {
                        el[i] = sl.process(el[i]);
                        er[i] = sr.process(er[i]);
                    }
                    done += n;
                }
                const std::string what = std::string(ovsp_Grindel::modeName(algorithm)) + ", " +
                                         std::to_string(block) + " frames at " +
                                         std::to_string(static_cast<int>(rate));
                EXPECT_EQ(l, el) << what;
                EXPECT_EQ(r, er) << what;
            }
        }
    }
}

// A silence pass leaves every algorithm where processing the silence leaves it: the blockers
// settled on the curve's value at 0, the recording played on backward at its fading gain, the
// clocks and the noise moved on; in a few passes, as a resting chain catches up.
TEST(GrindelPair, SilencePassLeavesWhatProcessingSilenceLeaves) {
    const std::vector<float> inL = probe::noise(2000, 0.8f, 6u);
    const std::vector<float> inR = probe::noise(2000, 0.8f, 7u);
    const auto state = [](const ovsp_Grindel& g) {
        return std::vector<float>{g.fuzzBlocker.x1,
                                  g.fuzzBlocker.y1,
                                  g.octaverBlocker.x1,
                                  g.octaverBlocker.y1,
                                  g.rectifyBlocker.x1,
                                  g.rectifyBlocker.y1,
                                  g.tubeCoupling.x1,
                                  g.tubeCoupling.sum,
                                  g.lastInput,
                                  g.rageGain,
                                  static_cast<float>(g.rageRead),
                                  g.holdPhase,
                                  g.heldSample,
                                  g.ringPhase,
                                  static_cast<float>(g.noiseState)};
    };
    constexpr int kSilence = 30011;
    for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
        ovsp_Grindel pl, pr, sl, sr;
        for (ovsp_Grindel* fx : {&pl, &pr, &sl, &sr}) {
            configure(*fx, algorithm, 0.3f, 0.9f, 0.8f);
            fx->reset();
        }
        for (ovsp_Grindel* left : {&pl, &sl}) {
            ovsp_Grindel& right = left == &pl ? pr : sr;
            std::vector<float> l = inL, r = inR;
            ovsp_Grindel::processPair(*left, right, l.data(), r.data(), l.data(), r.data(), 2000);
        }
        std::vector<float> zero(kSilence, 0.0f), zero2(kSilence, 0.0f);
        ovsp_Grindel::processPair(pl, pr, zero.data(), zero2.data(), zero.data(), zero2.data(),
                                  kSilence);
        for (const int frames : {4096, 4101, kSilence - 8197})
            ovsp_Grindel::passSilence(sl, sr, frames);
        EXPECT_EQ(state(sl), state(pl)) << ovsp_Grindel::modeName(algorithm);
        EXPECT_EQ(state(sr), state(pr)) << ovsp_Grindel::modeName(algorithm);
    }
}

// Every algorithm at full knobs: finite output for loud noise, and a silent tail free of
// subnormals, at the extremes of the host rate range too.
TEST(GrindelSafety, EveryAlgorithmStaysFiniteAndClean) {
    for (const float rate : {1000.0f, 48000.0f, 768000.0f}) {
        for (int algorithm = 0; algorithm < ovsp_Grindel::kAlgorithmCount; ++algorithm) {
            ovsp_Grindel fx;
            fx.setSampleRate(rate);
            configure(fx, algorithm, 1.0f, 1.0f, 1.0f);
            fx.setParameter(4, 24.0f);
            std::vector<float> out = probe::noise(20000, 1.0f, 5u);
            for (float& v : out)
                v = fx.process(v);
            std::vector<float> tail(200000);
            for (float& v : tail)
                v = fx.process(0.0f);
            const std::string what = std::string(ovsp_Grindel::modeName(algorithm)) + " at " +
                                     std::to_string(static_cast<int>(rate));
            EXPECT_TRUE(allFinite(out)) << what;
            EXPECT_TRUE(allClean(tail, 100000)) << what;
        }
    }
}

} // namespace
