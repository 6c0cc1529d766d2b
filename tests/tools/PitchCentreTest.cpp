// Where a held note's energy centres, on synthetic notes with a known answer: a one-way detuned
// pair of partials, a vibrato about a sharp centre and a glide into tune, beside what reads in
// tune (a chorus either way, a sub, an octave-down voicing, a bar's partial) and what has no
// centre (a noise, a whistle in one); then the words that excuse a preset, and the verdict on its
// held notes.

#include "tools/presetcheck/PitchCentre.h"
#include "tools/presetcheck/CentreVerdict.h"
#include "tools/presetcheck/PresetProbe.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>
#include <random>
#include <tuple>
#include <utility>
#include <vector>

namespace {

constexpr double kHeldRate = 48000.0;
constexpr double kHeldTwoPi = 2.0 * std::numbers::pi;

// A held note as the probe renders it, kHoldSeconds of interleaved stereo from a function of time
// giving the left and right samples.
std::vector<float> heldStereo(const std::function<std::pair<double, double>(double)>& at) {
    std::vector<float> out;
    const auto frames = static_cast<size_t>(zvcheck::kHoldSeconds * kHeldRate);
    for (size_t i = 0; i < frames; ++i) {
        const auto [left, right] = at(static_cast<double>(i) / kHeldRate);
        out.push_back(static_cast<float>(left));
        out.push_back(static_cast<float>(right));
    }
    return out;
}

std::vector<float> heldMono(const std::function<double(double)>& at) {
    return heldStereo([&](double t) {
        const double s = at(t);
        return std::pair{s, s};
    });
}

double offsetBy(double hz, double cents) {
    return hz * std::pow(2.0, cents / 1200.0);
}

// A note of six harmonics falling 6 dB each, each sounded by voices at the given offsets in cents;
// `swing(t)` moves the whole note, in cents (its phase is the running integral of its frequency).
std::function<double(double)> voicedNote(double hz, std::vector<double> voices,
                                         std::function<double(double)> swing = nullptr) {
    auto phase = std::make_shared<std::vector<double>>(6 * voices.size(), 0.0);
    auto last = std::make_shared<double>(-1.0);
    return [=](double t) {
        const double dt = *last < 0.0 ? 0.0 : t - *last;
        *last = t;
        const double moved = swing ? swing(t) : 0.0;
        double s = 0.0;
        for (int k = 1; k <= 6; ++k)
            for (size_t v = 0; v < voices.size(); ++v) {
                double& p = (*phase)[size_t(k - 1) * voices.size() + v];
                p += kHeldTwoPi * offsetBy(hz * k, voices[v] + moved) * dt;
                s += std::sin(p) * 0.25 / k / static_cast<double>(voices.size());
            }
        return s;
    };
}

zvcheck::HeldCentre readHeld(const std::vector<float>& held, double hz) {
    return zvcheck::heldCentre(held, kHeldRate, size_t(zvcheck::kCentreFrom * kHeldRate),
                               held.size() / 2, 62, hz);
}

TEST(PitchCentre, ReadsWhereTheKeysFirstThreeHarmonicsCentre) {
    constexpr double kD3 = 146.83, kD4 = 293.66, kE1 = 41.2;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, 1.0);
    struct Case {
        const char* what;
        std::vector<float> held;
        double hz;
        double cents; // NaN: no centre
    };
    const Case cases[] = {
        {"in tune on D4", heldMono(voicedNote(kD4, {0.0})), kD4, 0.0},
        {"in tune on E1", heldMono(voicedNote(kE1, {0.0})), kE1, 0.0},
        {"8 cents sharp on E1", heldMono(voicedNote(kE1, {8.0})), kE1, 8.0},
        // Every harmonic sounded by two voices, one on the note and one 28 cents under it, as a
        // detune that lowers some operators makes it: resolved on D4, one peak on D3.
        {"a one-way detuned pair on D4", heldMono(voicedNote(kD4, {0.0, -28.0})), kD4, -14.0},
        {"a one-way detuned pair on D3", heldMono(voicedNote(kD3, {0.0, -28.0})), kD3, -14.0},
        {"a chorus either side", heldMono(voicedNote(kD4, {-12.0, 12.0})), kD4, 0.0},
        // A vibrato of 30 cents either way, 5.5 times a second, about a centre 17 cents sharp.
        {"a vibrato about a sharp centre",
         heldMono(voicedNote(kD4, {17.0},
                             [](double t) { return 30.0 * std::sin(kHeldTwoPi * 5.5 * t); })),
         kD4, 17.0},
        // Each harmonic weighs by its power: the fundamental 19 cents sharp (0.045) beside a
        // third 10 cents flat (0.02), as an FM pair whose carrier alone is retuned makes them.
        {"a sharp fundamental beside a flat third", heldMono([](double t) {
             return 0.3 * std::sin(kHeldTwoPi * offsetBy(kD4, 19.0) * t) +
                    0.2 * std::sin(kHeldTwoPi * offsetBy(3 * kD4, -10.0) * t);
         }),
         kD4, (0.045 * 19.0 - 0.02 * 10.0) / 0.065},
        // Beyond the first three harmonics, or off all of them, a partial is the sound's colour: a
        // seventh harmonic 30 cents flat, a bar's partial 2.76 times the note.
        {"a flat seventh harmonic and a bar's partial", heldMono([](double t) {
             return 0.3 * std::sin(kHeldTwoPi * kD4 * t) +
                    0.15 * std::sin(kHeldTwoPi * 2 * kD4 * t) +
                    0.1 * std::sin(kHeldTwoPi * offsetBy(7 * kD4, -30.0) * t) +
                    0.1 * std::sin(kHeldTwoPi * 2.76 * kD4 * t);
         }),
         kD4, 0.0},
        // A sub an octave under a note 6 cents flat, as loud as the note: in no band.
        {"a sub under the note", heldMono([f = voicedNote(kD4, {-6.0})](double t) mutable {
             return f(t) + 0.25 * std::sin(kHeldTwoPi * kD4 / 2 * t);
         }),
         kD4, -6.0},
        // Voiced an octave down: its second, fourth and sixth harmonics are the key's first three.
        {"an octave-down voicing", heldMono(voicedNote(kD4 / 2, {0.0})), kD4, 0.0},
        // A noise floor 30 dB under the note does not pull a flat note towards the key.
        {"a flat note over noise",
         heldMono([f = voicedNote(kD4, {-14.0}), &random, &noise](double t) mutable {
             return f(t) + 0.01 * noise(random);
         }),
         kD4, -14.0},
        // Voices whose channels cancel in their sum, as a wide chorus's may: both ears hear them.
        {"a note in opposite phase in the two channels",
         heldStereo([f = voicedNote(kD4, {-14.0})](double t) mutable {
             const double s = f(t);
             return std::pair{s, -s};
         }),
         kD4, -14.0},
        {"a noise", heldMono([&](double) { return 0.2 * noise(random); }), kD4, NAN},
        // A whistle 40 cents under D4 in a noise that holds most of the power, as a radio's
        // carrier in its static: a line, but no series.
        {"a whistle in a noise", heldMono([&](double t) {
             return 0.3 * noise(random) + 0.05 * std::sin(kHeldTwoPi * offsetBy(kD4, -40.0) * t);
         }),
         kD4, NAN},
    };
    for (const Case& c : cases) {
        const zvcheck::HeldCentre read = readHeld(c.held, c.hz);
        if (std::isnan(c.cents)) {
            EXPECT_TRUE(std::isnan(read.hold.cents)) << c.what << ": " << read.hold.cents;
            continue;
        }
        EXPECT_NEAR(read.hold.cents, c.cents, 1.0) << c.what;
        for (const zvcheck::PitchCentre& stretch : read.reads)
            EXPECT_NEAR(stretch.cents, c.cents, 1.5) << c.what;
    }
}

