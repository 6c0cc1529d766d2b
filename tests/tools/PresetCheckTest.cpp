// The preset check's measuring pieces: the loudness meter against sines of known level and its
// gates, the spectral print, and the verdict on a preset's report.

#include "tools/presetcheck/Loudness.h"
#include "tools/presetcheck/PresetVerdict.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double kRate = 48000.0;

// Interleaved stereo: a sine of `amplitude` at `hz` in both channels for `seconds`.
std::vector<float> sine(double hz, double amplitude, double seconds, double rate = kRate) {
    std::vector<float> out;
    const auto frames = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < frames; ++i) {
        const auto s =
            static_cast<float>(amplitude * std::sin(2.0 * std::numbers::pi * hz * i / rate));
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

std::vector<float> joined(std::vector<float> a, const std::vector<float>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(Loudness, A997HzSineInBothChannelsReadsItsPeakLevelInLufs) {
    // The reference: a 0 dBFS 997 Hz sine in each of two channels is 0 LUFS (within 0.1 LU).
    struct Case {
        double amplitudeDb, rate;
    };
    for (const Case c :
         {Case{0.0, 48000.0}, Case{-20.0, 48000.0}, Case{-23.0, 44100.0}, Case{-12.0, 96000.0}}) {
        const double amplitude = std::pow(10.0, c.amplitudeDb / 20.0);
        EXPECT_NEAR(zvcheck::integratedLoudness(sine(997.0, amplitude, 3.0, c.rate), c.rate),
                    c.amplitudeDb, 0.1)
            << c.amplitudeDb << " dB at " << c.rate << " Hz";
    }
}

TEST(Loudness, KWeightingLowersBassAndLiftsTreble) {
    const double at1k = zvcheck::integratedLoudness(sine(1000.0, 0.1, 2.0), kRate);
    EXPECT_LT(zvcheck::integratedLoudness(sine(30.0, 0.1, 2.0), kRate), at1k - 3.0);
    // The head shelf: about +4 dB at 8 kHz, of which 0.7 dB already act at 1 kHz.
    EXPECT_NEAR(zvcheck::integratedLoudness(sine(8000.0, 0.1, 2.0), kRate), at1k + 3.3, 0.3);
}

TEST(Loudness, GatesLeaveOutSilenceAndPassagesFarBelowTheRest) {
    const auto tone = sine(997.0, 0.1, 2.0); // -20 LUFS
    const std::vector<float> silence(2 * size_t(kRate * 4.0), 0.0f);
    // Only the blocks that straddle the end of the tone count beside it.
    const double withSilence = zvcheck::integratedLoudness(joined(tone, silence), kRate);
    EXPECT_NEAR(withSilence, -20.0, 0.5);
    // 30 dB below: under the relative gate, so it counts no more than silence; 6 dB below
    // passes the gate and pulls the result down.
    EXPECT_NEAR(zvcheck::integratedLoudness(joined(tone, sine(997.0, 0.00316, 4.0)), kRate),
                withSilence, 0.05);
    EXPECT_LT(zvcheck::integratedLoudness(joined(tone, sine(997.0, 0.05, 4.0)), kRate), -23.0);
    EXPECT_EQ(zvcheck::integratedLoudness(silence, kRate), -INFINITY);
    EXPECT_EQ(zvcheck::integratedLoudness(sine(997.0, 0.5, 0.3), kRate), -INFINITY);
}

TEST(SpectralPrint, PutsASineInItsThirdOctaveBandAtItsLevel) {
    const auto bands = zvcheck::bandLevels(sine(1000.0, 0.5, 1.0), kRate, 0, size_t(kRate));
    ASSERT_EQ(bands.size(), 28u);
    EXPECT_NEAR(bands[15], -3.0, 0.5); // 1 kHz: both channels of 0.5 sum to a full-scale sine
    EXPECT_LT(bands[10], bands[15] - 40.0);
    EXPECT_LT(bands[20], bands[15] - 40.0);
    const auto octaveUp = zvcheck::bandLevels(sine(2000.0, 0.5, 1.0), kRate, 0, size_t(kRate));
    EXPECT_GT(zvcheck::printDistance(bands, octaveUp), 10.0);
    EXPECT_DOUBLE_EQ(zvcheck::printDistance(bands, bands), 0.0);
}

TEST(PresetVerdict, NamesEveryCheckAReportFails) {
    zvcheck::ProbeReport good;
    good.loaded = true;
    good.loudness = -14.0;
    good.registerDb = {-20.0, -25.0, -30.0};
    good.pressureDistance = good.bendDistance = 3.0;
    const zvcheck::Limits limits;
    EXPECT_TRUE(zvcheck::failedChecks(good, "Keys", 5.0, true, limits).empty());

    struct Case {
        const char* what;
        void (*spoil)(zvcheck::ProbeReport&);
        const char* category;
        double nearest;
        const char* failure;
    };
    const Case cases[] = {
        {"unloadable", [](auto& r) { r.loaded = false; }, "Keys", 5.0, "does not load"},
        {"NaN", [](auto& r) { r.nonFinite = 3; }, "Keys", 5.0, "non-finite"},
        {"too quiet", [](auto& r) { r.loudness = -20.0; }, "Keys", 5.0, "loudness"},
        {"too loud", [](auto& r) { r.loudness = -8.0; }, "Keys", 5.0, "loudness"},
        {"silent", [](auto& r) { r.loudness = -INFINITY; }, "FX", 5.0, "loudness"},
        {"on the limiter", [](auto& r) { r.nearCeilingPercent = 1.5; }, "Keys", 5.0, "limiter"},
        {"silent high", [](auto& r) { r.registerDb[2] = -80.0; }, "Keys", 5.0, "high register"},
        {"copy", [](auto&) {}, "Keys", 1.0, "near-copy"},
        {"deaf to pressure", [](auto& r) { r.pressureDistance = 0.2; }, "MPE", 5.0, "pressure"},
        {"deaf to bend", [](auto& r) { r.bendDistance = NAN; }, "MPE", 5.0, "bend"},
    };
    for (const Case& c : cases) {
        zvcheck::ProbeReport r = good;
        c.spoil(r);
        const auto failed = zvcheck::failedChecks(r, c.category, c.nearest, true, limits);
        ASSERT_EQ(failed.size(), 1u) << c.what;
        EXPECT_NE(failed[0].find(c.failure), std::string::npos) << c.what << ": " << failed[0];
    }
    zvcheck::ProbeReport quietFx = good;
    quietFx.loudness = -22.0;
    EXPECT_TRUE(zvcheck::failedChecks(quietFx, "FX", 5.0, false, limits).empty());
    EXPECT_FALSE(zvcheck::failedChecks(quietFx, "Pads", 5.0, false, limits).empty());
}

TEST(PresetVerdict, TakesTheCategoryFromTheFolderUnderFactory) {
    EXPECT_EQ(zvcheck::categoryOf("Factory/Bass/Sub.ovpreset"), "Bass");
    EXPECT_EQ(zvcheck::categoryOf("Artist/Team/Glass.ovpreset"), "Artist");
    EXPECT_EQ(zvcheck::categoryOf("User/Default.ovpreset"), "User");
}

} // namespace
