// Eight-lane vectors stay inside always-inlined code built for AVX2: none crosses a call between
// code built for different targets, so the note that their calling convention depends on AVX
// does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "platform/ovsp/ovsp_morla_filters.h"
#include "record_words.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace {

using cplx = std::complex<double>;
// Checks the multi-type filter in ovsp_morla_filters, almost always at the 48 kHz rate held here.
// The response cases feed a sine through probe::sineGain and compare the gain with the analog
// prototype's magnitude at the warped frequency. Other tests pin the fast tanh and the lane-wise
// clamp, the ranges of the settings, and type switches. They also check the stereo-pair shortcuts
// bit for bit through bitsOf, and the decay of every state to exact zero. Each test builds its own
// filters, setting the rate first, then the type, then frequency, resonance and drive.
constexpr double kFilterRate = 48000.0;

// Zero-delay-feedback filters are exact bilinear transforms of their analog prototypes, so at
// small levels (tanh linear) the digital gain at f equals the prototype's at s = j W, with
// W = tan(pi f / rate) / tan(pi fc / rate).
struct PrototypeCase {
    // The index passed to setType; each case pairs it with the prototype its output must follow,
    // such as 3 with ladderLow.
    int type;
    float resonance;
    double cutoff, probeHz;
    // Analog transfer function of the normalized variable s and the resonance.
    cplx (*prototype)(cplx s, double r);
};

cplx svfLow(cplx s, double r) {
    // Damping 2 - 1.98 r: at s = j (probe at cutoff) the gain is 1 / damping, so 0.5 at r = 0 and
    // about 4.59 at r = 0.9.
    return 1.0 / (s * s + (2 - 1.98 * r) * s + 1.0);
}
cplx svfHigh(cplx s, double r) {
    // High-pass and band-pass share the low-pass denominator, scaled by s squared or s.
    return s * s * svfLow(s, r);
}
cplx svfBand(cplx s, double r) {
    return s * svfLow(s, r);
}
cplx ladderDen(cplx s, double k) {
    // Four equal one-pole stages with feedback k: at s = j, (1 + j)^4 = -4, so the denominator is
    // k - 4 and vanishes at k = 4.
    return std::pow(1.0 + s, 4) + k;
}
cplx ladderLow(cplx s, double r) {
    // k = 4 r, so r = 0.5 gives a denominator of -2 at the cutoff and a gain of 0.5; r = 0 gives
    // 0.25.
    return 1.0 / ladderDen(s, 4 * r);
}
cplx ladderBand(cplx s, double r) {
    // At the cutoff with r = 0.3 (k = 1.2) the gain is 4 / 2.8, about 1.43.
    return 4.0 * s * s / ladderDen(s, 4 * r);
}
cplx ladderHigh(cplx s, double r) {
    return std::pow(s, 4) / ladderDen(s, 4 * r);
}
cplx diodeLow(cplx s, double r) {
    // k = 17 r with a gain lift of 1 + r / 2: r = 0.2 gives 1.1 / 0.6, about 1.83, and k reaches 4
    // at r = 4 / 17.
    return (1 + r / 2) / ladderDen(s, 17 * r);
}
// Sallen-Key and Korg-35 feed back through a one-sample delay, so only resonance 0 is exact.
cplx twoPoleLow(cplx s, double) {
    // The resonance argument is ignored, since only resonance 0 is compared for these types.
    return 1.0 / ((1.0 + s) * (1.0 + s));
}
cplx twoPoleHigh(cplx s, double) {
    return s * s / ((1.0 + s) * (1.0 + s));
}
cplx threePoleLow(cplx s, double) {
    // Three equal poles: the gain at the cutoff is 1 / 2^1.5, about 0.354.
    return 1.0 / std::pow(1.0 + s, 3);
}

// Fixture whose parameter is one PrototypeCase per instantiated test.
class MorlaResponse : public testing::TestWithParam<PrototypeCase> {};