// A tone whose partials hold no series of their own (strong lines far off the key outweigh it,
// as detuned operators or a wide vibrato's ends do) is read by its series around the key, 30
// cents sharp or in tune; a noise holds none there.
TEST(PitchCentre, ASeriesAroundTheKeyIsReadUnderStrongLinesFarOffIt) {
    constexpr double kD4 = 293.66;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0.0, 1.0);
    // Lines 150 cents flat, 170 cents sharp and at 2.41 times the key, each as strong as the tone.
    const auto farOff = [](double t) {
        double s = 0.0;
        for (const double hz : {offsetBy(kD4, -150.0), offsetBy(kD4, 170.0), 2.41 * kD4})
            s += 0.37 * std::sin(kHeldTwoPi * hz * t);
        return s;
    };
    const auto under = [&](double hz, double cents, double level) {
        return heldMono([f = voicedNote(hz, {cents}), farOff, level](double t) mutable {
            return level * f(t) + farOff(t);
        });
    };
    struct Case {
        const char* what;
        std::vector<float> held;
        double cents; // NaN: none read
        int octaves;
    };
    const Case cases[] = {
        {"30 cents sharp", under(kD4, 30.0, 1.1), 30.0, 0},
        {"in tune", under(kD4, 0.0, 1.1), 0.0, 0},
        {"a noise", heldMono([&](double) { return 0.2 * noise(random); }), NAN, 0},
    };
    for (const Case& c : cases) {
        const zvcheck::HeldCentre read = readHeld(c.held, kD4);
        EXPECT_TRUE(std::isnan(read.hold.cents) && std::isnan(read.loose.cents))
            << c.what << ": its own series held " << read.hold.cents << ", " << read.loose.cents;
        if (std::isnan(c.cents)) {
            EXPECT_TRUE(std::isnan(read.near.cents)) << c.what << ": " << read.near.cents;
            continue;
        }
        EXPECT_NEAR(read.near.cents, c.cents, 2.0) << c.what;
        EXPECT_EQ(read.near.octaves, c.octaves) << c.what;
        EXPECT_GE(read.near.share, zvcheck::kNearSeriesShare) << c.what;
    }
}

