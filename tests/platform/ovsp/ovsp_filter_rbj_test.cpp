/*
 * Holds the RBJ low, high and band pass filters to a double-precision evaluation of the cookbook
 * biquad. It also checks the rules around that biquad: the defaults the constructor prepares,
 * recomputation only when a setting changes, a silent tail that stays out of subnormals, bypass,
 * the mapping from resonance to Q, and the state cleared by a sample-rate change. Several tests
 * read and write the filter's coefficients, intermediates and state fields directly, so they
 * depend on those members staying accessible.
 */
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

enum class Kind { LowPass, HighPass, BandPass };

// Returns the filter behind a base pointer. The nullptr is reached only for a value outside the
// three enumerators.
std::unique_ptr<ovsp_filter_rbj> make(Kind kind) {
    switch (kind) {
    case Kind::LowPass:
        return std::make_unique<ovsp_filter_rbj_low_pass>();
    case Kind::HighPass:
        return std::make_unique<ovsp_filter_rbj_high_pass>();
    case Kind::BandPass:
        return std::make_unique<ovsp_filter_rbj_band_pass>();
    }
    return nullptr;
}

// The cookbook biquad in double precision, with alpha = sin(w0) sinh(1 / (2q)).
double cookbookGain(Kind kind, double f0, double q, double sampleRate, double f) {
    const double w0 = 2.0 * std::numbers::pi * f0 / sampleRate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) * std::sinh(1.0 / (2.0 * q));
    double b0 = 0, b1 = 0, b2 = 0;
    switch (kind) {
    case Kind::LowPass:
        b0 = b2 = (1 - c) / 2, b1 = 1 - c;
        break;
    case Kind::HighPass:
        b0 = b2 = (1 + c) / 2, b1 = -(1 + c);
        break;
    case Kind::BandPass:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;
    }
    const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / sampleRate);
    const std::complex<double> num = b0 + b1 * z1 + b2 * z1 * z1;
    // The coefficients are left unnormalised because a0 cancels in num / den. For example, at f =
    // 0 we have z1 = 1, so the low pass numerator is 2(1 - c) and the denominator is 2 - 2c, a
    // gain of exactly 1.
    const std::complex<double> den = (1 + alpha) - 2 * c * z1 + (1 - alpha) * z1 * z1;
    return std::abs(num / den);
}

struct ResponseCase {
    Kind kind;
    float f0, q, sampleRate;
    double probeHz;
};

class RbjResponse : public testing::TestWithParam<ResponseCase> {};

TEST_P(RbjResponse, MatchesCookbookFormula) {
    const ResponseCase& c = GetParam();
    auto filter = make(c.kind);
    filter->setSampleRate(c.sampleRate);
    filter->setFrequency(c.f0);
    filter->setQ(c.q);
    const double measured =
        probe::sineGain([&](float x) { return filter->process(x); }, c.probeHz, c.sampleRate);
    const double expected = cookbookGain(c.kind, c.f0, c.q, c.sampleRate, c.probeHz);
    // The tolerance is 0.1% relative plus 1e-5 absolute, so stopband probes with tiny expected
    // gains, such as the low pass probed at 30 kHz, still have a usable margin.
    EXPECT_NEAR(measured, expected, 1e-3 * expected + 1e-5);
}

// Each filter is probed below, at and above its set frequency.
INSTANTIATE_TEST_SUITE_P(ChosenFrequencies, RbjResponse,
                         testing::Values(ResponseCase{Kind::LowPass, 1000, 0.707f, 44100, 100},
                                         ResponseCase{Kind::LowPass, 1000, 0.707f, 44100, 1000},
                                         ResponseCase{Kind::LowPass, 1000, 0.707f, 44100, 5000},
                                         ResponseCase{Kind::LowPass, 12000, 0.54f, 96000, 30000},
                                         ResponseCase{Kind::HighPass, 2000, 2.0f, 48000, 500},
                                         ResponseCase{Kind::HighPass, 2000, 2.0f, 48000, 2000},
                                         ResponseCase{Kind::HighPass, 2000, 2.0f, 48000, 12000},
                                         ResponseCase{Kind::BandPass, 500, 4.0f, 48000, 250},
                                         ResponseCase{Kind::BandPass, 500, 4.0f, 48000, 500},
                                         ResponseCase{Kind::BandPass, 500, 4.0f, 48000, 2000}));

// With alpha from sinh(1 / (2q)) the gain at the set frequency is 1 / (2 sinh(1 / (2q))):
// about 0.651 (-3.7 dB) at q 0.707, not the -3 dB of the textbook filter.
TEST(RbjFilter, LowAndHighPassGainAtCutoffFollowsSinhAlpha) {
    for (Kind kind : {Kind::LowPass, Kind::HighPass}) {
        // Only the rate is set, so frequency and Q are the constructor's 1000 Hz and 0.707, which
        // the expected value assumes.
        auto filter = make(kind);
        filter->setSampleRate(48000);
        const double gain =
            probe::sineGain([&](float x) { return filter->process(x); }, 1000, 48000);
        EXPECT_NEAR(gain, 1.0 / (2.0 * std::sinh(1.0 / (2.0 * 0.707))), 1e-3);
        EXPECT_LT(probe::toDb(gain), -3.5);
    }
}