TEST_P(MorlaResponse, MatchesAnalogPrototype) {
    const PrototypeCase& c = GetParam();
    ovsp_morla_filters filter;
    filter.setSampleRate(static_cast<float>(kFilterRate));
    filter.setType(c.type);
    filter.setFrequency(static_cast<float>(c.cutoff));
    filter.setQ(c.resonance);
    const double measured =
        probe::sineGain([&](float x) { return filter.process(x); }, c.probeHz, kFilterRate, 1e-3);
    // For a 3000 Hz probe at a 1000 Hz cutoff: tan(0.19635) / tan(0.06545), about 0.19891 /
    // 0.06554, which is about 3.035, not 3.
    const double w = std::tan(std::numbers::pi * c.probeHz / kFilterRate) /
                     std::tan(std::numbers::pi * c.cutoff / kFilterRate);
    // With the svfLow case at r = 0.5 and w = 3.035, the denominator is -8.21 + 3.07 j, so the
    // expected gain is about 0.114.
    const double expected = std::abs(c.prototype(cplx(0.0, w), c.resonance));
    // A 0.5 % relative tolerance, with a floor of 1e-5 so small stopband gains are not held to an
    // impossibly tight bound.
    EXPECT_NEAR(measured, expected, 5e-3 * expected + 1e-5)
        << "type " << c.type << " at " << c.probeHz << " Hz";
}

// Each type is probed at its cutoff and at least once away from it; nonzero resonance appears only
// for types 0 to 6, whose prototypes are exact at any resonance.
INSTANTIATE_TEST_SUITE_P(AllTypes, MorlaResponse,
                         testing::Values(PrototypeCase{0, 0.0f, 1000, 1000, svfLow},
                                         PrototypeCase{0, 0.9f, 1000, 1000, svfLow},
                                         PrototypeCase{0, 0.5f, 1000, 3000, svfLow},
                                         PrototypeCase{1, 0.5f, 2000, 500, svfHigh},
                                         PrototypeCase{1, 0.5f, 2000, 2000, svfHigh},
                                         PrototypeCase{2, 0.7f, 800, 800, svfBand},
                                         PrototypeCase{2, 0.7f, 800, 2000, svfBand},
                                         PrototypeCase{3, 0.0f, 1000, 1000, ladderLow},
                                         PrototypeCase{3, 0.5f, 1000, 1000, ladderLow},
                                         PrototypeCase{3, 0.5f, 1000, 4000, ladderLow},
                                         PrototypeCase{4, 0.3f, 1000, 1000, ladderBand},
                                         PrototypeCase{4, 0.3f, 1000, 300, ladderBand},
                                         PrototypeCase{5, 0.3f, 1000, 1000, ladderHigh},
                                         PrototypeCase{5, 0.3f, 1000, 5000, ladderHigh},
                                         PrototypeCase{6, 0.0f, 1000, 1000, diodeLow},
                                         PrototypeCase{6, 0.2f, 1000, 1000, diodeLow},
                                         PrototypeCase{7, 0.0f, 1000, 1000, twoPoleLow},
                                         PrototypeCase{7, 0.0f, 1000, 5000, twoPoleLow},
                                         PrototypeCase{8, 0.0f, 1000, 300, twoPoleHigh},
                                         PrototypeCase{9, 0.0f, 1000, 1000, threePoleLow},
                                         PrototypeCase{9, 0.0f, 1000, 4000, threePoleLow},
                                         PrototypeCase{10, 0.0f, 1000, 300, twoPoleHigh}));

