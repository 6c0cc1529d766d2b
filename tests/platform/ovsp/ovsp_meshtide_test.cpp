#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_meshtide_loops.h"

#include "effect_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

using namespace effect_test;

namespace {

using probe::Stereo;

// The modulation effect as the effect chain sets it up: fully wet Chorus, Diffusor and Freq
// Shift, the given mode, the rest at construction values.
class MeshtideTest : public ::testing::Test {
protected:
    void prepare(float rate, int mode) {
        fx = std::make_unique<ovsp_Meshtide>();
        fx->setSampleRate(rate);
        fx->setParameter(11, 1.0f);
        fx->setParameter(17, 1.0f);
        fx->setParameter(23, 1.0f);
        fx->setParameter(0, static_cast<float>(mode));
        this->rate = rate;
    }

    Stereo render(const std::vector<float>& l, const std::vector<float>& r, int block = 16) {
        Stereo out{l, r};
        for (size_t i = 0; i < l.size(); i += static_cast<size_t>(block)) {
            const int n =
                static_cast<int>(std::min<size_t>(static_cast<size_t>(block), l.size() - i));
            fx->processStereo(out.left.data() + i, out.right.data() + i, out.left.data() + i,
                              out.right.data() + i, n);
        }
        return out;
    }

    Stereo silence(double seconds) {
        const std::vector<float> zero(static_cast<size_t>(seconds * rate), 0.0f);
        return render(zero, zero);
    }

    // Impulse response of both outputs to a unit impulse on the left input only.
    Stereo leftImpulse(int frames) {
        std::vector<float> l(static_cast<size_t>(frames), 0.0f), r = l;
        l[0] = 1.0f;
        return render(l, r);
    }

