#include "platform/ovsp/ovsp_Swirlane.h"

#include "effect_signal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace effect_test;

namespace {

using probe::Stereo;

class SwirlaneTest : public ::testing::Test {
protected:
    // Section A alone, on, six stages, no feedback, parked at a fixed sweep position.
    void prepareParkedA(float rate, float position) {
        fx = std::make_unique<ovsp_Swirlane>();
        fx->setSampleRate(rate);
        fx->setParameter(17, position); // fixed position 0..1
        fx->setParameter(7, 10.0f);     // depth knob 10: 0.999
        fx->setParameter(5, 1.0f);
        fx->setParameter(6, 0.0f);
        fx->setParameter(8, 0.0f);
        this->rate = rate;
    }

    Stereo render(std::vector<float> l, std::vector<float> r, int block = 16) {
        for (size_t i = 0; i < l.size(); i += static_cast<size_t>(block)) {
            const int n =
                static_cast<int>(std::min<size_t>(static_cast<size_t>(block), l.size() - i));
            fx->processStereo(l.data() + i, r.data() + i, l.data() + i, r.data() + i, n);
        }
        return {l, r};
    }

    Stereo silence(double seconds) {
        const std::vector<float> zero(static_cast<size_t>(seconds * rate), 0.0f);
        return render(zero, zero);
    }

    std::unique_ptr<ovsp_Swirlane> fx;
    float rate = 44100.0f;
};

TEST(SwirlaneParts, NotchCurveHasItsEndAndMiddleValues) {
    const ovsp_swirlane::PhaserSection section;
    EXPECT_FLOAT_EQ(section.frequencyTable[0], 216.50643f);
    EXPECT_NEAR(section.frequencyTable[2000], 3350.8f, 0.05f);
    EXPECT_NEAR(section.frequencyTable[4000], 11390.8f, 0.05f);
    for (int i = 1; i < ovsp_swirlane::PhaserSection::kTableSize; ++i)
        ASSERT_GT(section.frequencyTable[i], section.frequencyTable[i - 1]) << i;
}

TEST(SwirlaneParts, SweepOutsideTheCurveHoldsItsEnds) {
    ovsp_swirlane::PhaserSection section;
    struct Case {
        float position;
        int entry;
    };
    for (const Case c : {Case{1.0f, 4000}, Case{3.0f, 4000}, Case{-1.0f, 0}, Case{-7.0f, 0},
                         Case{NAN, 0}, Case{0.0f, 2000}}) {
        section.setSweep(c.position);
        EXPECT_FLOAT_EQ(section.lastFrequency, section.frequencyTable[c.entry]) << c.position;
        EXPECT_TRUE(std::isfinite(section.coefficient)) << c.position;
    }
}

// With six stages each all-pass turns by 90 degrees at the curve frequency, so the chain is at
// -540 degrees there and the half-and-half mix cancels: the notch sits on the curve. The 18 kHz
// low-pass in the wet path lags a little, pulling high notches up to 3 % below it.
class SwirlaneNotch : public SwirlaneTest {
protected:
    double curveFrequency(float position) const {
        const float x = (2.0f * position - 1.0f) * 0.999f;
        const float p = (x + 1.0f) * 2000.0f;
        const int i = static_cast<int>(p);
        const float* table = fx->sectionA.frequencyTable;
        return table[i] + (p - i) * (table[i + 1] - table[i]);
    }