// The saturators use a rational tanh; its error bound is what the filters' accuracy rests on.
TEST(MorlaFilters, FastTanhStaysWithinItsErrorBound) {
    double worst = 0.0;
    // 480001 points 5e-5 apart cover both saturated ends.
    for (int i = -240000; i <= 240000; ++i) {
        const float x = static_cast<float>(i) * 5e-5f; // -12 .. 12
        const float y = ovsp_fast_tanh(x);
        worst = std::max(worst, std::fabs(y - std::tanh(static_cast<double>(x))));
        // The curve must be exactly odd and never exceed 1 in magnitude, checked at every point.
        ASSERT_EQ(ovsp_fast_tanh(-x), -y) << x;
        ASSERT_LE(std::fabs(y), 1.0f) << x;
    }
    // The bound is measured against double-precision tanh.
    EXPECT_LT(worst, 4.5e-7);
    for (float tiny : {1e-30f, 1e-12f, 3e-6f}) // the slope at 0 is exactly 1
        EXPECT_EQ(ovsp_fast_tanh(tiny), tiny);
    // A huge input must give exactly the value at 9.
    EXPECT_EQ(ovsp_fast_tanh(1e30f), ovsp_fast_tanh(9.0f));
}

// Lanes side by side clamp through the processor's own maximum and minimum: each lane must keep
// the bits of the scalar choice, NaNs, infinities, signed zeros and the limits included.
using FourLanes = float __attribute__((vector_size(16)));
using EightLanes = float __attribute__((vector_size(32)));

template <class Lanes>
[[gnu::always_inline]] inline void clampLanes(const float* in, float* out, float lo,
                                              float hi) noexcept {
    // memcpy moves the floats into and out of the vector type without needing the arrays to carry
    // the vector's alignment.
    Lanes x;
    std::memcpy(&x, in, sizeof x);
    const Lanes y = ovsp_clamp(x, lo, hi);
    std::memcpy(out, &y, sizeof y);
}

void clampFour(const float* in, float* out, float lo, float hi) noexcept {
    clampLanes<FourLanes>(in, out, lo, hi);
}

// Built for AVX2, with clampLanes inlined into it; it is called only after the test has checked
// the CPU for AVX2.
[[gnu::target("avx2")]] void clampEight(const float* in, float* out, float lo, float hi) noexcept {
    clampLanes<EightLanes>(in, out, lo, hi);
}

TEST(MorlaFilters, VectorClampKeepsTheScalarBitsInEveryLane) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // 19 values: NaNs of both signs, infinities, signed zeros, subnormals, the limits ±1 and ±9,
    // and their neighbours.
    const std::vector<float> edges = {nan,
                                      -nan,
                                      inf,
                                      -inf,
                                      0.0f,
                                      -0.0f,
                                      1e-40f,
                                      -1e-40f,
                                      0.5f,
                                      -0.5f,
                                      1.0f,
                                      -1.0f,
                                      9.0f,
                                      -9.0f,
                                      std::nextafter(9.0f, inf),
                                      std::nextafter(-9.0f, -inf),
                                      std::nextafter(1.0f, inf),
                                      3e38f,
                                      -3e38f};
    struct Width {
        int lanes;
        // Width-specific entry point, either clampFour or clampEight.
        void (*clamp)(const float*, float*, float, float) noexcept;
    };
    std::vector<Width> widths = {{4, clampFour}};
    // The eight-lane path runs only where the CPU reports AVX2.
    if (__builtin_cpu_supports("avx2")) widths.push_back({8, clampEight});
    for (const Width& width : widths)
        for (const auto& [lo, hi] : {std::pair{-9.0f, 9.0f}, std::pair{-1.0f, 1.0f}})
            for (std::size_t first = 0; first < edges.size(); ++first) {
                // Sized for the widest path; the four-lane path uses the first four.
                float in[8], out[8];
                for (int l = 0; l < width.lanes; ++l)
                    in[l] = edges[(first + static_cast<std::size_t>(l)) % edges.size()];
                width.clamp(in, out, lo, hi);
                for (int l = 0; l < width.lanes; ++l)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[l]),
                              std::bit_cast<std::uint32_t>(ovsp_clamp(in[l], lo, hi)))
                        << width.lanes << " lanes, " << in[l] << " within " << lo << ".." << hi;
            }
}