    std::unique_ptr<ovsp_Meshtide> fx;
    float rate = 44100.0f;
};

TEST(MeshtideNames, ModeNamesAndOutOfRange) {
    EXPECT_STREQ(ovsp_Meshtide::modeName(0), "Flanger");
    EXPECT_STREQ(ovsp_Meshtide::modeName(1), "Chorus");
    EXPECT_STREQ(ovsp_Meshtide::modeName(2), "Diffusor");
    EXPECT_STREQ(ovsp_Meshtide::modeName(3), "Freq Shift");
    EXPECT_STREQ(ovsp_Meshtide::modeName(4), "");
    EXPECT_STREQ(ovsp_Meshtide::modeName(-1), "");
}

TEST(MeshtideParts, ChorusTapDelaysAnImpulseWithLinearInterpolation) {
    struct Case {
        float ms;
        int first;     // sample index of the earlier of the two taps
        float weightB; // share of the impulse landing one sample later
    };
    // At 44.1 kHz: 1 ms is 44.1 samples, 0.5 ms 22.05, 15 ms 661.5.
    for (const Case c : {Case{1.0f, 44, 0.1f}, Case{0.5f, 22, 0.05f}, Case{15.0f, 661, 0.5f}}) {
        ovsp_meshtide::ChorusTap tap;
        tap.setDelayMs(c.ms);
        std::vector<float> out(800);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = tap.process(i == 0 ? 1.0f : 0.0f);
        EXPECT_NEAR(out[c.first], 1.0f - c.weightB, 1e-3f) << c.ms;
        EXPECT_NEAR(out[c.first + 1], c.weightB, 1e-3f) << c.ms;
        float rest = 0.0f;
        for (float v : out)
            rest += std::fabs(v);
        EXPECT_NEAR(rest, 1.0f, 1e-5f) << "energy outside the two taps at " << c.ms;
    }
}

TEST_F(MeshtideTest, ChorusTimeSetsTheFourTapsAtTheirRatios) {
    prepare(48000.0f, ovsp_Meshtide::kChorus);
    fx->setParameter(9, 40.0f); // 30 ms after the 0.75 scale
    const float factors[4] = {1.0f, 1.07f, 0.95f, 0.91f};
    for (int k = 0; k < 4; ++k) {
        ovsp_meshtide::ChorusTap& tap = fx->chorus.tap[k];
        EXPECT_FLOAT_EQ(tap.delayMs, 30.0f * factors[k]);
        std::vector<float> out(2000);
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = tap.process(i == 0 ? 1.0f : 0.0f);
        double centroid = 0.0;
        for (size_t i = 0; i < out.size(); ++i)
            centroid += static_cast<double>(i) * out[i];
        EXPECT_NEAR(centroid, 30.0 * factors[k] * 48.0, 1e-2) << "tap " << k;
    }
}

TEST_F(MeshtideTest, ChorusAtDepthZeroDelaysByTheChorusTime) {
    prepare(48000.0f, ovsp_Meshtide::kChorus);
    fx->setParameter(7, 0.0f);  // depth
    fx->setParameter(9, 20.0f); // 15 ms
    fx->setParameter(10, -60.0f);
    silence(0.3); // the time and mix ramps glide up from 0
    const Stereo ir = leftImpulse(2400);
    // Fluid: the L - R line reaches both outputs, L also through line 1/3 feed; the earliest
    // arrival is one line delay: 15 ms plus the interpolator's sample.
    const size_t expected = static_cast<size_t>(15.0 * 48.0) + 1;
    const size_t peakL = indexOfPeak(ir.left);
    const size_t peakR = indexOfPeak(ir.right);
    EXPECT_NEAR(static_cast<double>(peakL), static_cast<double>(expected), 3.0);
    EXPECT_NEAR(static_cast<double>(peakR), static_cast<double>(expected), 3.0);
    for (size_t i = 0; i + 5 < expected; ++i) {
        ASSERT_EQ(ir.left[i], 0.0f) << i;
        ASSERT_EQ(ir.right[i], 0.0f) << i;
    }
}

// The sweep of every chorus line is smooth through the whole cycle, where the phases wrap
// included: a jump of a line's delay there would tick once per wrap (three times a cycle in
// "Ensemble", five in "Fluid").
TEST_F(MeshtideTest, ChorusLineDelaysSweepWithoutJumps) {
    for (const bool ensemble : {false, true}) {
        prepare(48000.0f, ovsp_Meshtide::kChorus);
        fx->setParameter(12, ensemble ? 1.0f : 0.0f);
        fx->setParameter(7, 1.0f);  // depth 0.9
        fx->setParameter(8, 0.5f);  // Hz
        fx->setParameter(9, 40.0f); // 30 ms
        silence(0.3);               // the time and depth ramps settle
        // At most the sweep's steepest slope, 30 ms x 0.9 x 2 pi x 0.5 Hz per second.
        const float steepest = 30.0f * 0.9f * 2.0f * std::numbers::pi_v<float> * 0.5f / 48000.0f;
        const int lines = ensemble ? 6 : 5;
        float before[6];
        for (int k = 0; k < lines; ++k)
            before[k] = fx->chorus.chorusLine[k].delayMs;
        const float zero[1] = {0.0f};
        float outL[1], outR[1];
        for (int i = 0; i < 2 * 48000; ++i) { // a whole cycle and more
            fx->processStereo(zero, zero, outL, outR, 1);
            for (int k = 0; k < lines; ++k) {
                const float now = fx->chorus.chorusLine[k].delayMs;
                ASSERT_LE(std::fabs(now - before[k]), 1.05f * steepest)
                    << (ensemble ? "Ensemble" : "Fluid") << " line " << k << " at " << i;
                before[k] = now;
            }
        }
    }
}

TEST_F(MeshtideTest, FlangerAtZeroDepthAndManualTapsOneSampleAndFiveMs) {
    prepare(44100.0f, ovsp_Meshtide::kFlanger);
    fx->setParameter(1, 0.0f);   // depth
    fx->setParameter(3, -5.0f);  // manual: lineA 0 ms, lineB 5 ms
    fx->setParameter(5, -60.0f); // regen
    silence(0.5);
    const Stereo ir = leftImpulse(400);
    const size_t early = indexOfPeak(ir.left, 0, 20);
    const size_t late = indexOfPeak(ir.left, 20);
    EXPECT_LE(early, 4u);
    EXPECT_NEAR(static_cast<double>(late), 5.0 * 44.1 + 1.0, 3.0);
    EXPECT_GT(std::fabs(ir.left[late]), 0.3f);
    // The right channel has its own lines and its input is silent.
    for (float v : ir.right)
        ASSERT_LT(std::fabs(v), 1e-6f);
}

TEST_F(MeshtideTest, SwitchingModesClearsTheNewlySelectedMode) {
    prepare(44100.0f, ovsp_Meshtide::kFlanger);
    const std::vector<float> loud = probe::noise(4410, 0.5f);
    render(loud, loud);
    fx->setParameter(0, 1.0f);
    silence(0.01);
    fx->setParameter(0, 0.0f);
    // Back in the flanger its lines start empty: silence in gives silence out.
    const Stereo out = silence(0.05);
    for (size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_EQ(out.left[i], 0.0f) << i;
        ASSERT_EQ(out.right[i], 0.0f) << i;
    }
}

TEST_F(MeshtideTest, ModeIsRoundedAndLimited) {
    prepare(44100.0f, ovsp_Meshtide::kFlanger);
    struct Case {
        float value;
        int mode;
    };
    for (const Case c :
         {Case{1.4f, 1}, Case{1.6f, 2}, Case{9.0f, 3}, Case{-4.0f, 0}, Case{NAN, 0}}) {
        fx->setParameter(0, c.value);
        EXPECT_EQ(fx->mode, c.mode) << c.value;
    }
}

TEST_F(MeshtideTest, EnsembleHoldsFeedbackAndOutputsWithinUnity) {
    prepare(44100.0f, ovsp_Meshtide::kChorus);
    fx->setParameter(12, 1.0f);
    fx->setParameter(10, -3.0f);
    fx->setParameter(7, 1.0f);
    const std::vector<float> loud = sine(220.0, rate, 44100, 4.0);
    const Stereo out = render(loud, loud);
    for (size_t i = 0; i < out.left.size(); ++i) {
        ASSERT_LE(std::fabs(out.left[i]), 1.0f);
        ASSERT_LE(std::fabs(out.right[i]), 1.0f);
    }
    EXPECT_LE(std::fabs(fx->chorus.ensembleFeedbackL), 1.0f);
    EXPECT_LE(std::fabs(fx->chorus.ensembleFeedbackR), 1.0f);
}

TEST_F(MeshtideTest, DiffusorWithoutDiffusionIsAPlainDelayOfTheStageSum) {
    prepare(48000.0f, ovsp_Meshtide::kDiffusor);
    fx->setParameter(13, 0.0f); // depth: no sweep
    fx->setParameter(15, 0.5f); // time: 10.25 ms per stage
    fx->setParameter(16, 0.0f); // diffusion
    silence(0.5);
    const Stereo ir = leftImpulse(4000);
    const double t = 0.01025 * 48000.0;
    // Each stage adds its delay plus the interpolator's sample.
    const double left = 4.51 * t + 0.0005 * 48000.0 + 5.0;
    EXPECT_NEAR(static_cast<double>(indexOfPeak(ir.left)), left, 3.0);
    std::vector<float> r(4000, 0.0f), l = r;
    r[0] = 1.0f;
    const Stereo irRight = render(l, r);
    EXPECT_NEAR(static_cast<double>(indexOfPeak(irRight.right)), 5.0 * t + 5.0, 3.0);
}

TEST_F(MeshtideTest, DiffusorControlPeriodRunsOnAcrossBlocks) {
    prepare(44100.0f, ovsp_Meshtide::kDiffusor);
    const std::vector<float> in = probe::noise(25, 0.5f);
    float l[25], r[25];
    std::copy(in.begin(), in.end(), l);
    std::copy(in.begin(), in.end(), r);
    fx->processStereo(l, r, l, r, 5);
    EXPECT_EQ(fx->diffusor.tickCounter, 5);
    fx->processStereo(l + 5, r + 5, l + 5, r + 5, 20);
    EXPECT_EQ(fx->diffusor.tickCounter, 9); // ticks ran at samples 1 and 17
}

// Frequency shifter: a sine moves by the shift that the amount selects, up on the left and,
// with "Bi-Dir", down on the right.
TEST_F(MeshtideTest, FreqShiftMovesASineByTheSetAmount) {
    struct Case {
        float amount;
        double shiftHz;
    };
    const double toHundred = 0.51 + 0.49 * std::log(100.0 / 0.02) / std::log(50000.0);
    const Case cases[] = {{1.0f, 1000.0},
                          {0.0f, -1000.0},
                          {static_cast<float>(toHundred), 100.0},
                          {0.5f, 0.0},
                          {0.495f, 0.0}};
    const double f0 = 3000.0;
    for (const Case c : cases) {
        prepare(48000.0f, ovsp_Meshtide::kFreqShift);
        fx->setParameter(19, 0.0f); // no sweep
        fx->setParameter(21, c.amount);
        fx->setParameter(22, 0.0f);
        fx->setParameter(24, 1.0f); // right shifts the other way
        EXPECT_NEAR(ovsp_meshtide::FreqShifter::shiftHz(c.amount), c.shiftHz, 1e-3 * 1000.0);
        const std::vector<float> in = sine(f0, rate, 16800);
        const Stereo out = render(in, in);
        const size_t skip = 4800;
        const double up = peakFrequency(out.left, rate, 1500.0, 4500.0, 20.0, skip);
        const double down = peakFrequency(out.right, rate, 1500.0, 4500.0, 20.0, skip);
        EXPECT_NEAR(up, f0 + c.shiftHz, 2.0) << c.amount;
        EXPECT_NEAR(down, f0 - c.shiftHz, 2.0) << c.amount;
        if (c.shiftHz != 0.0) {
            // The other sideband is suppressed by the Hilbert pair.
            const double wanted = level(out.left, f0 + c.shiftHz, rate, skip);
            const double image = level(out.left, f0 - c.shiftHz, rate, skip);
            EXPECT_GT(20.0 * std::log10(wanted / image), 40.0) << c.amount;
            EXPECT_NEAR(wanted, 0.5, 0.02) << "unit gain at " << c.amount;
        }
    }
}

// The two all-pass chains of the shifter are a Hilbert pair: Q leads I by 90 degrees at unit
// gain over the audio band.
// The glide as first written: each new target divides the distance left by the steps.
struct DividingRamp {
    float target = 0.0f, current = 0.0f, step = 0.0f;
    int remaining = 0;