// A pitch that starts 36 cents flat and settles into tune over 3 s reads flat early in the hold
// and in tune late, one that sinks out of tune the other way round; a steady detune and a vibrato
// read alike across the hold.
TEST(PitchCentre, AGlideMovesOneWayAcrossTheHold) {
    constexpr double kA4 = 440.0;
    const auto settling = [](double t) { return std::min(0.0, -36.0 + 12.0 * t); };
    const zvcheck::Glide glide =
        zvcheck::glideOf(readHeld(heldMono(voicedNote(kA4, {0.0}, settling)), kA4), 10.0);
    EXPECT_TRUE(glide.glides);
    EXPECT_LT(glide.fromCents, -15.0);
    EXPECT_GT(glide.toCents, -5.0);
    // Out of tune as well: in tune for a second, then sinking 15 cents a second.
    const auto sinking = [](double t) { return std::min(0.0, -15.0 * (t - 1.0)); };
    EXPECT_TRUE(
        zvcheck::glideOf(readHeld(heldMono(voicedNote(kA4, {0.0}, sinking)), kA4), 10.0).glides);
    for (const auto& steady : {voicedNote(kA4, {-14.0}), voicedNote(kA4, {17.0}, [](double t) {
                                   return 30.0 * std::sin(kHeldTwoPi * 5.5 * t);
                               })})
        EXPECT_FALSE(zvcheck::glideOf(readHeld(heldMono(steady), kA4), 10.0).glides);
}