TEST(MorlaFilters, KorgResonanceRaisesTheCutoffPeak) {
    // Types 9 and 10 are the Korg-35 pair in the response cases.
    for (int type : {9, 10}) {
        double gains[2];
        for (int i = 0; i < 2; ++i) {
            ovsp_morla_filters filter;
            filter.setSampleRate(static_cast<float>(kFilterRate));
            filter.setType(type);
            // Frequency stays at its default; only the resonance differs between the two runs.
            filter.setQ(i == 0 ? 0.0f : 0.8f);
            gains[i] = probe::sineGain([&](float x) { return filter.process(x); }, 1000,
                                       kFilterRate, 1e-3);
        }
        // Resonance 0.8 must more than double the 1000 Hz gain.
        EXPECT_GT(gains[1], 2.0 * gains[0]) << "type " << type;
    }
}

TEST(MorlaFilters, FrequencyIsLimitedToTwentyHertzAndBelowNyquist) {
    struct Case {
        float rate, requested, expected;
    };
    // The ceiling is 0.45 of the rate (21600 of 48000, 450 of 1000) and the floor is 20 Hz; at a
    // rate of 40 the ceiling of 18 wins over the floor.
    for (const Case& c : {Case{48000, 30000, 21600}, Case{48000, 5, 20}, Case{48000, 440, 440},
                          Case{1000, 5000, 450}, Case{40, 1000, 18}}) {
        ovsp_morla_filters filter;
        filter.setSampleRate(c.rate);
        filter.setFrequency(c.requested);
        EXPECT_FLOAT_EQ(filter.getFrequency(), c.expected) << c.rate << " / " << c.requested;
        // The state-variable coefficient tan(pi fc / rate): 440 Hz at 48000 gives about 0.02880.
        const float g = std::tan(std::numbers::pi_v<float> * c.expected / c.rate);
        EXPECT_NEAR(filter.svf.g, g, 1e-5f * g);
    }
}

TEST(MorlaFilters, SettingsAreClampedAndMapped) {
    ovsp_morla_filters filter;
    EXPECT_EQ(filter.type, 0);
    EXPECT_EQ(filter.getQ(), 0.0f);
    // Resonance is clamped to 0 .. 1; setResonance sets the same value as setQ.
    filter.setQ(1.7f);
    EXPECT_EQ(filter.getQ(), 1.0f);
    filter.setResonance(-0.5f);
    EXPECT_EQ(filter.getQ(), 0.0f);
    filter.setDrive(0.4f);
    // Both points fit drive = 1 + 5 × amount: 0.4 gives 3 and 1 gives 6, and an amount of 2 is
    // first clamped to 1.
    EXPECT_FLOAT_EQ(filter.drive, 3.0f);
    filter.setDrive(2.0f);
    EXPECT_EQ(filter.driveAmount, 1.0f);
    EXPECT_FLOAT_EQ(filter.drive, 6.0f);
}

// The same type or one outside 0..10 keeps everything: type, coefficients and states.
TEST(MorlaFilters, InvalidOrRepeatedTypeChangesNothing) {
    ovsp_morla_filters filter;
    filter.setType(3);
    // Fifty noise samples leave a nonzero ladder state to compare against.
    for (float x : probe::noise(50))
        filter.process(x);
    const float state = filter.ladder.s[0];
    filter.ladder.k = 99.0f; // stale marker: a recalculation would overwrite it
    // The same type, one past the last index, a far value and a negative one.
    for (int type : {3, 11, 42, -1}) {
        filter.setType(type);
        EXPECT_EQ(filter.type, 3);
        EXPECT_EQ(filter.ladder.k, 99.0f);
        EXPECT_EQ(filter.ladder.s[0], state);
    }
    filter.setType(4);
    EXPECT_EQ(filter.type, 4);
    // A real switch recomputes k, which is 0 here because the default resonance is 0.
    EXPECT_EQ(filter.ladder.k, 0.0f);
    EXPECT_EQ(filter.ladder.s[0], state) << "a type switch keeps the states";
}