    // Deepest point of the left output's response within 20 % of `around`; depth in dB.
    double measureNotch(double around, double& depthDb) {
        silence(0.5); // the section fades in and the sweep settles
        std::vector<float> l(16384, 0.0f), r = l;
        l[0] = 1.0f;
        const Stereo ir = render(l, r);
        double notch = 0.0, deepest = 1e9;
        for (double f = around * 0.8; f <= around * 1.2; f += around * 0.0005) {
            const double m = responseAt(ir.left, f, rate);
            if (m < deepest) {
                deepest = m;
                notch = f;
            }
        }
        depthDb = 20.0 * std::log10(deepest / responseAt(ir.left, around * 0.5, rate));
        return notch;
    }
};

TEST_F(SwirlaneNotch, SixStageNotchSitsOnTheCurveFrequency) {
    for (const float position : {0.1f, 0.3f, 0.5f, 0.8f}) {
        prepareParkedA(44100.0f, position);
        const double expected = curveFrequency(position);
        double depthDb = 0.0;
        const double notch = measureNotch(expected, depthDb);
        EXPECT_LE(notch, expected * 1.002) << position;
        EXPECT_GE(notch, expected * 0.97) << position;
        EXPECT_LT(depthDb, -20.0) << position;
    }
}

// Every coefficient is computed for the host rate: the notches sit where they sit at 44.1 kHz
// (high ones up to 4 % lower: near the 44.1 kHz Nyquist frequency the 18 kHz low-passes lag
// less than at higher rates).
TEST_F(SwirlaneNotch, NotchesStayOnTheCurveAtEveryRate) {
    struct Case {
        float position;
        double tolerance; // of the ratio to the 44.1 kHz notch
    };
    for (const Case c : {Case{0.3f, 0.01}, Case{0.8f, 0.05}}) {
        double depthDb = 0.0;
        prepareParkedA(44100.0f, c.position);
        const double at44 = measureNotch(curveFrequency(c.position), depthDb);
        for (const float hostRate : {48000.0f, 88200.0f, 96000.0f, 192000.0f}) {
            prepareParkedA(hostRate, c.position);
            const double got = measureNotch(curveFrequency(c.position), depthDb);
            EXPECT_NEAR(got / at44, 1.0, c.tolerance) << c.position << " at " << hostRate;
            EXPECT_LT(depthDb, -20.0) << c.position << " at " << hostRate;
        }
    }
}

// Rates too low to hold the design's corners keep them below their Nyquist frequency: the
// phaser stays stable and finite with every section on, at full feedback and the top of the
// sweep.
TEST_F(SwirlaneTest, LowRatesStayStable) {
    for (const float hostRate : {1000.0f, 8000.0f, 22050.0f, 32000.0f}) {
        prepareParkedA(hostRate, 1.0f);
        fx->setParameter(8, 10.0f);  // A regen
        fx->setParameter(10, 1.0f);  // B on
        fx->setParameter(14, 10.0f); // B regen
        const int frames = static_cast<int>(hostRate);
        std::vector<float> in = sine(0.05 * hostRate, hostRate, frames);
        const std::vector<float> high = sine(0.4 * hostRate, hostRate, frames);
        for (size_t i = 0; i < in.size(); ++i)
            in[i] += high[i];
        const Stereo out = render(in, in);
        EXPECT_TRUE(allClean(out.left) && allClean(out.right)) << hostRate;
        for (const float x : out.left)
            ASSERT_LT(std::fabs(x), 4.0f) << hostRate;
    }
}

TEST_F(SwirlaneTest, IdleSectionBPassesTheFilteredLeftInput) {
    prepareParkedA(44100.0f, 0.5f);
    fx->setParameter(10, 0.0f); // B off, topology 0 "In A"
    const std::vector<float> in = probe::noise(4410, 0.5f);
    const Stereo out = render(in, probe::noise(4410, 0.5f, 99u));
    ovsp_filter_rbj_high_pass hp;
    ovsp_filter_rbj_low_pass lp;
    hp.setFrequency(20.0f);
    lp.setFrequency(18000.0f);
    for (size_t i = 0; i < in.size(); ++i)
        ASSERT_FLOAT_EQ(out.right[i], lp.process(hp.process(in[i]))) << i;
}

// Alone, A runs frame by frame; with B on beside it, both run side by side. Feedback leaves
// signal in the feedback filter too.
TEST_F(SwirlaneTest, SectionSwitchedOnFadesInFromClearedStages) {
    for (const bool withB : {false, true}) {
        prepareParkedA(44100.0f, 0.5f);
        fx->setParameter(8, 8.0f);
        fx->setParameter(10, withB ? 1.0f : 0.0f);
        const std::vector<float> loud = probe::noise(44100, 0.5f);
        render(loud, loud);
        fx->setParameter(5, 0.0f);
        render(loud, loud); // fades out and goes idle with the noise still in its stages
        render(loud, loud);
        EXPECT_EQ(fx->sectionA.amount, 0.0f);
        EXPECT_TRUE(fx->sectionA.clearPending);
        silence(1.0); // the input high-pass rings out
        fx->setParameter(5, 1.0f);
        const Stereo out = silence(441.0 / 44100.0); // one time constant of 10 ms
        EXPECT_NEAR(fx->sectionA.amount, 0.5f * (1.0f - std::exp(-1.0f)), 0.01f) << withB;
        EXPECT_FALSE(fx->sectionA.clearPending) << withB;
        for (float v : out.left)
            ASSERT_LT(std::fabs(v), 1e-6f) << "stale signal left in the stages, B on: " << withB;
    }
}

TEST_F(SwirlaneTest, GeneratorShapesSweepTheirRanges) {
    struct Case {
        float shape;
        float low, high;
    };
    // Triangle ("Sine") runs -1..0, square jumps between -1 and +1; depth 10 scales by 0.999.
    for (const Case c : {Case{1.0f, -0.999f, 0.0f}, Case{0.0f, -0.999f, 0.999f}}) {
        fx = std::make_unique<ovsp_Swirlane>();
        fx->setSampleRate(48000.0f);
        fx->setParameter(1, 1.0f);
        fx->setParameter(9, 1.0f); // A swept by generator 1
        fx->setParameter(0, 2.0f); // 0.037 Hz: slow against the 14 ms sweep smoothing
        fx->setParameter(2, c.shape);
        fx->setParameter(7, 10.0f);
        float lo = 1.0f, hi = -1.0f;
        float l[8] = {}, r[8] = {};
        for (int block = 0; block < 28 * 48000 / 8; ++block) {
            fx->processStereo(l, r, l, r, 8);
            lo = std::min(lo, fx->lfoValue(0));
            hi = std::max(hi, fx->lfoValue(0));
        }
        EXPECT_NEAR(lo, c.low, 0.01f) << c.shape;
        EXPECT_NEAR(hi, c.high, 0.01f) << c.shape;
    }
}

TEST_F(SwirlaneTest, ReverseDirectionMirrorsBAgainstA) {
    fx = std::make_unique<ovsp_Swirlane>();
    fx->setParameter(1, 1.0f);
    fx->setParameter(9, 1.0f);
    fx->setParameter(0, 6.0f);
    fx->setParameter(2, 1.0f);
    fx->setParameter(7, 7.0f);
    fx->setParameter(13, 7.0f);
    fx->setParameter(15, 0.0f); // B from generator 1
    fx->setParameter(16, 0.0f); // reverse
    float l[8] = {}, r[8] = {};
    for (int block = 0; block < 5000; ++block) {
        fx->processStereo(l, r, l, r, 8);
        ASSERT_EQ(fx->lfoValue(1), -fx->lfoValue(0)) << block;
    }
    EXPECT_NE(fx->lfoValue(0), 0.0f);
}

TEST(SwirlaneParameters, GeneratorRatesFollowTheKnobCurve) {
    ovsp_Swirlane fx;
    fx.setParameter(1, 1.0f); // generator 1 from its knob
    struct Case {
        int index;
        float knob;
        float hz;
    };
    for (const Case c : {Case{0, 1.0f, 0.01f}, Case{0, 10.0f, 19.693f}, Case{3, 1.0f, 0.01f},
                         Case{3, 10.0f, 19.693f}}) {
        fx.setParameter(c.index, c.knob);
        const auto& generator = fx.lfo[c.index == 0 ? 0 : 1];
        EXPECT_NEAR(generator.rate / 8.0f, c.hz, 1e-4f);
        EXPECT_FLOAT_EQ(generator.increment, generator.rate / 44100.0f);
    }
    // From the fixed position when the rate switch is off: 0.01 Hz to 20 Hz.
    fx.setParameter(1, 0.0f);
    fx.setParameter(17, 1.0f);
    EXPECT_NEAR(fx.lfo[0].rate / 8.0f, 20.0f, 1e-4f);
}

TEST(SwirlaneParameters, NaNSwitchesOnAndUnknownIndexesAreIgnored) {
    ovsp_Swirlane fx;
    fx.setParameter(5, NAN);
    fx.setParameter(11, NAN);
    EXPECT_EQ(fx.sectionA.amountTarget, 0.5f);
    EXPECT_TRUE(fx.sectionB.twelveStages);
    fx.setParameter(18, 3.0f);
    fx.setParameter(-1, 3.0f);
    fx.setParameter(12, NAN);
    EXPECT_EQ(fx.topology, 0);
    fx.setParameter(12, 2.0f);
    EXPECT_EQ(fx.topology, 2);
}

// All topologies: block-split independent, finite, and a silent tail holds no subnormals.
TEST_F(SwirlaneTest, TopologiesAreBlockSplitIndependentAndClean) {
    for (int topology = 0; topology < 3; ++topology) {
        const auto setUp = [&] {
            fx = std::make_unique<ovsp_Swirlane>();
            fx->setSampleRate(48000.0f);
            const float rig[] = {1.63f, 1.0f, 1.0f, 2.65f, 1.0f,  1.0f,  1.0f, 10.0f, 7.08f,
                                 1.0f,  1.0f, 0.0f, 2.0f,  8.34f, 7.64f, 1.0f, 1.0f,  0.0f};
            for (int i = 0; i < 18; ++i)
                fx->setParameter(i, rig[i]);
            fx->setParameter(12, static_cast<float>(topology));
        };
        const std::vector<float> l = probe::noise(48000, 0.5f), r = probe::noise(48000, 0.5f, 7u);
        setUp();
        const Stereo whole = render(l, r, 16);
        setUp();
        const Stereo split = render(l, r, 5);
        ASSERT_EQ(whole.left, split.left) << topology;
        ASSERT_EQ(whole.right, split.right) << topology;
        rate = 48000.0f;
        const Stereo tail = silence(10.0);
        EXPECT_TRUE(allClean(whole.left) && allClean(whole.right) && allClean(tail.left) &&
                    allClean(tail.right))
            << topology;
    }
}

// The input high-passes sit near DC, where a biquad makes much of a difference in its history's
// last bits: a silence pass runs them on as processing silence runs them, to the bit (B's only
// where B takes an input of its own), whatever the number of frames.
TEST_F(SwirlaneTest, SilencePassRunsTheInputHighPassesOnAsProcessingDoes) {
    const auto history = [](const ovsp_filter_rbj& f) {
        return std::vector<float>{f.x1, f.x2, f.y1, f.y2, f.denormalOffset};
    };
    const std::vector<float> l = probe::noise(4800, 0.5f), r = probe::noise(4800, 0.5f, 7u);
    for (int topology = 0; topology < 3; ++topology) {
        std::unique_ptr<ovsp_Swirlane> processed;
        for (const bool passed : {false, true}) {
            fx = std::make_unique<ovsp_Swirlane>();
            fx->setSampleRate(48000.0f);
            fx->setParameter(ovsp_Swirlane::kBInput, static_cast<float>(topology));
            fx->setParameter(ovsp_Swirlane::kAActive, 1.0f);
            fx->setParameter(ovsp_Swirlane::kBActive, 1.0f);
            render(l, r);
            // Three seconds and five frames, in two passes as a resting chain catches up.
            if (passed) {
                fx->passSilence(100000);
                fx->passSilence(44005);
            } else {
                const std::vector<float> zero(144005, 0.0f);
                render(zero, zero);
            }
            if (!passed) processed = std::move(fx);
        }
        for (int k = 0; k < 2; ++k)
            EXPECT_EQ(history(fx->inputHighPass[k]), history(processed->inputHighPass[k]))
                << "topology " << topology << ", high-pass " << k;
    }
}

} // namespace