TEST(CentreVerdict, TheWordsThatExcuseAHeldNotesCentre) {
    struct Case {
        const char* notes;
        std::vector<std::string> tags;
        bool moves, metallic;
    };
    const Case cases[] = {
        {"A low, drifting hum: detuned sines an octave down with slow pitch drift from LFO 2.",
         {},
         true,
         false},
        {"A trembling sound whose pitch glides up into tune as it swells.", {}, true, false},
        // Movement without the pitch, or the pitch without movement, says nothing of it.
        {"Three detuned carriers over one soft modulator. Per-note bend glides each voice.",
         {},
         false,
         false},
        {"A steady pitch; the filter sweeps slowly.", {}, false, false},
        {"A raspy sound that sustains while held, bred from Glide Bass: darker.", {}, false, false},
        {"A bell-like key: an inharmonic 3.5 pair.", {}, false, true},
        {"A clangy sound that fades slowly while held, bred from Snarl Bass.", {}, false, true},
        {"A soft pad.", {"Pads", "Metallic"}, false, true},
        {"A soft pad.", {"Bell"}, false, true},
        // A parent's name and a noise of the metal type are no words about the sound.
        {"A throbbing sound that fades slowly while held, bred from Aurora Bells: wider.",
         {},
         false,
         false},
        {"A trembling sound, bred from Root Hum. A metal noise layer runs beneath it.",
         {"Moving"},
         false,
         false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(zvcheck::saysPitchMoves(c.notes), c.moves) << c.notes;
        EXPECT_EQ(zvcheck::saysMetallic(c.notes, c.tags), c.metallic) << c.notes;
    }
}

// The probe's report of held notes that each read as the synthetic one does: D4 and, unless
// `notesHeld` is 1, A4.
zvcheck::ProbeReport reportOfHeld(const std::vector<float>& held, const std::string& notes = "",
                                  std::vector<std::string> tags = {}, int notesHeld = 2) {
    zvcheck::ProbeReport r;
    r.loaded = true;
    r.subSounds = true;
    r.loudness = zvcheck::targetLufs("Keys");
    r.registerDb = {-20.0, -20.0, -20.0};
    r.tailSeconds = 1.0;
    r.notes = notes;
    r.tags = std::move(tags);
    zvcheck::HeldCentre read = readHeld(held, 293.66);
    for (const int16_t key : {62, 69}) {
        read.key = key;
        if (static_cast<int>(r.centres.size()) < notesHeld) r.centres.push_back(read);
    }
    return r;
}

// The three faults of held notes the check excused as having no pitch of their own (a harmonic
// split, or one that moves), each named, unless the words say the pitch moves or the sound is
// metallic; in tune, a chorus passes, and so do the reads of one note alone drifting apart.
TEST(CentreVerdict, AHeldNoteOffCentreOrGlidingFailsUnlessItsWordsSaySo) {
    constexpr double kD4 = 293.66;
    const auto vibrato = [](double t) { return 30.0 * std::sin(kHeldTwoPi * 5.5 * t); };
    const auto settling = [](double t) { return std::min(0.0, -36.0 + 12.0 * t); };
    struct Case {
        const char* what;
        std::vector<float> held;
        const char* fails; // what a failure says; null: passes
        int notesHeld = 2;
    };
    const Case cases[] = {
        {"a one-way detuned pair", heldMono(voicedNote(kD4, {0.0, -28.0})),
         "energy centres more than 10 cents off the key: D4 -14 cents (harmonics -14, -14, -14); "
         "A4 -14 cents"},
        {"a vibrato about a sharp centre", heldMono(voicedNote(kD4, {17.0}, vibrato)),
         "energy centres more than 10 cents off the key: D4 +17 cents"},
        {"a glide into tune", heldMono(voicedNote(kD4, {0.0}, settling)),
         "pitch glides where its words do not say so: D4 from -"},
        {"a chorus in tune", heldMono(voicedNote(kD4, {-12.0, 12.0}, vibrato)), nullptr},
        {"a glide into tune on one note, in tune over its hold",
         heldMono(voicedNote(kD4, {0.0}, [](double t) { return std::min(0.0, -24.0 + 12.0 * t); })),
         nullptr, 1},
    };
    for (const Case& c : cases) {
        const auto failed =
            zvcheck::failedChecks(reportOfHeld(c.held, "", {}, c.notesHeld), {"Keys"}, {});
        if (!c.fails) {
            EXPECT_TRUE(failed.empty()) << c.what << ": " << failed.front().detail;
            continue;
        }
        ASSERT_FALSE(failed.empty()) << c.what;
        EXPECT_TRUE(std::all_of(failed.begin(), failed.end(), [](const zvcheck::Failure& f) {
            return f.check == "pitch";
        })) << c.what;
        EXPECT_TRUE(std::any_of(
            failed.begin(), failed.end(),
            [&](const zvcheck::Failure& f) { return f.detail.find(c.fails) != std::string::npos; }))
            << c.what << ": " << failed[0].detail;
        // Words excuse only what the sound bears out: a glide is a pitch that drifts; a steady
        // detune is not, and none of the three holds partials off a harmonic series.
        const bool moves = c.held.data() == cases[2].held.data();
        for (const auto& [notes, tags, excused] :
             {std::tuple<std::string, std::vector<std::string>, bool>{
                  "Its pitch drifts.", {}, moves},
              {"", {"Metallic"}, false}})
            EXPECT_EQ(
                zvcheck::failedChecks(reportOfHeld(c.held, notes, tags), {"Keys"}, {}).empty(),
                excused)
                << c.what << " with " << notes;
    }
}

// The words that excuse a note off the key hold only where the sound does what they say: a pitch
// that rises where it rises, not where it sits flat; a bell where its partials are off a harmonic
// series, not on a harmonic note tagged Bell.
TEST(CentreVerdict, AnExcuseHoldsOnlyWhereTheSoundBearsItOut) {
    constexpr double kD4 = 293.66;
    const auto rising = [](double t) { return std::min(0.0, -36.0 + 12.0 * t); };
    const auto flatBell = [](double t) {
        return 0.2 * std::sin(kHeldTwoPi * offsetBy(kD4, -20.0) * t) +
               0.15 * std::sin(kHeldTwoPi * 2.76 * kD4 * t) +
               0.12 * std::sin(kHeldTwoPi * 5.4 * kD4 * t);
    };
    struct Case {
        const char* what;
        std::vector<float> held;
        const char* notes;
        std::vector<std::string> tags;
        bool passes;
    };
    const Case cases[] = {
        {"a rise said, rising",
         heldMono(voicedNote(kD4, {0.0}, rising)),
         "Its pitch starts flat and rises toward the key.",
         {},
         true},
        {"a rise said, sitting flat",
         heldMono(voicedNote(kD4, {-20.0})),
         "Its pitch starts about 35 cents flat and rises toward the key.",
         {},
         false},
        {"a fall said, rising",
         heldMono(voicedNote(kD4, {0.0}, rising)),
         "Its pitch falls at the strike.",
         {},
         false},
        {"a bell off a harmonic series", heldMono(flatBell), "", {"Bell"}, true},
        {"a harmonic note tagged Bell", heldMono(voicedNote(kD4, {-20.0})), "", {"Bell"}, false},
        {"a harmonic note tagged Metallic",
         heldMono(voicedNote(kD4, {-20.0})),
         "",
         {"Metallic"},
         false},
    };
    for (const Case& c : cases) {
        const auto failed =
            zvcheck::failedChecks(reportOfHeld(c.held, c.notes, c.tags), {"Keys"}, {});
        EXPECT_EQ(failed.empty(), c.passes)
            << c.what << ": " << (failed.empty() ? "" : failed.front().detail);
        if (c.passes) continue;
        EXPECT_EQ(failed.front().check, "pitch") << c.what << ": " << failed.front().detail;
        // A Metallic tag on a harmonic note is false as well as no excuse.
        const bool metallic = c.tags == std::vector<std::string>{"Metallic"};
        EXPECT_EQ(failed.back().check, metallic ? "tags" : "pitch") << c.what;
    }
}

// A tone whose harmonic series holds under half of its partials' power, two lines off it (a
// resonance, a bar's partials) outweighing it, is read loosely: held off the key alike on three
// notes or more, it fails; in tune, on two notes alone, or swinging about the key, it passes.
TEST(CentreVerdict, AToneOffTheKeyBesideStrongerLinesFailsOnManyNotes) {
    constexpr double kD4 = 293.66;
    const auto beside = [](std::function<double(double)> tone) {
        return heldMono([tone](double t) mutable {
            return tone(t) + 0.45 * std::sin(kHeldTwoPi * 1.41 * kD4 * t) +
                   0.45 * std::sin(kHeldTwoPi * 2.47 * kD4 * t);
        });
    };
    const auto slowSwing = [](double t) { return 40.0 * std::sin(kHeldTwoPi * 0.25 * t); };
    struct Case {
        const char* what;
        std::vector<float> held;
        int notesHeld;
        bool passes;
    };
    const Case cases[] = {
        {"20 cents sharp on four notes", beside(voicedNote(kD4, {20.0})), 4, false},
        {"in tune on four notes", beside(voicedNote(kD4, {0.0})), 4, true},
        {"20 cents sharp on two notes", beside(voicedNote(kD4, {20.0})), 2, true},
        {"swinging slowly about the key", beside(voicedNote(kD4, {0.0}, slowSwing)), 4, true},
    };
    for (const Case& c : cases) {
        zvcheck::ProbeReport r = reportOfHeld({}, "", {}, 0);
        zvcheck::HeldCentre read = readHeld(c.held, kD4);
        ASSERT_LT(read.seriesShare, zvcheck::kSeriesShare) << c.what;
        EXPECT_TRUE(std::isnan(read.hold.cents)) << c.what << ": no centre of its own";
        for (int n = 0; n < c.notesHeld; ++n) {
            read.key = static_cast<int16_t>(50 + 5 * n);
            r.centres.push_back(read);
        }
        const auto failed = zvcheck::failedChecks(r, {"Keys"}, {});
        EXPECT_EQ(failed.empty(), c.passes)
            << c.what << " (" << read.loose.cents << " cents, reads " << read.loose.spread
            << " apart): " << (failed.empty() ? "" : failed.front().detail);
        if (c.passes) continue;
        ASSERT_EQ(failed.size(), 1u) << c.what;
        EXPECT_EQ(failed.front().check, "pitch");
        EXPECT_NE(
            failed.front().detail.find("more than 10 cents sharp, alike on these notes: D3 +20"),
            std::string::npos)
            << failed.front().detail;
    }
}

// A layer held off the key beside one in tune moves one harmonic and hardly the note's centre: a
// note in tune whose second harmonic a layer 89 cents sharp pulls 18 cents sharp (as an operator
// that an envelope's sustain holds off its ratio makes it) centres a few cents sharp over the hold.
// On three notes or more, most of those held, it fails, also where the words say the pitch dives at
// the strike (the reads hold steady after it); on two notes, on three of seven, swaying slowly, or
// in tune, it passes.
TEST(CentreVerdict, AHarmonicHeldSteadilyOffTheKeyFailsOnManyNotes) {
    constexpr double kD4 = 293.66;
    // The note's six harmonics beside a layer of its own an octave up, a quarter as loud.
    const auto layered = [](double layerCents, std::function<double(double)> sway) {
        return heldMono([note = voicedNote(kD4, {0.0}),
                         layer = voicedNote(2 * kD4, {layerCents}, sway)](double t) mutable {
            return note(t) + 0.25 * layer(t);
        });
    };
    const auto sway = [](double t) { return 40.0 * std::sin(kHeldTwoPi * 0.25 * t); };
    struct Case {
        const char* what;
        std::vector<float> held;
        const char* notes;
        int notesHeld;
        bool passes;
        int inTuneHeld = 0; // notes held beside them without the layer
    };
    const Case cases[] = {
        {"a sharp layer on four notes", layered(89.0, nullptr), "", 4, false},
        {"a sharp layer on four notes, a dive said at the strike", layered(89.0, nullptr),
         "Envelope 2 dives its pitch as each note strikes.", 4, false},
        {"a sharp layer on two notes", layered(89.0, nullptr), "", 2, true},
        {"a sharp layer on three notes of seven", layered(89.0, nullptr), "", 3, true, 4},
        {"a layer in tune on four notes", layered(0.0, nullptr), "", 4, true},
        {"a sharp layer swaying slowly", layered(89.0, sway), "", 4, true},
    };
    const zvcheck::HeldCentre inTune = readHeld(layered(0.0, nullptr), kD4);
    for (const Case& c : cases) {
        zvcheck::ProbeReport r = reportOfHeld({}, c.notes, {}, 0);
        zvcheck::HeldCentre read = readHeld(c.held, kD4);
        EXPECT_LT(std::fabs(read.hold.cents), 10.0) << c.what << ": the note's centre";
        for (int n = 0; n < c.notesHeld + c.inTuneHeld; ++n) {
            zvcheck::HeldCentre& held = r.centres.emplace_back(n < c.notesHeld ? read : inTune);
            held.key = static_cast<int16_t>(50 + 5 * n);
        }
        const auto failed = zvcheck::failedChecks(r, {"Keys"}, {});
        EXPECT_EQ(failed.empty(), c.passes)
            << c.what << " (second harmonic " << read.harmonics[1].cents << " cents, reads "
            << read.harmonics[1].spread
            << " apart): " << (failed.empty() ? "" : failed.front().detail);
        if (c.passes) continue;
        ASSERT_EQ(failed.size(), 1u) << c.what;
        EXPECT_EQ(failed.front().check, "pitch");
        EXPECT_NE(failed.front().detail.find("harmonics sits steadily more than 10 cents sharp of "
                                             "the key, alike on these notes: D3 harmonic 2 +18"),
                  std::string::npos)
            << failed.front().detail;
    }
}

// A held note of sines at the given frequencies and levels (dB under full scale), each on both
// channels.
std::vector<float> sines(std::vector<std::pair<double, double>> lines) {
    return heldMono([lines](double t) {
        double s = 0.0;
        for (const auto& [hz, db] : lines)
            s += std::pow(10.0, db / 20.0) * std::sin(kHeldTwoPi * hz * t);
        return s;
    });
}

// The strongest line at each of the sub's places, an octave and two octaves under the key,
// against the key's own fundamental, a case per shape: what a sub (a square's odd harmonics with
// it), a detuned key, a low modulator's line, a sound voiced an octave down (with a sub two
// octaves down beneath its root) or a sub too low to be heard make of it.
TEST(PitchCentre, ASubUnderTheKeyIsWeighedAgainstTheKeysOwnFundamental) {
    constexpr double kE3 = 164.81, kE1 = 41.2;
    constexpr double kNone = -INFINITY;
    struct Case {
        const char* what;
        std::vector<float> held;
        double hz;
        std::array<double, zvcheck::kSubPlaces> db; // an octave and two octaves down
    };
    const Case cases[] = {
        {"the key alone", sines({{kE3, -20.0}, {2 * kE3, -26.0}}), kE3, {kNone, kNone}},
        {"a sub an octave down, 1 dB over the key",
         sines({{kE3 / 2, -18.0}, {kE3, -19.0}, {2 * kE3, -25.0}}),
         kE3,
         {1.0, kNone}},
        {"a sub two octaves down, 6 dB under the key",
         sines({{kE3 / 4, -26.0}, {kE3, -20.0}, {2 * kE3, -26.0}}),
         kE3,
         {kNone, -6.0}},
        // A key sounded by two voices 15 cents either side weighs as both: the sub, as loud as
        // one of them, lies 3 dB under.
        {"a detuned key over a sub as loud as one voice",
         heldMono([](double t) {
             return 0.1 * (std::sin(kHeldTwoPi * offsetBy(kE3, -15.0) * t) +
                           std::sin(kHeldTwoPi * offsetBy(kE3, 15.0) * t) +
                           std::sin(kHeldTwoPi * kE3 / 2 * t));
         }),
         kE3,
         {-3.0, kNone}},
        // A low modulator's line a fourth under the key is colour, not a sub.
        {"a line at three quarters of the key",
         sines({{0.75 * kE3, -16.0}, {kE3, -20.0}}),
         kE3,
         {kNone, kNone}},
        // Voiced an octave down, its root outweighs the key's partial (its second) as a sub
        // would: which of the two made it, the note with its sub silenced tells. A sub two
        // octaves down under that root is read at its own place, not hidden by the root.
        {"a sound voiced an octave down",
         sines({{kE3 / 2, -12.0}, {kE3, -24.0}, {1.5 * kE3, -20.0}}),
         kE3,
         {12.0, kNone}},
        {"a sub two octaves down under a sound voiced an octave down",
         sines({{kE3 / 4, -21.0}, {kE3 / 2, -12.0}, {kE3, -24.0}, {1.5 * kE3, -20.0}}),
         kE3,
         {12.0, 3.0}},
        // A square sub an octave down has its third harmonic at one and a half times the key:
        // it does not hide the sub.
        {"a square sub an octave down",
         sines({{kE3 / 2, -12.0}, {kE3, -20.0}, {1.5 * kE3, -21.5}, {2 * kE3, -26.0}}),
         kE3,
         {8.0, kNone}},
        // Under E1, the sub's places lie under 30 Hz: felt, not heard, and judged as such apart.
        {"E1's sub an octave down",
         sines({{kE1 / 2, -12.0}, {kE1, -20.0}, {2 * kE1, -26.0}}),
         kE1,
         {kNone, kNone}},
    };
    for (const Case& c : cases) {
        const zvcheck::HeldCentre read = readHeld(c.held, c.hz);
        for (size_t at = 0; at < zvcheck::kSubPlaces; ++at) {
            const double db = read.subs[at].overKeyDb;
            if (std::isinf(c.db[at]))
                EXPECT_EQ(db, c.db[at]) << c.what << ", place " << at;
            else
                EXPECT_NEAR(db, c.db[at], 0.5) << c.what << ", place " << at;
        }
    }
}

// What the sub adds to the line under the key: the note held with its sub and with it silenced.
// A sub that sounds the whole line adds without bound; one doubling the operators' own root as
// loud adds 6 dB; where the operators sound the line alone, the sub adds nothing.
TEST(PitchCentre, WhatTheSubAddsIsHeardAgainstTheNoteWithItSilenced) {
    constexpr double kD3 = 146.83;
    const auto at = [](const std::vector<float>& with, const std::vector<float>& without) {
        return zvcheck::subAddedDb(with, without, kHeldRate,
                                   size_t(zvcheck::kCentreFrom * kHeldRate), with.size() / 2,
                                   kD3 / 2);
    };
    const auto key = sines({{kD3, -20.0}, {2 * kD3, -26.0}});
    const auto subbed = sines({{kD3 / 2, -12.0}, {kD3, -20.0}, {2 * kD3, -26.0}});
    const auto voicedLow = sines({{kD3 / 2, -12.0}, {kD3, -20.0}});
    EXPECT_GT(at(subbed, key), 40.0);
    EXPECT_NEAR(at(heldMono([](double t) {
                       return 2.0 * std::pow(10.0, -12.0 / 20.0) *
                              std::sin(kHeldTwoPi * kD3 / 2 * t);
                   }),
                   sines({{kD3 / 2, -12.0}})),
                6.0, 0.2);
    EXPECT_NEAR(at(voicedLow, voicedLow), 0.0, 0.1);
}

// A harmonic series standing on a half or a quarter of the key, its root against the key's own
// partial: an organ's sine an octave down over the key's faint partial, a clean series two
// octaves down without the key, and what stands on the key (a note, one with a faint line an
// octave down for colour, a noise).
TEST(PitchCentre, ASeriesStandingUnderTheKeyIsHeardThere) {
    constexpr double kD4 = 293.66;
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 1.0);
    struct Case {
        const char* what;
        std::vector<float> held;
        int octaves;
        double rootOverKeyDb;
    };
    const Case cases[] = {
        {"a sine an octave down over the key's faint partial",
         sines({{kD4 / 2, -12.0}, {kD4, -64.0}, {1.5 * kD4, -30.0}, {2 * kD4, -36.0}}), 1, 52.0},
        // Its fourth harmonic is the key's partial, 12 dB under its root.
        {"a clean series two octaves down", heldMono(voicedNote(kD4 / 4, {0.0})), 2, 12.0},
        {"the key's own series", heldMono(voicedNote(kD4, {0.0})), 0, 0.0},
        {"a faint line an octave down for colour",
         sines({{kD4 / 2, -40.0}, {kD4, -12.0}, {2 * kD4, -18.0}, {3 * kD4, -24.0}}), 0, 0.0},
        {"a noise", heldMono([&](double) { return 0.2 * noise(random); }), 0, 0.0},
    };
    for (const Case& c : cases) {
        const zvcheck::LowSeries low = readHeld(c.held, kD4).low;
        EXPECT_EQ(low.octaves, c.octaves) << c.what;
        if (c.octaves > 0) {
            EXPECT_NEAR(low.rootOverKeyDb, c.rootOverKeyDb, 1.0) << c.what;
        }
    }
}