TEST(MorlaFilters, DcSettlesToZeroInHighPassAndToUnityInLowPassTypes) {
    struct Case {
        int type;
        float dcGain;
    };
    // The band-pass types 2 and 4 are left out.
    for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{3, 1}, Case{5, 0}, Case{6, 1}, Case{7, 1},
                          Case{8, 0}, Case{9, 1}, Case{10, 0}}) {
        ovsp_morla_filters filter;
        filter.setSampleRate(static_cast<float>(kFilterRate));
        filter.setType(c.type);
        filter.setFrequency(500);
        float y = 0.0f;
        // One second of constant input at a 500 Hz cutoff, long enough to settle within 1e-6 of
        // 0.01 times the gain.
        for (int n = 0; n < 48000; ++n)
            y = filter.process(0.01f);
        EXPECT_NEAR(y, 0.01f * c.dcGain, 1e-6f) << "type " << c.type;
    }
}

// Loud noise at full resonance and drive stays finite and bounded by the saturators.
TEST(MorlaFilters, FullResonanceAndDriveStayBounded) {
    // 48000 noise samples, the second argument raising the level above the default.
    const auto input = probe::noise(48000, 4.0f);
    for (int type = 0; type < ovsp_morla_filters::kTypeCount; ++type) {
        ovsp_morla_filters filter;
        filter.setSampleRate(static_cast<float>(kFilterRate));
        filter.setType(type);
        filter.setFrequency(3000);
        filter.setQ(1.0f);
        filter.setDrive(1.0f);
        float peak = 0.0f;
        for (float x : input) {
            const float y = filter.process(x);
            // Stops at the first non-finite sample so the failing type is reported at once.
            ASSERT_TRUE(std::isfinite(y)) << "type " << type;
            peak = std::max(peak, std::fabs(y));
        }
        // The loose peak bound of 100 allows for resonant gain ahead of the saturators.
        EXPECT_LT(peak, 100.0f) << "type " << type;
    }
}

std::vector<float> states(const ovsp_morla_filters& f) {
    // Every state variable of every sub-filter, whatever type is active.
    std::vector<float> all = {
        f.svf.ic1,   f.svf.ic2,   f.sallenKey.s1, f.sallenKey.s2,        f.sallenKey.feedback,
        f.korg35.s1, f.korg35.s2, f.korg35.s3,    f.korg35.feedbackState};
    all.insert(all.end(), std::begin(f.ladder.s), std::end(f.ladder.s));
    all.insert(all.end(), std::begin(f.diode.s), std::end(f.diode.s));
    return all;
}

// Every setting, coefficient and state of a filter, as bits.
std::vector<std::uint32_t> bitsOf(const ovsp_morla_filters& f) {
    std::vector<std::uint32_t> out;
    const auto add = [&out](const auto& value) { appendWords(out, value); };
    // Settings and derived values in a fixed order, so two filters compare word by word.
    for (float value : {f.sampleRate, f.invSampleRate, f.samplesPerMs, f.frequency, f.q,
                        f.driveAmount, f.drive, f.inverseDrive})
        add(value);
    add(f.type);
    appendFilterRecords(out, f);
    return out;
}

