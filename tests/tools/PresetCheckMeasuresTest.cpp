// The preset check's listening measures on synthetic signals with a known answer: true peak
// between samples, ticks of a jumping delay, the pitch of a detuned tone and of a sound's
// layers, a fixed high line and one in bursts, the ring after the last note, an offset left in
// silence, and how a held note behaves.

#include "tools/presetcheck/Envelope.h"
#include "tools/presetcheck/Loudness.h"
#include "tools/presetcheck/NoteClaims.h"
#include "tools/presetcheck/Partials.h"
#include "tools/presetcheck/PresetProbe.h"
#include "tools/presetcheck/PresetVerdict.h"
#include "tools/presetcheck/Silence.h"
#include "tools/presetcheck/Ticks.h"
#include "tools/presetcheck/TruePeak.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <vector>

namespace {

constexpr double kRate = 48000.0;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Interleaved stereo, both channels the same, from a function of time in seconds.
std::vector<float> signal(double seconds, const std::function<double(double)>& at,
                          double rate = kRate) {
    std::vector<float> out;
    const auto frames = static_cast<size_t>(seconds * rate);
    for (size_t i = 0; i < frames; ++i) {
        const auto s = static_cast<float>(at(static_cast<double>(i) / rate));
        out.push_back(s);
        out.push_back(s);
    }
    return out;
}

// A tone of six harmonics falling 6 dB each, its fundamental at `hz`, peak about 0.5.
double tone(double hz, double t) {
    double s = 0.0;
    for (int k = 1; k <= 6; ++k)
        s += std::sin(kTwoPi * hz * k * t) * 0.25 / k;
    return s;
}

TEST(TruePeak, FindsThePeakBetweenSamples) {
    struct Case {
        const char* what;
        double hz, amplitude, phase;
        double expectedDb;
    };
    // A sine at a quarter of the rate, its samples 45 degrees off the crests, peaks at its
    // amplitude while every sample sits 3 dB lower; a 15.9 kHz line the same at any phase.
    const Case cases[] = {
        {"fs/4 between crests", 12000.0, 1.0, std::numbers::pi / 4, 0.0},
        {"fs/4 on the crests", 12000.0, 0.5, 0.0, -6.02},
        {"15.9 kHz", 15900.0, 0.9, 0.3, -0.92},
        {"15.9 kHz other phase", 15900.0, 0.9, 1.3, -0.92},
        {"1 kHz", 1000.0, 0.25, 0.1, -12.04},
    };
    for (const Case& c : cases) {
        // Faded in and out over 10 ms, as a render starts and ends in silence.
        const auto x = signal(0.2, [&](double t) {
            const double fade = std::min({1.0, t / 0.01, (0.2 - t) / 0.01});
            return fade * c.amplitude * std::sin(kTwoPi * c.hz * t + c.phase);
        });
        EXPECT_NEAR(zvcheck::truePeakDb(x), c.expectedDb, 0.15) << c.what;
    }
    const auto between =
        signal(0.2, [](double t) { return std::sin(kTwoPi * 12000.0 * t + std::numbers::pi / 4); });
    float samplePeak = 0.0f;
    for (float v : between)
        samplePeak = std::max(samplePeak, std::fabs(v));
    EXPECT_NEAR(samplePeak, std::sqrt(0.5f), 1e-3f);

    std::vector<float> one(2000, 0.0f);
    one[1000] = -0.5f;
    EXPECT_GE(zvcheck::truePeakDb(one), 20.0 * std::log10(0.5) - 1e-9);
    EXPECT_EQ(zvcheck::truePeakDb(std::vector<float>(200, 0.0f)), -INFINITY);
}

// How far peaks between samples rise over the samples around them where a render is loud: a
// sine at a quarter of the rate with its samples 45 degrees off the crests rises 3 dB over every
// sample; one on the crests, a low tone, or the same quarter-rate line played 20 dB quieter
// before a loud low tone (a stretch a limiter holding the loud one would not reach) does not.
TEST(TruePeak, ThePeaksBetweenSamplesRiseOverTheSamplesAroundThemWhereItIsLoud) {
    struct Case {
        const char* what;
        std::function<double(double)> at;
        double riseDb;
    };
    const Case cases[] = {
        {"fs/4 between crests",
         [](double t) { return 0.5 * std::sin(kTwoPi * 12000.0 * t + std::numbers::pi / 4); },
         3.01},
        {"fs/4 on the crests", [](double t) { return 0.5 * std::sin(kTwoPi * 12000.0 * t); }, 0.0},
        {"a low tone", [](double t) { return tone(220.0, t); }, 0.0},
        {"a quiet high line before a loud low tone",
         [](double t) {
             return t < 0.1 ? 0.05 * std::sin(kTwoPi * 12000.0 * t + std::numbers::pi / 4)
                            : tone(220.0, t);
         },
         0.0},
    };
    for (const Case& c : cases) {
        // Faded in and out over 10 ms, as a render starts and ends in silence.
        const auto x = signal(0.2, [&](double t) {
            return std::min({1.0, t / 0.01, (0.2 - t) / 0.01}) * c.at(t);
        });
        EXPECT_NEAR(zvcheck::intersampleRiseDb(x), c.riseDb, 0.1) << c.what;
    }
    EXPECT_EQ(zvcheck::intersampleRiseDb(std::vector<float>(200, 0.0f)), 0.0);
}

// A tone read through a delay line, as a chorus reads it: `jump` gives the delay in samples at
// each time. Only the read position jumps; the tone itself is steady.
std::vector<float> delayedTone(double seconds, const std::function<double(double)>& delay) {
    return signal(seconds, [&](double t) { return tone(220.0, t - delay(t) / kRate); });
}

TEST(Ticks, FindTheTrainOfAJumpingDelayAndNothingInASmoothSweep) {
    // The delay sweeps slowly and jumps back by 16 samples every 0.4 s.
    const auto jumping = delayedTone(4.0, [](double t) {
        return 600.0 + 200.0 * std::sin(kTwoPi * 0.3 * t) + 16.0 * std::floor(t / 0.4 + 0.1);
    });
    const auto ticks = zvcheck::broadbandTicks(jumping, kRate, {});
    const zvcheck::TickTrain train = zvcheck::periodicTrain(ticks);
    EXPECT_GE(train.count, 8);
    EXPECT_NEAR(train.period, 0.4, 0.002);
    EXPECT_NEAR(std::fmod(train.first + 0.04, 0.4), 0.0, 0.003);

    const auto smooth =
        delayedTone(4.0, [](double t) { return 600.0 + 200.0 * std::sin(kTwoPi * 0.3 * t); });
    EXPECT_TRUE(zvcheck::broadbandTicks(smooth, kRate, {}).empty());
}

TEST(Ticks, LeaveOutBuzzStepsOfTheSoundAndTheStretchesAroundNotes) {
    // A naive sawtooth at 65 Hz has a step in every cycle: a buzz, not a tick.
    const auto buzz =
        signal(2.0, [](double t) { return 0.5 * (2.0 * std::fmod(65.4 * t, 1.0) - 1.0); });
    EXPECT_EQ(zvcheck::periodicTrain(zvcheck::broadbandTicks(buzz, kRate, {})).count, 0);
    // A tone gated between two levels by a square LFO changes at every step: the rhythm of the
    // sound, not a tick on it.
    const auto gated = signal(3.0, [](double t) {
        return (std::fmod(t, 0.5) < 0.25 ? 0.15 : 0.45) * tone(220.0, t) / 0.5;
    });
    EXPECT_EQ(zvcheck::periodicTrain(zvcheck::broadbandTicks(gated, kRate, {})).count, 0);

    // Jumps that fall where notes start are not counted.
    const auto jumping =
        delayedTone(3.0, [](double t) { return 600.0 + 16.0 * std::floor(t / 0.5 + 0.2); });
    std::vector<zvcheck::TimeSpan> notes;
    for (double t = 0.4; t < 3.0; t += 0.5)
        notes.push_back({t - 0.002, t + 0.06});
    EXPECT_GE(zvcheck::broadbandTicks(jumping, kRate, {}).size(), 5u);
    EXPECT_TRUE(zvcheck::broadbandTicks(jumping, kRate, notes).empty());
}

TEST(Ticks, ATrainNeedsThreeRegularTicksOnMostOfItsBeats) {
    struct Case {
        std::vector<double> ticks;
        int count;
        double period;
    };
    const Case cases[] = {
        {{0.5, 1.0, 1.5}, 3, 0.5},
        {{0.2, 0.5, 1.0, 1.5, 2.0, 2.9}, 4, 0.5},     // stray ticks beside the train
        {{0.5, 1.0, 2.0, 2.5}, 4, 0.5},               // one beat of five missing
        {{0.5, 1.0, 1.7}, 0, 0.0},                    // irregular
        {{1.0, 1.04, 1.08, 1.12, 1.16}, 0, 0.0},      // a flutter, faster than ticks
        {{0.5, 1.0}, 0, 0.0},                         // two make no train
        {{0.5, 1.0, 3.0}, 0, 0.0},                    // three of six beats
        {{0.5, 1.0, 2.0}, 3, 0.5},                    // three of four
        {{1.0, 2.111, 3.220, 4.331, 5.441}, 5, 1.11}, // measured to the nearest frame
        // A sweep a little slower than set: 0.9533 s, beats 3, 5, 6 and 8 hidden under notes.
        {{0.953, 1.905, 3.812, 6.673, 8.582, 9.534, 10.486}, 7, 0.9533},
    };
    for (const Case& c : cases) {
        const zvcheck::TickTrain train = zvcheck::periodicTrain(c.ticks);
        EXPECT_EQ(train.count, c.count) << c.ticks.size() << " ticks from " << c.ticks[0];
        if (c.count > 0) {
            EXPECT_NEAR(train.period, c.period, 0.002);
        }
    }
}

TEST(Partials, PitchOfADetunedToneInCentsFromA) {
    struct Case {
        double hz;
        double cents;
    };
    // 15 cents sharp, 12 flat, in tune an octave down, and a fourth away from any A.
    for (const Case c : {Case{440.0 * std::pow(2.0, 15.0 / 1200.0), 15.0},
                         Case{440.0 * std::pow(2.0, -12.0 / 1200.0), -12.0}, Case{220.0, 0.0},
                         Case{587.33, 500.0}}) {
        const auto x = signal(1.2, [&](double t) { return tone(c.hz, t); });
        const zvcheck::Pitch pitch =
            zvcheck::harmonicPitch(zvcheck::spectralPeaks(x, kRate, 0, x.size() / 2));
        EXPECT_NEAR(pitch.hz, c.hz, c.hz * 0.0005) << c.hz;
        EXPECT_NEAR(zvcheck::centsFromA(pitch.hz), c.cents, 1.0) << c.hz;
        EXPECT_GT(pitch.harmonicShare, 0.99) << c.hz;
    }
}

// The series a set of partials holds around a note, read by a sieve within a quarter tone of it
// and of the octave or two under it: strong lines far off the note (which harmonicPitch takes for
// the series) do not move it; a series on a half of the note is read there, the octave named.
TEST(Partials, TheSeriesAroundANoteIsReadWithinAQuarterToneOfItOrAnOctaveOrTwoUnder) {
    constexpr double kD4 = 293.66;
    const auto series = [](double f0, int count, double power) {
        std::vector<zvcheck::Partial> partials;
        for (int k = 1; k <= count; ++k)
            partials.push_back({f0 * k, power / (k * k)});
        return partials;
    };
    const auto cents = [](double hz, double c) { return hz * std::pow(2.0, c / 1200.0); };
    struct Case {
        const char* what;
        std::vector<zvcheck::Partial> partials;
        double cents;
        int octaves;
    };
    std::vector<zvcheck::Partial> sharpUnderLines = series(cents(kD4, 30.0), 6, 0.1);
    for (const double hz : {cents(kD4, -150.0), cents(kD4, 170.0)})
        sharpUnderLines.push_back({hz, 0.3});
    std::vector<zvcheck::Partial> octaveDown = series(cents(kD4 / 2, -25.0), 8, 0.1);
    octaveDown.push_back({cents(kD4, -150.0), 0.2});
    const Case cases[] = {
        {"30 cents sharp under strong lines far off it", sharpUnderLines, 30.0, 0},
        {"an octave down, 25 cents flat", octaveDown, -25.0, 1},
        {"two octaves down, in tune", series(kD4 / 4, 12, 0.1), 0.0, 2},
    };
    for (const Case& c : cases) {
        const zvcheck::NearSeries near = zvcheck::seriesNear(c.partials, kD4, 50.0);
        EXPECT_NEAR(near.cents, c.cents, 0.5) << c.what;
        EXPECT_EQ(near.octaves, c.octaves) << c.what;
    }
    const double farOff = zvcheck::harmonicPitch(sharpUnderLines).hz;
    EXPECT_GT(std::fabs(1200.0 * std::log2(farOff / kD4)), 100.0) << farOff;
    EXPECT_TRUE(std::isnan(zvcheck::seriesNear({}, kD4, 50.0).cents));
}

TEST(Partials, ABellIsNotHarmonic) {
    // Partials of a struck bar: 1, 2.76, 5.40, 8.93 times the lowest.
    const auto bell = signal(1.2, [](double t) {
        double s = 0.0;
        for (double r : {1.0, 2.76, 5.40, 8.93})
            s += 0.2 * std::sin(kTwoPi * 440.0 * r * t);
        return s;
    });
    EXPECT_LT(zvcheck::harmonicPitch(zvcheck::spectralPeaks(bell, kRate, 0, bell.size() / 2))
                  .harmonicShare,
              zvcheck::Limits{}.harmonicShare);
    EXPECT_TRUE(std::isnan(zvcheck::harmonicPitch({}).hz));
}

// Partials at `hz` times each ratio, each at its amplitude.
std::vector<zvcheck::Partial> partialsOf(const std::vector<std::pair<double, double>>& lines,
                                         double seconds = 1.2) {
    const auto x = signal(seconds, [&](double t) {
        double s = 0.0;
        for (const auto& [hz, amplitude] : lines)
            s += amplitude * std::sin(kTwoPi * hz * t);
        return s;
    });
    return zvcheck::spectralPeaks(x, kRate, 0, x.size() / 2);
}

double cents(double hz, double c) {
    return hz * std::pow(2.0, c / 1200.0);
}

TEST(Partials, LayersStrongestFirstWithTheirStrongestHarmonic) {
    // A layer 72 cents flat over a weaker one in tune: two series, each found.
    std::vector<std::pair<double, double>> two;
    for (int k = 1; k <= 4; ++k) {
        two.emplace_back(422.0 * k, 0.3 / k);
        two.emplace_back(440.0 * k, 0.15 / k);
    }
    const auto layers = zvcheck::harmonicLayers(partialsOf(two));
    ASSERT_GE(layers.size(), 2u);
    EXPECT_NEAR(layers[0].hz, 422.0, 0.5);
    EXPECT_NEAR(layers[1].hz, 440.0, 0.5);
    EXPECT_GT(layers[0].share, 0.7);
    EXPECT_NEAR(layers[0].share + layers[1].share, 1.0, 0.02);
    EXPECT_EQ(layers[0].partials, 4);

    // Operators 1, 2, 4 and 8 times the note, each detuned on its own: the strongest harmonic,
    // the fundamental, stands alone 13 cents sharp while the series as a whole is nearly in tune.
    const auto stretched = zvcheck::harmonicLayers(partialsOf({{cents(440.0, 13), 0.3},
                                                               {cents(880.0, 8), 0.2},
                                                               {cents(1760.0, 3), 0.15},
                                                               {cents(3520.0, -2), 0.1}}));
    ASSERT_FALSE(stretched.empty());
    EXPECT_EQ(stretched[0].strongestHarmonic, 1);
    EXPECT_EQ(stretched[0].strongestPeaks, 1);
    EXPECT_NEAR(zvcheck::centsFromA(stretched[0].strongestHz), 13.0, 1.0);

    // Two voices 20 cents either side of the note: the fundamental is split, heard at its centre.
    const auto unison = zvcheck::harmonicLayers(partialsOf({{cents(440.0, -20), 0.2},
                                                            {cents(440.0, 20), 0.2},
                                                            {cents(880.0, -20), 0.1},
                                                            {cents(880.0, 20), 0.1}}));
    ASSERT_FALSE(unison.empty());
    EXPECT_EQ(unison[0].strongestPeaks, 2);
    EXPECT_NEAR(zvcheck::centsFromA(unison[0].strongestHz), 0.0, 2.0);
}

TEST(Partials, InTuneOnTheScaleOrAJustIntervalFromTheNote) {
    struct Case {
        double hz, cents;
    };
    for (const Case c : {Case{440.0, 0.0}, Case{466.164, 0.0}, Case{1100.0, 0.0}, Case{352.0, 0.0},
                         Case{660.0, 0.0}, Case{cents(440.0, 13), 13.0}, Case{422.1, 28.0},
                         Case{cents(261.626, -30), -30.0}})
        EXPECT_NEAR(zvcheck::centsOutOfTune(c.hz, 440.0), c.cents, 0.5) << c.hz;
}

// A note with a line at 15.9 kHz as strong as its fundamental, the way a feedback cycle at a
// third of the sample rate sounds; and the same note without it.
std::vector<zvcheck::Partial> strongHigh(double noteHz, double lineHz, double rate = kRate) {
    const auto x = signal(
        1.0,
        [&](double t) {
            return tone(noteHz, t) + (lineHz > 0 ? 0.25 * std::sin(kTwoPi * lineHz * t) : 0.0);
        },
        rate);
    return zvcheck::strongLinesAbove(zvcheck::spectralPeaks(x, rate, 0, x.size() / 2), 12000.0,
                                     20.0);
}

TEST(Partials, AFixedHighLineIsSharedByTwoNotesAndMovesWithTheRate) {
    const double tolerance = 2.0 * kRate / zvcheck::kPeakFftSize;
    const auto lowWithLine = strongHigh(65.41, 15900.0);
    const auto highWithLine = strongHigh(440.0, 15900.0);
    ASSERT_EQ(lowWithLine.size(), 1u);
    EXPECT_NEAR(zvcheck::sharedLine(lowWithLine, highWithLine, tolerance), 15900.0, 1.0);
    // Without the line only harmonics 20 dB or more under the fundamental reach above 12 kHz.
    EXPECT_TRUE(strongHigh(440.0, 0.0).empty());
    EXPECT_TRUE(std::isnan(zvcheck::sharedLine(lowWithLine, strongHigh(440.0, 0.0), tolerance)));

    // The same line rendered at 44.1 kHz sits at 14.6 kHz: it follows the rate. A line at the
    // same frequency at both rates (an operator set to a fixed frequency) does not.
    const auto atOtherRate = strongHigh(440.0, 15900.0 * 44100.0 / kRate, 44100.0);
    EXPECT_NEAR(zvcheck::rateBoundLine(highWithLine, kRate, atOtherRate, 44100.0, tolerance),
                15900.0, 1.0);
    EXPECT_TRUE(std::isnan(zvcheck::rateBoundLine(
        highWithLine, kRate, strongHigh(440.0, 15900.0, 44100.0), 44100.0, tolerance)));
}

// A line at a third of the rate that sounds for 50 ms of every half second, as a feedback cycle
// locking in at the peaks of an LFO does: averaged over the stretch it reads far under its level,
// from the loudest each bin reaches it reads at its level, standing clear of the bins around.
TEST(Partials, BurstPeaksReadALineInBurstsAtItsLevel) {
    const auto x = signal(2.0, [](double t) {
        const double burst = std::fmod(t, 0.5) < 0.05 ? 0.25 : 0.0;
        return tone(65.41, t) + burst * std::sin(kTwoPi * 16000.0 * t);
    });
    const auto levelAt = [](const std::vector<zvcheck::Partial>& peaks, double hz) {
        for (const zvcheck::Partial& p : peaks)
            if (std::fabs(p.hz - hz) < 30.0) return 10.0 * std::log10(p.power);
        return -300.0;
    };
    const auto averaged = zvcheck::spectralPeaks(x, kRate, 0, x.size() / 2, 90.0);
    const auto bursts = zvcheck::burstPeaks(x, kRate, 0, x.size() / 2, 90.0);
    const double sineDb = 10.0 * std::log10(0.25 * 0.25 * 4 / 2); // the channel sum's power
    EXPECT_NEAR(levelAt(bursts, 16000.0), sineDb, 3.0);
    EXPECT_LT(levelAt(averaged, 16000.0), sineDb - 10.0);
    for (const zvcheck::Partial& p : bursts)
        if (std::fabs(p.hz - 16000.0) < 30.0) {
            EXPECT_GT(p.standsDb, 20.0);
        }
}

// A tone held 3.5 s under envelopes with a known shape: the level is read as far as it stays,
// so a gate's or a tremolo's dips do not read as a fall, while a decay reads where it is.
TEST(HeldShape, AFallStaysDownAGateOrTremoloComesBack) {
    struct Case {
        const char* what;
        std::function<double(double)> gain;
        double attack;     // seconds, within 10 ms
        double at2s, at3s; // dB, within 1.5 dB
        double fall;       // seconds within 20 ms, NaN: never
        bool pulses;       // swings by 6 dB or more
        double rate;       // Hz of the swing when it pulses
    };
    const auto dB = [](double db) { return std::pow(10.0, db / 20.0); };
    const Case cases[] = {
        {"struck, 50 dB a second", [&](double t) { return dB(-50.0 * t); }, 0.005, -100.0, -150.0,
         0.4, false, NAN},
        {"gated at 4 Hz", [](double t) { return std::fmod(t, 0.25) < 0.125 ? 1.0 : 0.05; }, 0.005,
         0.0, 0.0, NAN, true, 4.0},
        {"tremolo at 5 Hz", [](double t) { return 0.6 + 0.4 * std::sin(kTwoPi * 5.0 * t); }, 0.015,
         0.0, 0.0, NAN, true, 5.0},
        {"gated at 4 Hz and decaying 20 dB a second",
         [&](double t) { return (std::fmod(t, 0.25) < 0.125 ? 1.0 : 0.05) * dB(-20.0 * t); }, 0.005,
         -40.0, -60.0, 1.0, true, 4.0},
        {"fading 6 dB a second", [&](double t) { return dB(-6.0 * t); }, 0.005, -12.0, -18.0, NAN,
         false, NAN},
        {"swelling in over 0.8 s", [](double t) { return std::min(1.0, t / 0.8); }, 0.57, 0.0, 0.0,
         NAN, false, NAN},
    };
    for (const Case& c : cases) {
        const auto x =
            signal(zvcheck::kHoldSeconds, [&](double t) { return c.gain(t) * tone(440.0, t); });
        const zvcheck::HeldShape shape = zvcheck::heldShape(x, kRate);
        EXPECT_NEAR(shape.attackSeconds, c.attack, 0.01) << c.what;
        EXPECT_NEAR(std::max(shape.levelDb[1], -100.0), std::max(c.at2s, -100.0), 1.5) << c.what;
        EXPECT_NEAR(std::max(shape.levelDb[2], -100.0), std::max(c.at3s, -100.0), 1.5) << c.what;
        if (std::isnan(c.fall)) {
            EXPECT_TRUE(std::isnan(shape.fallSeconds)) << c.what;
        } else {
            EXPECT_NEAR(shape.fallSeconds, c.fall, 0.02) << c.what;
        }
        EXPECT_EQ(shape.swingDb >= zvcheck::kPulsingSwingDb, c.pulses)
            << c.what << ": " << shape.swingDb;
        if (c.pulses) {
            EXPECT_NEAR(shape.rateHz, c.rate, 0.5) << c.what;
        }
    }
    EXPECT_TRUE(std::isnan(
        zvcheck::heldShape(signal(1.0, [](double) { return 0.0; }), kRate).attackSeconds));
}

// The strongest partial 9 dB above the rest and 33 cents flat, among sidebands 10 Hz either side
// of A's harmonics and two stray partials: the layer's fit reads the harmonics in tune and holds
// too little of the power for its strongest harmonic to be judged alone, so only the strongest
// partial itself shows what a listener hears.
TEST(Partials, AStrongestPartialStandingClearIsTheHeardPitch) {
    const auto withStrongestAt = [](double hz) {
        const double rest = 0.25 * std::pow(10.0, -12.0 / 20.0);
        std::vector<std::pair<double, double>> lines{
            {hz, 0.25}, {1414.2, 1.41 * rest}, {1130.0, 1.41 * rest}};
        for (int h = 2; h <= 6; ++h)
            for (double off : {-10.0, 10.0})
                lines.emplace_back(440.0 * h + off, rest);
        return partialsOf(lines);
    };
    const zvcheck::Limits limits;
    const auto flat = withStrongestAt(431.6);
    const auto layers = zvcheck::harmonicLayers(flat);
    ASSERT_FALSE(layers.empty());
    EXPECT_NEAR(zvcheck::centsFromA(layers[0].hz), 0.0, limits.pitchCents);
    EXPECT_LT(layers[0].share, limits.harmonicShare);
    const zvcheck::Standout top = zvcheck::strongestPartial(flat);
    EXPECT_NEAR(top.partial.hz, 431.6, 0.2);
    EXPECT_NEAR(top.aboveDb, 9.0, 0.5);

    const auto verdict = [&](const std::vector<zvcheck::Partial>& partials) {
        zvcheck::ProbeReport r;
        r.loaded = true;
        r.loudness = -14.0;
        r.registerDb = {-20.0, -20.0, -20.0};
        r.tailSeconds = 1.0;
        r.layers = zvcheck::harmonicLayers(partials);
        r.strongest = zvcheck::strongestPartial(partials);
        std::vector<std::string> checks;
        for (const zvcheck::Failure& f : zvcheck::failedChecks(r, {"Keys"}, limits))
            checks.push_back(f.check);
        return checks;
    };
    EXPECT_EQ(verdict(flat), std::vector<std::string>{"pitch"});
    EXPECT_TRUE(verdict(withStrongestAt(440.0)).empty());
}

// A report that passes every check but those of its held notes, which a case adds.
zvcheck::ProbeReport heldReport() {
    zvcheck::ProbeReport r;
    r.loaded = true;
    r.loudness = zvcheck::targetLufs("Bass");
    r.registerDb = {-20.0, -20.0, -20.0};
    r.tailSeconds = 1.0;
    return r;
}

std::vector<zvcheck::Failure> checksFailed(const zvcheck::ProbeReport& r, const char* category) {
    return zvcheck::failedChecks(r, {category}, zvcheck::Limits{});
}

TEST(Partials, ABassHasItsRootAtOrUnderTheFundamental) {
    constexpr double kE2 = 82.41;
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> lines;
        double rootDb; // -100: none
    };
    const Case cases[] = {
        {"even harmonics only: an octave up",
         {{2 * kE2, 0.3}, {4 * kE2, 0.15}, {6 * kE2, 0.1}},
         -100.0},
        {"the fundamental 10 dB under the octave",
         {{kE2, 0.095}, {2 * kE2, 0.3}, {4 * kE2, 0.15}},
         -10.0},
        {"a sub an octave down", {{kE2 / 2, 0.15}, {2 * kE2, 0.3}, {4 * kE2, 0.15}}, -6.0},
        {"a plain sawtooth", {{kE2, 0.3}, {2 * kE2, 0.15}, {3 * kE2, 0.1}}, 0.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(std::max(zvcheck::rootLevelDb(partialsOf(c.lines, 2.0), kE2), -100.0), c.rootDb,
                    0.5)
            << c.what;
}

// Held on E1, a bass is heard from 30 Hz up: its sub an octave down (20.6 Hz) is felt, not heard,
// so it neither stands for the root nor may it outweigh what lies above.
TEST(Partials, ABassOnE1IsHeardFrom30HzUp) {
    constexpr double kE1 = 41.2;
    struct Case {
        const char* what;
        std::vector<std::pair<double, double>> lines;
        double rootDb; // -100: none
        bool passes;
    };
    const Case cases[] = {
        // A triangle an octave under the note and nothing on it: E0, not E1.
        {"a triangle sub alone",
         {{kE1 / 2, 0.5}, {3 * kE1 / 2, 0.056}, {5 * kE1 / 2, 0.02}},
         -100.0,
         false},
        {"a sub as strong as the note", {{kE1 / 2, 0.3}, {kE1, 0.3}, {2 * kE1, 0.15}}, 0.0, false},
        {"a sub 8 dB under the note", {{kE1 / 2, 0.12}, {kE1, 0.3}, {2 * kE1, 0.15}}, 0.0, true},
        {"a sawtooth", {{kE1, 0.3}, {2 * kE1, 0.15}, {3 * kE1, 0.1}}, 0.0, true},
    };
    for (const Case& c : cases) {
        const auto x = signal(3.5, [&](double t) {
            double s = 0.0;
            for (const auto& [hz, amplitude] : c.lines)
                s += amplitude * std::sin(kTwoPi * hz * t);
            return s;
        });
        const size_t from = size_t(0.3 * kRate), to = x.size() / 2;
        EXPECT_NEAR(
            std::max(zvcheck::rootLevelDb(zvcheck::spectralPeaks(x, kRate, from, to), kE1), -100.0),
            c.rootDb, 0.5)
            << c.what;
        zvcheck::ProbeReport r = heldReport();
        zvcheck::HeldNote& e1 = r.holds.emplace_back();
        e1.key = 28;
        e1.underHeardDb = zvcheck::underHeardDb(x, kRate, from, to);
        EXPECT_EQ(checksFailed(r, "Bass").empty(), c.passes) << c.what << ": " << e1.underHeardDb;
    }
    // Power for power: a sub 8 dB under the note reads 8 dB under all that lies above.
    EXPECT_NEAR(zvcheck::underHeardDb(signal(2.0,
                                             [&](double t) {
                                                 return 0.3 * std::sin(kTwoPi * kE1 * t) +
                                                        0.12 * std::sin(kTwoPi * kE1 / 2 * t);
                                             }),
                                      kRate, 0, size_t(2.0 * kRate)),
                -8.0, 0.2);
}

// E1 held: its waveform's period (24 ms) is longer than the envelope's 10 ms, so windows of 10 ms
// ripple with the waveform and read a steady tone as pulsing fast. Read over whole periods, the
// steady tone is steady and a 4 Hz gate pulses at 4 Hz.
TEST(HeldShape, ALowNoteIsReadOverWholePeriods) {
    constexpr double kE1 = 41.2;
    const auto steady = signal(zvcheck::kHoldSeconds, [&](double t) { return tone(kE1, t); });
    const auto gated = signal(zvcheck::kHoldSeconds, [&](double t) {
        return (std::fmod(t, 0.25) < 0.125 ? 1.0 : 0.05) * tone(kE1, t);
    });
    EXPECT_GE(zvcheck::heldShape(steady, kRate).swingDb, zvcheck::kPulsingSwingDb);
    const zvcheck::HeldShape still = zvcheck::heldShape(steady, kRate, kE1);
    EXPECT_LT(still.swingDb, 1.0);
    EXPECT_TRUE(std::isnan(still.rateHz));
    EXPECT_NEAR(still.windowSeconds, 1.0 / kE1, 1e-4);
    const zvcheck::HeldShape pulsing = zvcheck::heldShape(gated, kRate, kE1);
    EXPECT_NEAR(pulsing.rateHz, 4.0, 0.5);
    EXPECT_NEAR(pulsing.levelDb[1], 0.0, 1.0);
}

// How long a fall takes to stay down by any depth, and the loudest stretch of a short note.
TEST(HeldShape, FallTimesToAnyDepthAndTheLoudestWindow) {
    const auto struck = signal(zvcheck::kHoldSeconds, [](double t) {
        return std::pow(10.0, -50.0 * t / 20.0) * tone(440.0, t);
    });
    const zvcheck::HeldShape shape = zvcheck::heldShape(struck, kRate, 440.0);
    EXPECT_NEAR(zvcheck::secondsToStayUnder(shape, 20.0), 0.4, 0.02);
    EXPECT_NEAR(zvcheck::secondsToStayUnder(shape, 30.0), 0.6, 0.02);
    EXPECT_TRUE(std::isnan(zvcheck::secondsToStayUnder(shape, 200.0)));

    // 100 ms of the tone, whose mean power is the sum of its harmonics' (0.25 / k)^2 / 2: its
    // loudest window reads that level (10 ms hold 4.4 of its periods: a little over), the
    // silence after it nothing.
    double power = 0.0;
    for (int k = 1; k <= 6; ++k)
        power += std::pow(0.25 / k, 2.0) / 2.0;
    const auto note = signal(0.5, [](double t) { return t < 0.1 ? tone(440.0, t) : 0.0; });
    EXPECT_NEAR(zvcheck::peakWindowDb(note, kRate, 0, note.size() / 2), 10.0 * std::log10(power),
                0.5);
    EXPECT_EQ(zvcheck::peakWindowDb(note, kRate, size_t(0.2 * kRate), size_t(0.5 * kRate)),
              -INFINITY);
}

TEST(NoteClaims, ReadTheFiguresANoteStates) {
    const auto claims = zvcheck::noteClaims(
        "A rippling sound that swells in over 2.6 s, pulses about 7 times a second and falls "
        "20 dB within 480 ms, bred from Velour Pad: darker (22 % lower spectral centre). Macro 1 "
        "raises the sub.");
    ASSERT_EQ(claims.size(), 3u);
    EXPECT_EQ(claims[0].kind, zvcheck::NoteClaim::Swell);
    EXPECT_DOUBLE_EQ(claims[0].value, 2.6);
    EXPECT_EQ(claims[0].text, "swells in over 2.6 s");
    EXPECT_EQ(claims[1].kind, zvcheck::NoteClaim::Pulse);
    EXPECT_DOUBLE_EQ(claims[1].value, 7.0);
    EXPECT_EQ(claims[2].kind, zvcheck::NoteClaim::Fall);
    EXPECT_DOUBLE_EQ(claims[2].fallDb, 20.0);
    EXPECT_DOUBLE_EQ(claims[2].value, 0.48);
    // Figures of other kinds (a share, a macro's number, an interval) state nothing measured.
    EXPECT_TRUE(zvcheck::noteClaims("A 1:3.5 pair, 22 % brighter. Macro 2 opens it.").empty());
}

TEST(Silence, RingTimeAndOffsetAfterTheLastNote) {
    // A tone until 1 s, then a tail falling 20 dB per 0.1 s: it passes -90 dBFS about 0.36 s
    // later (from 0.25 peak: 20 log 0.25 = -12 dB, 78 dB more at 200 dB per second).
    const auto decaying = signal(3.0, [](double t) {
        return 0.25 * std::sin(kTwoPi * 440.0 * t) *
               (t < 1.0 ? 1.0 : std::pow(10.0, -(t - 1.0) / 0.1));
    });
    EXPECT_NEAR(zvcheck::ringSeconds(decaying, kRate, 1.0, -90.0), 0.39, 0.02);
    EXPECT_EQ(zvcheck::ringSeconds(std::vector<float>(9600, 0.0f), kRate, 0.0, -90.0), 0.0);

    // An offset of -0.00511 from 1 s on, as the tube clip left it: it never falls silent.
    const auto offset = signal(
        3.0, [](double t) { return t < 1.0 ? 0.3 * std::sin(kTwoPi * 440.0 * t) : -0.00511; });
    EXPECT_NEAR(zvcheck::ringSeconds(offset, kRate, 1.0, -90.0), 2.0, 1e-3);
    const auto offsetAt = [](const std::vector<float>& x, double from, double to) {
        return zvcheck::offsetInSilenceDb(x, size_t(from * kRate), size_t(to * kRate), -90.0);
    };
    EXPECT_NEAR(offsetAt(offset, 2.0, 3.0), -45.8, 0.1);
    // -80 dBFS alone reads -80; a tone (or a tail still ringing) has no offset to read; exact
    // silence has -infinity.
    EXPECT_NEAR(offsetAt(signal(1.0, [](double) { return 1e-4; }), 0.0, 1.0), -80.0, 0.01);
    EXPECT_TRUE(std::isnan(offsetAt(offset, 0.5, 1.5)));
    EXPECT_EQ(offsetAt(std::vector<float>(200, 0.0f), 0.0, 0.002), -INFINITY);
}

TEST(Loudness, WeightedLevelOfAStretchReadsItsSineInLufs) {
    // Silence, then a -20 dBFS 997 Hz sine, then silence: the stretch of the sine reads
    // -20 LUFS, the silence before it -infinity.
    const auto x = signal(3.0, [](double t) {
        return t >= 1.0 && t < 2.0 ? 0.1 * std::sin(kTwoPi * 997.0 * t) : 0.0;
    });
    EXPECT_NEAR(zvcheck::weightedLevel(x, kRate, size_t(1.1 * kRate), size_t(1.9 * kRate)), -20.0,
                0.1);
    EXPECT_EQ(zvcheck::weightedLevel(x, kRate, 0, size_t(0.9 * kRate)), -INFINITY);
}

} // namespace