// A note whose pitch steps with a sequencer (the key, a fifth up, an octave up, a fifth up, 134
// ms each) or swings two semitones with an LFO spends much of its hold off the key; one in tune,
// in a vibrato of 30 cents, under a filter sweeping its harmonics 20 dB or over a sub does not.
TEST(PitchCentre, APitchMovedOffTheKeyIsReadStretchByStretch) {
    constexpr double kE2 = 82.41, kD4 = 293.66;
    const auto steps = [](double t) {
        constexpr double kCents[] = {0.0, 702.0, 1200.0, 702.0};
        return kCents[static_cast<size_t>(t / 0.134) % 4];
    };
    const auto swings = [](double t) { return 200.0 * std::sin(kHeldTwoPi * 2.0 * t); };
    const auto vibrato = [](double t) { return 30.0 * std::sin(kHeldTwoPi * 5.5 * t); };
    const auto sweep = [](double t) {
        double s = 0.0;
        const double open = 0.5 + 0.5 * std::sin(kHeldTwoPi * 3.0 * t);
        for (int k = 1; k <= 6; ++k)
            s +=
                std::sin(kHeldTwoPi * kD4 * k * t) * 0.25 / k * std::pow(0.1, (k - 1) * (1 - open));
        return s;
    };
    struct Case {
        const char* what;
        std::vector<float> held;
        double hz;
        bool moves;
    };
    const Case cases[] = {
        {"a sequencer stepping by fifths on E2", heldMono(voicedNote(kE2, {0.0}, steps)), kE2,
         true},
        {"a sequencer stepping by fifths on D4", heldMono(voicedNote(kD4, {0.0}, steps)), kD4,
         true},
        {"an LFO swinging two semitones", heldMono(voicedNote(kD4, {0.0}, swings)), kD4, true},
        {"in tune", heldMono(voicedNote(kD4, {0.0})), kD4, false},
        {"a vibrato of 30 cents", heldMono(voicedNote(kD4, {0.0}, vibrato)), kD4, false},
        {"a filter sweeping the harmonics", heldMono(sweep), kD4, false},
        {"over a sub an octave down", heldMono([f = voicedNote(kE2, {0.0})](double t) mutable {
             return f(t) + 0.3 * std::sin(kHeldTwoPi * kE2 / 2 * t);
         }),
         kE2, false},
    };
    for (const Case& c : cases) {
        const double share = readHeld(c.held, c.hz).offKeyShare;
        if (c.moves)
            EXPECT_GE(share, zvcheck::Limits{}.movedShare) << c.what;
        else
            EXPECT_LT(share, 0.02) << c.what;
    }
}