// The shortcuts for a stereo pair's settings give the bits of the plain setters: frequency and
// resonance at once, and a right filter that takes the left one's new settings and coefficients
// (keeping its own states) rather than working them out, whatever changes or stays.
TEST(MorlaFilters, SettingsShortcutsGiveTheBitsOfTheSetters) {
    struct Case {
        float rate;
        int type;
        float hz, resonance, drive;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The second case repeats the starting settings, the fourth asks for values beyond every
    // limit, and the last two pass NaN, so the shortcut must match whatever the setters do with
    // NaN.
    for (const Case& c : {Case{48000, 3, 2500, 0.7f, 0.5f}, Case{48000, 3, 440, 0.7f, 0.5f},
                          Case{48000, 0, 440, 0.2f, 0.5f}, Case{96000, 9, 1e6f, -1.0f, 2.0f},
                          Case{44100, 6, nan, 0.3f, 0.1f}, Case{44100, 7, 800, nan, nan}}) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, type " << c.type << ", " << c.hz
                                        << " Hz, resonance " << c.resonance);
        ovsp_morla_filters left;
        left.setSampleRate(c.rate);
        left.setType(c.type);
        left.setFrequency(440);
        left.setQ(0.7f);
        left.setDrive(0.5f);
        // A copy, so right starts with left's settings and then gets states of its own from the
        // noise.
        ovsp_morla_filters right = left;
        for (float x : probe::noise(64))
            right.process(x); // states of its own
        // States are not part of the settings, so the pair still counts as the same.
        ASSERT_TRUE(right.sameSettings(left));

        // Starts from right, so its states match the ones takeSettings must keep.
        ovsp_morla_filters setters = right;
        setters.setFrequency(c.hz);
        setters.setQ(c.resonance);
        setters.setDrive(c.drive);
        left.setFrequencyAndQ(c.hz, c.resonance);
        left.setDrive(c.drive);
        right.takeSettings(left);
        EXPECT_EQ(bitsOf(right), bitsOf(setters));

        ovsp_morla_filters together = setters;
        together.setFrequencyAndQ(300, 0.1f);
        setters.setFrequency(300);
        setters.setQ(0.1f);
        EXPECT_EQ(bitsOf(together), bitsOf(setters));
        // Left still holds the case's settings while together moved to 300 Hz.
        EXPECT_FALSE(together.sameSettings(left));
    }
}

// A type switch after the frequency and resonance moved under another type plays, bit for bit,
// as a filter of the new type set to them from the start, from every type to every other.
TEST(MorlaFilters, ATypeSwitchPlaysAsTheNewTypeSetUpFromTheStart) {
    const auto play = [](ovsp_morla_filters& f) {
        std::vector<std::uint32_t> out;
        // The comparison relies on probe::noise(64) giving the same samples on each call.
        for (float x : probe::noise(64))
            out.push_back(std::bit_cast<std::uint32_t>(f.process(x)));
        return out;
    };
    for (int from = 0; from < ovsp_morla_filters::kTypeCount; ++from) {
        for (int to = 0; to < ovsp_morla_filters::kTypeCount; ++to) {
            // Only switches between different types are checked.
            if (from == to) continue;
            SCOPED_TRACE(testing::Message() << "type " << from << " to " << to);
            ovsp_morla_filters switched;
            switched.setSampleRate(static_cast<float>(kFilterRate));
            switched.setType(from);
            // Moves frequency and resonance while the old type is active, so the new type's
            // coefficients can only come from the switch.
            switched.setFrequencyAndQ(1200, 0.4f);
            switched.setType(to);
            ovsp_morla_filters direct;
            direct.setSampleRate(static_cast<float>(kFilterRate));
            direct.setType(to);
            direct.setFrequencyAndQ(1200, 0.4f);
            EXPECT_EQ(play(switched), play(direct));
        }
    }
}

// Below self-oscillation (the diode ladder oscillates from resonance 4 / 17) an impulse dies out
// to exact zero, and no state ever holds a subnormal value on the way.
TEST(MorlaFilters, DecayingTailsFlushToZero) {
    for (int type = 0; type < ovsp_morla_filters::kTypeCount; ++type) {
        // Both resonances are below 4 / 17, about 0.235, where the diode ladder starts to
        // oscillate.
        for (float resonance : {0.0f, 0.2f}) {
            ovsp_morla_filters filter;
            filter.setSampleRate(static_cast<float>(kFilterRate));
            filter.setType(type);
            filter.setFrequency(200);
            filter.setQ(resonance);
            // A unit impulse, followed by ten seconds of silence.
            filter.process(1.0f);
            float y = 1.0f;
            for (int n = 0; n < 10 * 48000; ++n) {
                y = filter.process(0.0f);
                // Every state is checked after every sample, not only at the end.
                for (float s : states(filter))
                    ASSERT_FALSE(probe::isSubnormal(s)) << "type " << type << " sample " << n;
            }
            // The output must be exactly zero, not merely small.
            EXPECT_EQ(y, 0.0f) << "type " << type << " resonance " << resonance;
        }
    }
}

} // namespace