    float next(float x, int steps) {
        if (x != target) {
            target = x;
            if (current != x) remaining = steps;
            if (remaining > 0) step = (x - current) / static_cast<float>(remaining);
        }
        if (remaining == 0) return x;
        current += step;
        --remaining;
        return current;
    }
};

TEST(MeshtideParts, GlidesStepAsDividingByTheirLength) {
    // Targets that move on every call, as a swept delay's do, over every scale from the tiny to
    // the large, at the glide lengths the effect uses at host rates from 22.05 to 192 kHz and
    // the shortest and longest there are; held targets and ones equal to the glide let it arrive.
    struct Case {
        float seconds, rate;
    };
    for (const Case c : {Case{0.1f, 48000.0f}, Case{0.05f, 22050.0f}, Case{0.003125f, 192000.0f},
                         Case{0.00625f, 44100.0f}, Case{0.0f, 48000.0f}, Case{100.0f, 192000.0f}}) {
        ovsp_meshtide::LinearRamp ramp(c.seconds);
        ramp.setTimes(c.seconds, c.rate);
        DividingRamp plain;
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        std::uniform_int_distribution<int> scale(-140, 20), kind(0, 15);
        float x = 0.0f;
        for (int i = 0; i < 200000; ++i) {
            const int k = kind(rng);
            if (k == 0)
                x = plain.current;
            else if (k == 1)
                x = 0.0f;
            else if (k < 8)
                x = std::ldexp(unit(rng), scale(rng));
            else if (k < 15)
                x += std::ldexp(unit(rng), scale(rng));
            const float expected = plain.next(x, ramp.upSteps);
            const float got = ramp.next(x);
            ASSERT_EQ(std::bit_cast<std::uint32_t>(got), std::bit_cast<std::uint32_t>(expected))
                << c.seconds << " s at " << c.rate << " Hz, call " << i << ", target " << x;
        }
    }
}

TEST(MeshtideParts, HilbertPairIsNinetyDegreesApartAcrossTheBand) {
    ovsp_meshtide::FreqShifter shifter;
    const double rate = 44100.0;
    for (const double hz : {20.0, 50.0, 200.0, 1000.0, 5000.0, 10000.0}) {
        shifter.clear();
        const int frames = static_cast<int>(rate * 2.0);
        const std::vector<float> in = sine(hz, rate, frames);
        std::vector<float> i(in.size()), q(in.size());
        for (size_t n = 0; n < in.size(); ++n) {
            float a = in[n], b = in[n];
            for (int k = 0; k < 3; ++k) {
                a = shifter.hilbert[k].process(a);
                b = shifter.hilbert[3 + k].process(b);
            }
            i[n] = a;
            q[n] = b;
        }
        const size_t skip = static_cast<size_t>(rate);
        const std::complex<double> ci = component(i, hz, rate, skip);
        const std::complex<double> cq = component(q, hz, rate, skip);
        double lead = std::arg(cq / ci) * 180.0 / std::numbers::pi;
        EXPECT_NEAR(lead, 90.0, 0.3) << hz << " Hz";
        EXPECT_NEAR(std::abs(ci), 0.5, 0.01) << hz << " Hz";
        EXPECT_NEAR(std::abs(cq), 0.5, 0.01) << hz << " Hz";
    }
}

// The shifter's level 10 s after a burst of noise, fully wet, unswept at the given regen (0..1)
// and amount (0..1, 0.5 no shift): the RMS over that second, in dBFS.
double shifterLevelAfterTenSeconds(float regen, float amount) {
    constexpr float kRate = 48000.0f;
    ovsp_meshtide::FreqShifter shifter;
    shifter.setSampleRate(kRate);
    shifter.setRegen(regen);
    shifter.setAmount(amount);
    shifter.setDepth(0.0f);
    std::mt19937 noise(1);
    std::uniform_real_distribution<float> draw(-0.1f, 0.1f);
    constexpr int kBlock = 256;
    std::vector<float> in(kBlock), outL(kBlock), outR(kBlock);
    double energy = 0.0;
    int frames = 0;
    for (int at = 0; at < static_cast<int>(11.0f * kRate); at += kBlock) {
        for (float& x : in)
            x = at < static_cast<int>(0.1f * kRate) ? draw(noise) : 0.0f;
        shifter.process(in.data(), in.data(), outL.data(), outR.data(), kBlock);
        if (at < static_cast<int>(10.0f * kRate)) continue;
        for (const float y : outL)
            energy += double(y) * y;
        frames += kBlock;
    }
    return 10.0 * std::log10(std::max(energy / frames, 1e-30));
}

// The shifter's loop gain is more than its regen gain times the limiter's slope: where its all-pass
// pair falls out of quadrature, toward Nyquist, a slow shift adds the pair up to sqrt 2. At 80 %
// the gain in the pair's band is 0.80, yet a shift of about 0.5 Hz holds the feedback; just under
// the unity the loop-gain function puts at 70.5 %, no shift does.
TEST(MeshtideParts, TheShifterHoldsItsFeedbackOnlyWhereItsLoopGainReachesUnity) {
    constexpr float kUnderUnity = 0.68f;
    ASSERT_LT(ovsp_meshtide::shiftLoopGainAtMost(kUnderUnity), 0.97f);
    ASSERT_GT(ovsp_meshtide::shiftLoopGainAtMost(0.8f), 1.1f);
    double held = -300.0;
    for (float amount = 0.60f; amount < 0.745f; amount += 0.01f)
        held = std::max(held, shifterLevelAfterTenSeconds(0.8f, amount));
    EXPECT_GT(held, -40.0);
    for (float amount = 0.50f; amount < 1.001f; amount += 0.025f)
        EXPECT_LT(shifterLevelAfterTenSeconds(kUnderUnity, amount), -120.0) << amount;
}

// Silence through `processed` frame by frame, and passed over `whole` at once and over `cut` in
// pieces of many lengths; then a block of none through the two, which brings what waits in.
template <class Part>
void restThreeWays(Part& processed, Part& whole, Part& cut, std::int64_t frames) {
    std::vector<float> zero(static_cast<std::size_t>(frames), 0.0f), out(zero), outR(zero);
    processed.process(zero.data(), zero.data(), out.data(), outR.data(), static_cast<int>(frames));
    whole.passSilence(frames);
    for (std::int64_t done = 0, piece = 1; done < frames; done += piece, piece = piece * 3 % 1001)
        cut.passSilence(std::min(piece, frames - done));
    for (Part* part : {&whole, &cut})
        part->process(zero.data(), zero.data(), out.data(), outR.data(), 0);
}

// Silence passed over a swept shifter moves its sweep bit for bit as processing would and its
// oscillator to where the frame-by-frame sum takes it, give or take that sum's own rounding,
// whatever the settings (clamped, through the dead zone, shifting down) and however the silence
// is cut into calls.
TEST(MeshtideParts, ASweptShifterRestsWhereProcessingWouldHaveTakenIt) {
    struct Case {
        float depth, rate, amount;
    };
    const Case cases[] = {
        {0.6f, 0.1f, 0.85f}, {1.0f, 1.0f, 1.0f}, {0.3f, 0.7f, 0.5f}, {0.9f, 0.05f, 0.15f}};
    constexpr std::int64_t kFrames = 3 * 48000 + 77;
    for (const Case& c : cases) {
        ovsp_meshtide::FreqShifter processed, whole, cut;
        for (ovsp_meshtide::FreqShifter* s : {&processed, &whole, &cut}) {
            s->setSampleRate(48000.0f);
            s->setDepth(c.depth);
            s->setRate(c.rate);
            s->setAmount(c.amount);
        }
        restThreeWays(processed, whole, cut, kFrames);
        EXPECT_EQ(whole.shiftPhase, processed.shiftPhase) << c.depth << " " << c.amount;
        EXPECT_EQ(whole.oscillatorPhase, cut.oscillatorPhase) << c.depth << " " << c.amount;
        const float apart = std::remainder(whole.oscillatorPhase - processed.oscillatorPhase,
                                           2.0f * std::numbers::pi_v<float>);
        EXPECT_LT(std::fabs(apart), 0.02f) << c.depth << " " << c.amount;
    }
}

// Silence passed over a swept flanger moves its sweep bit for bit as processing would and its
// delay glides to where frame-by-frame processing takes them, give or take their own rounding,
// whatever the settings (clamped at an end of the span, offset, fast and slow, at several rates)
// and however the silence is cut into calls.
TEST(MeshtideParts, ASweptFlangerRestsWhereProcessingWouldHaveTakenIt) {
    struct Case {
        float depth, rate, manual, offset, sampleRate;
    };
    const Case cases[] = {
        {0.36f, 0.1f, 0.0f, 0.0f, 48000.0f},  {1.0f, 3.0f, 0.0f, 0.0f, 44100.0f},
        {0.8f, 10.0f, 2.0f, 0.5f, 96000.0f},  {0.5f, 0.02f, -1.0f, 0.0f, 48000.0f},
        {1.0f, 0.3f, 4.0f, -0.3f, 192000.0f}, {0.2f, 1.0f, 0.0f, 1.0f, 22050.0f}};
    for (const Case& c : cases) {
        const auto frames = static_cast<std::int64_t>(c.sampleRate * 7.0f) + 77;
        ovsp_meshtide::Flanger processed, whole, cut;
        for (ovsp_meshtide::Flanger* f : {&processed, &whole, &cut}) {
            f->setSampleRate(c.sampleRate);
            f->setDepth(c.depth);
            f->setRate(c.rate);
            f->setManual(c.manual);
            f->setOffset(c.offset);
        }
        restThreeWays(processed, whole, cut, frames);
        EXPECT_EQ(whole.phase, processed.phase) << c.rate << " Hz";
        EXPECT_EQ(whole.rampA.current, cut.rampA.current) << c.rate << " Hz";
        EXPECT_EQ(whole.rampB.current, cut.rampB.current) << c.rate << " Hz";
        EXPECT_EQ(whole.regen, processed.regen) << c.rate << " Hz";
        // A frame's step under half the delay's last bit is lost: the glides lag by as much as
        // that, over their steps, more or less than the exact sum does.
        const float rounding = static_cast<float>(processed.rampA.upSteps) * 0x1p-22f;
        EXPECT_NEAR(whole.rampA.current, processed.rampA.current, rounding) << c.rate << " Hz";
        EXPECT_NEAR(whole.rampB.current, processed.rampB.current, rounding) << c.rate << " Hz";
    }
}

// An unswept shifter turns its oscillator through silence bit for bit as processing would, up or
// down, however the silence is cut into calls: a long rest leaves the note after it where a
// shifter that never rested would have played it.
TEST(MeshtideParts, AnUnsweptShifterRestsExactlyWhereProcessingLeavesIt) {
    constexpr std::int64_t kFrames = 20 * 44100 + 77;
    for (const float percent : {-12.0f, 12.0f, -100.0f, -60.0f, -1.5f, 100.0f}) {
        for (const float rate : {44100.0f, 96000.0f}) {
            ovsp_meshtide::FreqShifter processed, whole, cut;
            for (ovsp_meshtide::FreqShifter* s : {&processed, &whole, &cut}) {
                s->setSampleRate(rate);
                s->setDepth(0.0f);
                s->setAmount(percent * 0.005f + 0.5f);
            }
            restThreeWays(processed, whole, cut, kFrames);
            for (ovsp_meshtide::FreqShifter* s : {&whole, &cut}) {
                EXPECT_EQ(s->oscillatorPhase, processed.oscillatorPhase)
                    << percent << " % at " << rate;
                EXPECT_EQ(s->shiftPhase, processed.shiftPhase) << percent << " % at " << rate;
            }
        }
    }
}

// Every mode: the same input gives the same output however the host splits its blocks, the
// output stays finite, and the tail after the input stops decays without lingering in the
// subnormal range (the last second of a 20 s tail is zero or normal).
TEST_F(MeshtideTest, EveryModeIsBlockSplitIndependentAndClean) {
    for (int mode = 0; mode < ovsp_meshtide::kModeCount; ++mode) {
        const std::vector<float> in = probe::noise(48000, 0.5f);
        prepare(48000.0f, mode);
        fx->setParameter(7, 0.6f);
        const Stereo whole = render(in, in, 16);
        prepare(48000.0f, mode);
        fx->setParameter(7, 0.6f);
        const Stereo split = render(in, in, 7);
        ASSERT_EQ(whole.left, split.left) << ovsp_Meshtide::modeName(mode);
        ASSERT_EQ(whole.right, split.right) << ovsp_Meshtide::modeName(mode);
        const Stereo tail = silence(20.0);
        const size_t lastSecond = tail.left.size() - 48000;
        EXPECT_TRUE(allFinite(whole.left) && allFinite(whole.right) && allFinite(tail.left) &&
                    allFinite(tail.right))
            << ovsp_Meshtide::modeName(mode);
        EXPECT_TRUE(allClean(tail.left, lastSecond) && allClean(tail.right, lastSecond))
            << ovsp_Meshtide::modeName(mode);
    }
}

// The host may run anywhere from 1 kHz to 768 kHz; lines keep their capacity, and long
// delays at high rates are held inside it.
TEST_F(MeshtideTest, ExtremeSampleRatesStayFinite) {
    for (const float sr : {1000.0f, 8000.0f, 192000.0f, 768000.0f}) {
        for (int mode = 0; mode < ovsp_meshtide::kModeCount; ++mode) {
            prepare(sr, mode);
            fx->setParameter(7, 1.0f);  // chorus depth
            fx->setParameter(9, 40.0f); // longest chorus time
            fx->setParameter(15, 1.0f); // longest diffusor time
            fx->setParameter(13, 1.0f);
            fx->setParameter(4, 1.0f); // flanger offset
            const std::vector<float> in = probe::noise(static_cast<size_t>(sr * 0.2f), 0.5f);
            const Stereo out = render(in, in);
            EXPECT_TRUE(allFinite(out.left) && allFinite(out.right))
                << sr << " Hz, " << ovsp_Meshtide::modeName(mode);
        }
    }
}

} // namespace