// The verdict on held notes from E1 to C5 whose sub outweighs the key (the line the sub adds, not
// the operators' own), on held notes whose pitch moves where the words do not say so (on two
// notes or more), and on held notes whose series stands under the key (on two notes or more);
// each names the notes and their figures.
TEST(CentreVerdict, ANoteHeardLowOrAPitchThatMovesUnsaidFails) {
    constexpr double kOperators = 0.0, kSub = INFINITY; // what the sub adds to the line
    struct Held {
        int16_t key;
        double subOverKeyDb, offKeyShare;
        double subAddedDb = kSub;
        zvcheck::LowSeries low = {};
    };
    struct Case {
        const char* what;
        std::vector<Held> held;
        const char* notes;
        const char* check; // null: passes
        const char* detail;
        bool subSounds = true;
        double subUnder = 2.0; // the key over the sub's line
        bool hard = false;     // held at velocity 127 (the held notes' velocity reads nothing)
    };
    const zvcheck::LowSeries octaveDown{1, 30.0}, twoDown{2, 40.0};
    // D3 and D4, their series standing under the key as `low` says, no sub over them.
    const auto onD3AndD4 = [](zvcheck::LowSeries low, double offKeyShare = 0.0) {
        return std::vector<Held>{{50, -INFINITY, offKeyShare, NAN, low},
                                 {62, -INFINITY, offKeyShare, NAN, low}};
    };
    const Case cases[] = {
        {"a sub 1 dB over E3 and A2",
         {{45, 1.4, 0.0}, {52, 1.0, 0.0}, {64, -3.0, 0.0}},
         "",
         "sub-over-key",
         "so the note is heard low: A2 +1.4 dB (55.0 Hz, an octave down); E3 +1.0 dB (82.4 Hz, "
         "an octave down)"},
        // Velocity may raise a sub that the held notes' velocity leaves under the key.
        {"a sub over E3 and A2 at velocity 127 alone",
         {{45, 1.4, 0.0}, {52, 1.0, 0.0}},
         "",
         "sub-over-key",
         "heard low: A2 at velocity 127 +1.4 dB (55.0 Hz, an octave down); E3 at velocity 127",
         true,
         2.0,
         true},
        // The same lines from operators voiced an octave down, no sub oscillator sounding.
        {"no sub", {{45, 1.4, 0.0}, {52, 1.0, 0.0}}, "", nullptr, "", false},
        // A sub under a line the operators sound an octave down adds little to it.
        {"a sub beside operators voiced low",
         {{45, 1.4, 0.0, 1.0}, {52, 1.0, 0.0, kOperators}},
         "",
         nullptr,
         ""},
        // A square sub an octave down: no line at the key, the sub's the strongest under it.
        {"a sub where the key has no line",
         {{62, 100.0, 0.0}, {69, 98.0, 0.0}},
         "",
         "sub-over-key",
         "D4 +100.0 dB"},
        {"a sub just under the key", {{28, -0.2, 0.0}, {72, -0.5, 0.0}}, "", nullptr, ""},
        // Over C5 a sub adds weight to a high note rather than taking it down.
        {"a sub over D5 alone", {{74, 5.0, 0.0}}, "", nullptr, ""},
        {"a pitch stepping on two notes",
         {{40, -6.0, 0.3}, {52, -6.0, 0.25}},
         "A warm sound that sustains while held.",
         "pitch-moves",
         "(share of the hold): E2 30 %; E3 25 %"},
        {"a pitch stepping, said",
         {{40, -6.0, 0.3}},
         "Its pitch steps with the sequencer.",
         nullptr,
         ""},
        // Words of a voicing excuse the sub's line as far down as they say, no further; nor does
        // a dive that the hold does not show.
        {"a sub an octave under E3, said to be voiced so",
         {{52, 3.0, 0.0}},
         "A rusty drone voiced an octave down.",
         nullptr,
         ""},
        {"a sub two octaves under E3, said to be voiced an octave down",
         {{52, 3.0, 0.0}},
         "A rusty drone voiced an octave down.",
         "sub-over-key",
         "E3 +3.0 dB (41.2 Hz, two octaves down)",
         true,
         4.0},
        {"a sub over E3 under a pitch that dives at the strike",
         {{52, 3.0, 0.0}},
         "A cinematic hit: a pitch dive two octaves down.",
         "sub-over-key",
         "E3 +3.0 dB"},
        {"a sub over E3 under a pitch that dives through the hold",
         {{52, 3.0, 0.3}},
         "A cinematic hit: a pitch dive two octaves down.",
         nullptr,
         ""},
        {"a pitch off the key for a moment", {{40, -6.0, 0.05}, {52, -6.0, 0.3}}, "", nullptr, ""},
        // Voiced an octave down, half its partials lie off the key's harmonics.
        {"off the key's series where voiced an octave down", onD3AndD4(octaveDown, 0.3),
         "A trembling sound. It is voiced an octave down.", nullptr, ""},
        {"a series an octave down on two notes", onD3AndD4(octaveDown), "", "series-under-key",
         "heard low: D3 an octave down, its root +30 dB over the key; D4 an octave down"},
        {"a series an octave down on two notes at velocity 127", onD3AndD4(octaveDown), "",
         "series-under-key", "held alone at velocity 127, its harmonic series stands under the key",
         true, 2.0, true},
        {"a series an octave down, said", onD3AndD4(octaveDown),
         "A dusky drone. It is voiced an octave down.", nullptr, ""},
        {"a series two octaves down, said to be one", onD3AndD4(twoDown),
         "A dusky drone. It is voiced an octave down.", "series-under-key",
         "D3 two octaves down, its root +40 dB"},
        {"a series two octaves down, said", onD3AndD4(twoDown), "A drone voiced two octaves down.",
         nullptr, ""},
        {"a faint octave under the key", onD3AndD4({1, 3.0}), "", nullptr, ""},
        {"a series an octave down on one note",
         {{50, -INFINITY, 0.0, NAN, octaveDown}},
         "",
         nullptr,
         ""},
    };
    for (const Case& c : cases) {
        zvcheck::ProbeReport r = reportOfHeld(heldMono(voicedNote(293.66, {0.0})), c.notes);
        r.subSounds = c.subSounds;
        const zvcheck::HeldCentre held = r.centres.front();
        for (const Held& h : c.held) {
            zvcheck::HeldCentre& centre = (c.hard ? r.hardCentres : r.centres).emplace_back(held);
            centre.key = h.key;
            centre.subs[c.subUnder > 2.0 ? 1 : 0] = {zvcheck::keyHz(h.key) / c.subUnder,
                                                     h.subOverKeyDb, h.subAddedDb};
            centre.offKeyShare = h.offKeyShare;
            centre.low = h.low;
        }
        const auto failed = zvcheck::failedChecks(r, {"Keys"}, {});
        if (!c.check) {
            EXPECT_TRUE(failed.empty()) << c.what << ": " << failed.front().detail;
            continue;
        }
        ASSERT_EQ(failed.size(), 1u) << c.what << ": " << failed[0].detail;
        EXPECT_EQ(failed[0].check, c.check) << c.what;
        EXPECT_NE(failed[0].detail.find(c.detail), std::string::npos) << failed[0].detail;
    }
}

} // namespace