// A default-constructed filter must hold the same coefficients as one explicitly prepared at
// 44100, so the constructor leaves a ready 1 kHz, Q 0.707 filter.
TEST(RbjFilter, ConstructorPreparesOneKilohertzAt44100) {
    ovsp_filter_rbj_low_pass constructed;
    ovsp_filter_rbj_low_pass prepared;
    prepared.setSampleRate(44100);
    prepared.calculateCoefficients();
    EXPECT_EQ(constructed.getFrequency(), 1000.0f);
    EXPECT_EQ(constructed.getQ(), 0.707f);
    EXPECT_EQ(constructed.b0, prepared.b0);
    EXPECT_EQ(constructed.a1, prepared.a1);
    EXPECT_EQ(constructed.a2, prepared.a2);
}

// An unchanged setting must not recompute: the stale intermediates prove it.
TEST(RbjFilter, RepeatedSettingDoesNotRecalculate) {
    ovsp_filter_rbj_low_pass filter;
    filter.setFrequency(2000);
    // Sentinels are written straight into the intermediates; any recomputation triggered by the
    // repeated frequency or the unchanged Q would overwrite them.
    filter.alpha = 123.0f;
    filter.w0 = 7.0f;
    filter.setFrequency(2000);
    filter.setQ(0.707f);
    EXPECT_EQ(filter.alpha, 123.0f);
    EXPECT_EQ(filter.w0, 7.0f);

    // A new Q does recompute, and w0 then comes from 2000 Hz at the default 44100 rate, about
    // 0.285.
    filter.setQ(1.5f);
    EXPECT_NE(filter.alpha, 123.0f);
    EXPECT_FLOAT_EQ(filter.w0, static_cast<float>(2.0 * std::numbers::pi * 2000.0 / 44100.0));
}

// Silence after an impulse leaves only the alternating 1e-12 offset times the feedback gain.
TEST(RbjFilter, SilentTailStaysOutOfSubnormals) {
    for (Kind kind : {Kind::LowPass, Kind::HighPass, Kind::BandPass}) {
        auto filter = make(kind);
        filter->setSampleRate(48000);
        filter->setFrequency(200);
        filter->process(1.0f);
        float y = 0.0f;
        // The loop runs for ten seconds at 48 kHz. ASSERT stops at the first subnormal output or
        // y1 instead of reporting every later sample.
        for (int n = 0; n < 10 * 48000; ++n) {
            y = filter->process(0.0f);
            ASSERT_FALSE(probe::isSubnormal(y)) << static_cast<int>(kind) << " sample " << n;
            ASSERT_FALSE(probe::isSubnormal(filter->y1));
        }
        EXPECT_LT(std::fabs(y), 1e-10f);
        // The tail must also not be exactly zero, which shows the output keeps a nonzero floor
        // rather than settling to zero.
        EXPECT_GT(std::fabs(y), 0.0f);
    }
}

TEST(RbjFilter, BypassPassesInputAndReleaseRestoresResponse) {
    ovsp_filter_rbj_low_pass filter;
    filter.setSampleRate(48000);
    filter.setFrequency(300);
    const auto input = probe::noise(64);
    for (float x : input)
        filter.process(x);
    // While bypassed, the output equals the input exactly, even with state left over from the
    // noise above.
    filter.setBypass(true);
    for (float x : input)
        EXPECT_EQ(filter.process(x), x);

    // Releasing bypass clears the stored input and output, after which the 300 Hz gain matches the
    // cookbook value again.
    filter.setBypass(false);
    EXPECT_EQ(filter.x1, 0.0f);
    EXPECT_EQ(filter.y1, 0.0f);
    const double gain = probe::sineGain([&](float x) { return filter.process(x); }, 300, 48000);
    EXPECT_NEAR(gain, cookbookGain(Kind::LowPass, 300, 0.707, 48000, 300), 1e-3);
}

// Resonance maps to Q 1..11 for low and high pass and 1..8 for band pass; the gain-compensated
// band pass then peaks at 1.24 + 1.4 r.
TEST(RbjFilter, ResonanceMapsToQAndCompensatesBandPassGain) {
    // For example, r = 0.5 gives Q 6 for the high pass, Q 4.5 for the band pass, and a band pass
    // peak of 1.94.
    for (float r : {0.0f, 0.5f, 1.0f}) {
        ovsp_filter_rbj_high_pass high;
        high.setResonance(r);
        EXPECT_FLOAT_EQ(high.getQ(), 10.0f * r + 1.0f);

        ovsp_filter_rbj_band_pass_gain_comp band;
        band.setSampleRate(48000);
        band.setFrequency(1000);
        band.setResonance(r);
        EXPECT_FLOAT_EQ(band.getQ(), 7.0f * r + 1.0f);
        const double peak = probe::sineGain([&](float x) { return band.process(x); }, 1000, 48000);
        EXPECT_NEAR(peak, 1.24 + 1.4 * r, 2e-3) << "resonance " << r;
    }
}

TEST(RbjFilter, SampleRateChangeClearsStateAndRecalculates) {
    ovsp_filter_rbj_band_pass filter;
    filter.setFrequency(3000);
    for (float x : probe::noise(100))
        filter.process(x);
    // The new rate clears all four state values and recomputes, keeping 3000 Hz and the default Q
    // of 0.707. The 6000 Hz probe confirms that the coefficients now belong to 96 kHz.
    filter.setSampleRate(96000);
    EXPECT_EQ(filter.x1, 0.0f);
    EXPECT_EQ(filter.x2, 0.0f);
    EXPECT_EQ(filter.y1, 0.0f);
    EXPECT_EQ(filter.y2, 0.0f);
    const double gain = probe::sineGain([&](float x) { return filter.process(x); }, 6000, 96000);
    EXPECT_NEAR(gain, cookbookGain(Kind::BandPass, 3000, 0.707, 96000, 6000), 1e-3);
}

} // namespace
