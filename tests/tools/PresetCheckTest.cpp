// The preset check's measuring pieces: the loudness meter against sines of known level and its
// gates, the spectral print, and the verdict on a preset's report.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "support/TempDir.h"
#include "tools/presetcheck/BredColour.h"
#include "tools/presetcheck/CheckLists.h"
#include "tools/presetcheck/Loudness.h"
#include "tools/presetcheck/PresetVerdict.h"
#include "tools/presetcheck/SpectralPrint.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>

namespace {

constexpr double kCheckRate = 48000.0;

// Interleaved stereo: a sine of `amplitude` at `hz` in both channels for `seconds`.
std::vector<float> sine(double hz, double amplitude, double seconds, double rate = kCheckRate) {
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
    const double at1k = zvcheck::integratedLoudness(sine(1000.0, 0.1, 2.0), kCheckRate);
    EXPECT_LT(zvcheck::integratedLoudness(sine(30.0, 0.1, 2.0), kCheckRate), at1k - 3.0);
    // The head shelf: about +4 dB at 8 kHz, of which 0.7 dB already act at 1 kHz.
    EXPECT_NEAR(zvcheck::integratedLoudness(sine(8000.0, 0.1, 2.0), kCheckRate), at1k + 3.3, 0.3);
}

TEST(Loudness, GatesLeaveOutSilenceAndPassagesFarBelowTheRest) {
    const auto tone = sine(997.0, 0.1, 2.0); // -20 LUFS
    const std::vector<float> silence(2 * size_t(kCheckRate * 4.0), 0.0f);
    // Only the blocks that straddle the end of the tone count beside it.
    const double withSilence = zvcheck::integratedLoudness(joined(tone, silence), kCheckRate);
    EXPECT_NEAR(withSilence, -20.0, 0.5);
    // 30 dB below: under the relative gate, so it counts no more than silence; 6 dB below
    // passes the gate and pulls the result down.
    EXPECT_NEAR(zvcheck::integratedLoudness(joined(tone, sine(997.0, 0.00316, 4.0)), kCheckRate),
                withSilence, 0.05);
    EXPECT_LT(zvcheck::integratedLoudness(joined(tone, sine(997.0, 0.05, 4.0)), kCheckRate), -23.0);
    EXPECT_EQ(zvcheck::integratedLoudness(silence, kCheckRate), -INFINITY);
    EXPECT_EQ(zvcheck::integratedLoudness(sine(997.0, 0.5, 0.3), kCheckRate), -INFINITY);
}

TEST(SpectralPrint, PutsASineInItsThirdOctaveBandAtItsLevel) {
    const auto bands =
        zvcheck::bandLevels(sine(1000.0, 0.5, 1.0), kCheckRate, 0, size_t(kCheckRate));
    ASSERT_EQ(bands.size(), 28u);
    EXPECT_NEAR(bands[15], -3.0, 0.5); // 1 kHz: both channels of 0.5 sum to a full-scale sine
    EXPECT_LT(bands[10], bands[15] - 40.0);
    EXPECT_LT(bands[20], bands[15] - 40.0);
    const auto octaveUp =
        zvcheck::bandLevels(sine(2000.0, 0.5, 1.0), kCheckRate, 0, size_t(kCheckRate));
    EXPECT_GT(zvcheck::printDistance(bands, octaveUp), 10.0);
    EXPECT_DOUBLE_EQ(zvcheck::printDistance(bands, bands), 0.0);
}

// Notes held alone as a Keys preset's are: C2, A4 and the folder's register, D4.
std::vector<zvcheck::HeldNote> keysHolds() {
    std::vector<zvcheck::HeldNote> holds;
    for (int16_t key : {36, 69, 62}) {
        zvcheck::HeldNote& h = holds.emplace_back();
        h.key = key;
        h.shape.attackSeconds = 0.01;
        h.shape.levelDb = {-2.0, -4.0, -6.0};
        h.shape.peakDb = -8.0;
        h.centreHz = 1500.0;
    }
    return holds;
}

zvcheck::ProbeReport goodReport() {
    zvcheck::ProbeReport good;
    good.loaded = true;
    good.name = "Glass Keys";
    good.loudness = -14.0;
    good.truePeakDb = -1.5;
    good.registerDb = {-20.0, -25.0, -30.0};
    good.tailSeconds = 2.0;
    good.offsetDb = -120.0;
    good.layers = {{441.0, 0.95, 12, 1, 441.0, 1}}; // 4 cents sharp
    good.strongest = {{441.0, 0.5}, 8.0};
    good.pressureDistance = good.bendDistance = 3.0;
    good.hardTruePeakDb = -0.2;
    good.fastTruePeakDb = -0.7;
    good.shortNoteDb = -10.0;
    good.tags = {"Keys", "Sustaining", "Bright"};
    good.holds = keysHolds();
    return good;
}

zvcheck::HeldNote& heldOf(zvcheck::ProbeReport& r, int16_t key) {
    return *std::find_if(r.holds.begin(), r.holds.end(),
                         [&](const zvcheck::HeldNote& h) { return h.key == key; });
}

// A Keys preset, alone but for a folder whose median centre on D4 is 1200 Hz.
zvcheck::Surroundings keys(double nearest = 5.0) {
    return {"Keys", nearest, true, 1200.0};
}

// A sound's spectral centre on the keys a Keys preset holds (C2, D3, A3, D4, E4, A4, C5, D5),
// `ratios` times `base` on each.
std::vector<zvcheck::KeyCentre> brightness(const std::vector<double>& ratios, double base = 800.0) {
    std::vector<zvcheck::KeyCentre> keys;
    const int16_t held[] = {36, 50, 57, 62, 64, 69, 72, 74};
    for (size_t i = 0; i < ratios.size() && i < std::size(held); ++i)
        keys.push_back({held[i], base * ratios[i]});
    return keys;
}

// The parent a bred Keys preset is weighed against: 800 Hz on every key.
const std::vector<zvcheck::KeyCentre> kParent = brightness(std::vector<double>(8, 1.0));

zvcheck::Surroundings bredKeys() {
    zvcheck::Surroundings around = keys();
    around.bredFrom = &kParent;
    return around;
}

TEST(PresetVerdict, NamesEveryCheckAReportFails) {
    const zvcheck::ProbeReport good = goodReport();
    const zvcheck::Limits limits;
    EXPECT_TRUE(zvcheck::failedChecks(good, keys(), limits).empty());

    struct Case {
        const char* what;
        void (*spoil)(zvcheck::ProbeReport&);
        zvcheck::Surroundings around;
        const char* check;
    };
    const auto mpe = zvcheck::Surroundings{"MPE", 5.0, true, NAN};
    const Case cases[] = {
        {"unloadable", [](auto& r) { r.loaded = false; }, keys(), "load"},
        {"NaN", [](auto& r) { r.nonFinite = 3; }, keys(), "non-finite"},
        {"too quiet", [](auto& r) { r.loudness = -17.5; }, keys(), "loudness"},
        {"too loud", [](auto& r) { r.loudness = -10.5; }, keys(), "loudness"},
        {"silent", [](auto& r) { r.loudness = -INFINITY; }, {"FX", 5.0, false, NAN}, "loudness"},
        {"on the limiter", [](auto& r) { r.nearCeilingPercent = 1.5; }, keys(), "limiter"},
        {"over between samples", [](auto& r) { r.truePeakDb = -0.5; }, keys(), "true-peak"},
        {"silent high", [](auto& r) { r.registerDb[2] = -80.0; }, keys(), "silent-register"},
        {"low C far over C6",
         [](auto& r) {
             r.registerDb = {-20.0, -15.0, -28.0};
         },
         keys(), "register-balance"},
        {"rings too long", [](auto& r) { r.tailSeconds = 5.5; }, keys(), "tail"},
        {"rings too long at twice the rate", [](auto& r) { r.doubleRateTailSeconds = 5.5; }, keys(),
         "tail"},
        // The velocity-127 chord drives the effects harder than the test phrase does.
        {"rings too long after a loud chord", [](auto& r) { r.loudTailSeconds = 5.2; }, keys(),
         "tail"},
        {"named mono, playing poly",
         [](auto& r) {
             r.name = "Clear Mono Bass";
             r.voiceMode = "Poly";
         },
         keys(), "voice-mode"},
        {"named poly, playing one note at a time",
         [](auto& r) {
             r.name = "Wide Poly Pad";
             r.voiceMode = "Mono";
         },
         keys(), "voice-mode"},
        {"named legato, retriggering",
         [](auto& r) {
             r.name = "Legato Lead";
             r.voiceMode = "Retrig";
         },
         keys(), "voice-mode"},
        {"offset in silence", [](auto& r) { r.offsetDb = -46.0; }, keys(), "dc-offset"},
        {"never sleeps", [](auto& r) { r.restSeconds = NAN; }, keys(), "rest"},
        {"line under both notes", [](auto& r) { r.fixedLineHz = 15900.0; }, keys(), "high-line"},
        {"line with the rate", [](auto& r) { r.rateLineHz = 15900.0; }, keys(), "high-line"},
        {"ticks",
         [](auto& r) {
             r.ticks = {6, 1.11, 1.1};
         },
         keys(), "ticks"},
        {"flat", [](auto& r) { r.layers[0].hz = 431.5; }, keys(), "pitch"},
        {"sharp an octave down", [](auto& r) { r.layers[0].hz = 222.0; }, keys(), "pitch"},
        {"over 0 dBTP played harder", [](auto& r) { r.hardTruePeakDb = 0.3; }, keys(),
         "hard-true-peak"},
        // The staccato arpeggio or the repeated note at velocity 110, at either rate.
        {"over -0.5 dBTP played fast", [](auto& r) { r.fastTruePeakDb = -0.4; }, keys(),
         "fast-true-peak"},
        // The strongest of two layers 72 cents flat beside one in tune.
        {"flat layer",
         [](auto& r) {
             r.layers = {{422.1, 0.7, 8, 1, 422.1, 1}, {440.0, 0.3, 4, 1, 440.0, 1}};
         },
         keys(), "pitch"},
        {"strongest partial sharp, alone", [](auto& r) { r.layers[0].strongestHz = 443.4; }, keys(),
         "pitch"},
        // A partial 12 dB above sidebands that pull the layer's fit into tune, 37 cents flat.
        {"strongest partial standing clear, flat",
         [](auto& r) {
             r.strongest = {{430.6, 0.5}, 12.0};
         },
         keys(), "pitch"},
        {"weaker layer beating",
         [](auto& r) {
             r.layers = {{440.0, 0.6, 8, 1, 440.0, 1}, {452.0, 0.3, 6, 1, 452.0, 1}};
         },
         keys(), "pitch"},
        {"decaying that holds",
         [](auto& r) {
             r.tags = {"Keys", "Decaying"};
         },
         keys(), "tags"},
        {"sustaining that falls", [](auto& r) { heldOf(r, 36).shape.levelDb[1] = -24.0; }, keys(),
         "tags"},
        // Within the 2 dB margin of the 20 dB a sustaining sound never falls.
        {"sustaining that nearly falls", [](auto& r) { heldOf(r, 69).shape.levelDb[1] = -18.5; },
         keys(), "tags"},
        // Only the folder's own register, D4, falls.
        {"sustaining that falls on the register",
         [](auto& r) { heldOf(r, 62).shape.levelDb[1] = -21.0; }, keys(), "tags"},
        {"swelling at once",
         [](auto& r) {
             r.tags = {"Keys", "Swelling"};
         },
         keys(), "tags"},
        {"bright but dark", [](auto& r) { heldOf(r, 69).centreHz = 380.0; }, keys(), "tags"},
        {"dark but bright",
         [](auto& r) {
             r.tags = {"Keys", "dark"};
         },
         keys(), "tags"},
        // Bright on A4 by the fixed limit, but duller on D4 than most of the folder, or brighter
        // by too little to tell (the margin is 5 %).
        {"bright under the folder's median", [](auto& r) { heldOf(r, 62).centreHz = 900.0; },
         keys(), "tags"},
        {"bright by a hair", [](auto& r) { heldOf(r, 62).centreHz = 1240.0; }, keys(), "tags"},
        // A word of colour in the name or in the words the notes open with, judged as a tag: on
        // A4, then on the register against the folder.
        {"named bright, duller than its folder",
         [](auto& r) {
             r.name = "Bright Keys";
             r.tags = {"Keys", "Sustaining"};
             heldOf(r, 62).centreHz = 1100.0;
         },
         keys(), "words"},
        {"described dark, bright on A4",
         [](auto& r) {
             r.tags = {"Keys", "Sustaining"};
             r.notes = "A dark, soft key: a sine under a felt hammer.";
         },
         keys(), "words"},
        {"a stab that speaks late",
         [](auto& r) {
             r.name = "Brass Stab";
             r.shortNoteDb = -21.0;
         },
         keys(), "short-note"},
        {"a bass an octave up", [](auto& r) { r.holds[0].rootDb = -38.0; }, keys(), "bass-root"},
        {"a sub outweighing the note on E1",
         [](auto& r) {
             r.holds[2].key = 28;
             r.holds[2].underHeardDb = -4.0;
         },
         keys(), "below-30-hz"},
        // Played at velocity 127, the velocity raising the sub.
        {"a sub outweighing the note on E1 played hard",
         [](auto& r) {
             r.holds[2].key = 28;
             r.holds[2].underHeardDb = -8.6;
             r.holds[2].hardUnderHeardDb = -5.2;
         },
         keys(), "below-30-hz"},
        // Partials holding no series of their own, but one around the key 30 cents sharp of it
        // on each of three notes.
        {"a series around the key sharp on every note",
         [](auto& r) {
             for (const int16_t key : {50, 62, 69}) {
                 zvcheck::HeldCentre& held = r.centres.emplace_back();
                 held.key = key;
                 held.near = {30.0, 0, 0.33};
             }
         },
         keys(), "pitch"},
        // Held D4's energy centred 14 cents flat, over the hold and in every stretch of it.
        {"a held note centred flat",
         [](auto& r) {
             zvcheck::HeldCentre flat;
             flat.key = 62;
             flat.hold.cents = -14.0;
             for (zvcheck::PitchCentre& stretch : flat.reads)
                 stretch.cents = -14.0;
             r.centres = {flat};
         },
         keys(), "pitch"},
        {"a swell the notes overstate",
         [](auto& r) {
             r.tags = {"Keys", "Sustaining"};
             r.notes = "A soft sound that swells in over 2.6 s and holds.";
             for (auto& h : r.holds)
                 h.shape.attackSeconds = 0.7;
         },
         keys(), "notes"},
        {"a fall the register does not make",
         [](auto& r) {
             r.tags = {"Keys"};
             r.notes = "Struck, it falls 20 dB in 1.1 s.";
             // A4 stays 20 dB down from 1.1 s, D4 never does.
             std::vector<float>& a4 = heldOf(r, 69).shape.contourDb;
             a4.assign(110, 0.0f);
             a4.resize(350, -30.0f);
             heldOf(r, 62).shape.contourDb.assign(350, 0.0f);
         },
         keys(), "notes"},
        // What a bred sound's notes say of its colour against its parent, held alone on the
        // keys both hold: the way, the figure and a parent to weigh it against.
        {"bred brighter, darker held",
         [](auto& r) {
             r.notes = "A key, bred from Velour Pad: brighter (50 % higher spectral centre).";
             r.brightness = brightness({0.62, 0.65, 0.66, 0.65, 0.63, 0.65, 0.7, 1.1});
         },
         bredKeys(), "notes"},
        {"bred brighter by a figure far over what it is",
         [](auto& r) {
             r.notes = "A key, bred from Velour Pad: brighter (399 % higher spectral centre).";
             r.brightness = brightness(std::vector<double>(8, 1.3));
         },
         bredKeys(), "notes"},
        {"bred darker on a few keys only",
         [](auto& r) {
             r.notes = "A key, bred from Velour Pad: darker, wider.";
             r.brightness = brightness({0.7, 0.8, 1.2, 1.3, 1.1, 1.2, 0.9, 1.05});
         },
         bredKeys(), "notes"},
        {"bred darker from no preset beside it",
         [](auto& r) {
             r.notes = "A key, bred from Velour Pad: darker (20 % lower spectral centre).";
             r.brightness = brightness(std::vector<double>(8, 0.8));
         },
         keys(), "notes"},
        {"copy", [](auto&) {}, keys(1.0), "near-copy"},
        {"deaf to pressure", [](auto& r) { r.pressureDistance = 0.2; }, mpe, "pressure"},
        {"deaf to bend", [](auto& r) { r.bendDistance = NAN; }, mpe, "bend"},
    };
    for (const Case& c : cases) {
        zvcheck::ProbeReport r = good;
        c.spoil(r);
        const auto failed = zvcheck::failedChecks(r, c.around, limits);
        ASSERT_EQ(failed.size(), 1u) << c.what << ": " << (failed.empty() ? "" : failed[0].detail);
        EXPECT_EQ(failed[0].check, c.check) << c.what << ": " << failed[0].detail;
    }
}

TEST(PresetVerdict, PassesWhatEachCheckAllows) {
    const zvcheck::ProbeReport good = goodReport();
    const zvcheck::Limits limits;
    const auto passes = [&](const zvcheck::ProbeReport& r, const zvcheck::Surroundings& around) {
        const auto failed = zvcheck::failedChecks(r, around, limits);
        return failed.empty() ? std::string() : failed[0].check + ": " + failed[0].detail;
    };
    // Each folder has its own target; a sound with no harmonic series has no pitch to miss; a
    // preset given a longer ring is judged by it.
    zvcheck::ProbeReport quietFx = good;
    quietFx.loudness = zvcheck::targetLufs("FX") - 2.0;
    EXPECT_EQ(passes(quietFx, {"FX", 5.0, false, NAN}), "");
    EXPECT_NE(passes(quietFx, {"Bass", 5.0, false, NAN}), "");
    zvcheck::ProbeReport bell = good;
    bell.layers = {{431.5, 0.4, 5, 1, 431.5, 1}};
    EXPECT_EQ(passes(bell, keys()), "");
    // A layer a just major third off the note, as a 1:3.5 FM pair makes; a fundamental split by
    // detuned voices, heard at its centre; a weaker layer far from the strongest. All in tune.
    for (const std::vector<zvcheck::Layer>& layers :
         {std::vector<zvcheck::Layer>{{1100.0, 0.6, 9, 1, 1100.0, 1}},
          std::vector<zvcheck::Layer>{{440.5, 0.9, 16, 1, 436.0, 2}},
          std::vector<zvcheck::Layer>{{440.0, 0.6, 9, 1, 440.0, 1},
                                      {311.0, 0.3, 5, 1, 311.0, 1}}}) {
        zvcheck::ProbeReport tuned = good;
        tuned.layers = layers;
        EXPECT_EQ(passes(tuned, keys()), "") << layers[0].hz;
    }
    // A strongest partial on the seventh harmonic, or off but not standing clear of the rest.
    for (const zvcheck::Standout top :
         {zvcheck::Standout{{3080.0, 0.5}, 12.0}, zvcheck::Standout{{430.6, 0.5}, 4.0}}) {
        zvcheck::ProbeReport r = good;
        r.strongest = top;
        EXPECT_EQ(passes(r, keys()), "") << top.partial.hz;
    }
    // A struck sound that falls on every key, a pad that swells in on every key, a gate that
    // pulses at full level: each as tagged.
    zvcheck::ProbeReport struck = good;
    struck.tags = {"Keys", "Decaying", "Dark"};
    for (zvcheck::HeldNote& held : struck.holds) {
        held.shape.levelDb = {-12.0, -30.0, -48.0};
        held.centreHz = 420.0;
    }
    EXPECT_EQ(passes(struck, keys()), "");
    zvcheck::ProbeReport pad = good;
    pad.tags = {"Pads", "Swelling", "Sustaining"};
    for (zvcheck::HeldNote& held : pad.holds)
        held.shape.attackSeconds = 0.9;
    EXPECT_EQ(passes(pad, {"Pads", 5.0, false, NAN}), "");
    zvcheck::ProbeReport hall = good;
    hall.tailLimit = 12.0;
    hall.tailSeconds = 11.0;
    hall.loudTailSeconds = 11.8;
    EXPECT_EQ(passes(hall, keys()), "");
    // A name's voice mode as played: mono in either mode that plays one note at a time; words
    // that only begin like one name none ("Monolith", "Polygon").
    for (const auto& [name, mode] :
         {std::pair{"Clear Mono Bass", "Retrig"}, std::pair{"Rough Mono Bass", "Mono"},
          std::pair{"Wide Poly Pad", "Poly"}, std::pair{"Retrig Lead", "Retrig"},
          std::pair{"Monolith Polygon", "Retrig"}}) {
        zvcheck::ProbeReport played = good;
        played.name = name;
        played.voiceMode = mode;
        EXPECT_EQ(passes(played, keys()), "") << name;
    }
    // A stab within 12 dB of its held peak on a 100 ms note; a short note is no concern of a
    // name that promises none ("Hitchhiker" is no hit).
    zvcheck::ProbeReport stab = good;
    stab.name = "Brass Stab";
    stab.shortNoteDb = -19.0;
    EXPECT_EQ(passes(stab, keys()), "");
    stab.name = "Hitchhiker Pad";
    stab.shortNoteDb = -60.0;
    EXPECT_EQ(passes(stab, keys()), "");
    // A bass whose root is a sub an octave down, or its fundamental 10 dB under the strongest.
    zvcheck::ProbeReport bass = good;
    bass.holds[0].rootDb = -10.0;
    EXPECT_EQ(passes(bass, keys()), "");
    // Words of colour only where the sound's own words say them: a part's colour ("a bright FM
    // stack", "a dark hall") and a comparison with a parent ("darker (56 % lower spectral
    // centre)") say nothing, nor does a warmth, which the centre cannot tell; a word on its side
    // of the folder's median holds without a tag's margin.
    zvcheck::ProbeReport worded = good;
    worded.tags = {"Keys", "Sustaining"};
    worded.name = "Warm Keys";
    worded.notes = "A vocal key: a ladder on a bright FM stack in a dark hall, bred from Velour "
                   "Pad: darker (56 % lower spectral centre).";
    // Held alone, 50 to 60 % darker than its parent on most keys, brighter on one: the median
    // within a quarter of the figure's ratio.
    worded.brightness = brightness({0.4, 0.45, 0.5, 0.42, 0.44, 0.48, 0.5, 1.2});
    EXPECT_EQ(passes(worded, bredKeys()), "");
    worded.name = "Bright Keys";
    heldOf(worded, 62).centreHz = 1210.0;
    EXPECT_EQ(passes(worded, bredKeys()), "");
    // A series around the key off it on one note of three, or off it either way.
    for (const std::vector<double>& cents :
         {std::vector<double>{30.0, 2.0, -1.0}, std::vector<double>{30.0, -25.0, 28.0, -30.0}}) {
        zvcheck::ProbeReport near = good;
        int16_t key = 50;
        for (const double c : cents) {
            zvcheck::HeldCentre& held = near.centres.emplace_back();
            held.key = key++;
            held.near = {c, 0, 0.3};
        }
        EXPECT_EQ(passes(near, keys()), "") << cents.size();
    }
    // Figures the notes state within a third of what A4 and the register measure.
    zvcheck::ProbeReport noted = good;
    noted.notes = "A keys sound that swells in over 150 ms and pulses about 5 times a second.";
    for (zvcheck::HeldNote& held : noted.holds) {
        held.shape.attackSeconds = 0.12;
        held.shape.rateHz = 6.0;
    }
    heldOf(noted, 36).shape.attackSeconds = 0.5; // C2 is not the register: not judged
    noted.tags = {"Keys", "Sustaining", "Bright", "Swelling"};
    EXPECT_EQ(passes(noted, keys()), "");
}

// What a bred sound's notes say of its colour against its parent: the way, and the figure where
// they give one, up to the end of the sentence; a name of the parent's own ("Brighter Days") and
// other ways it differs say nothing.
TEST(BredColour, ReadsTheWayAndTheFigureTheNotesGive) {
    struct Case {
        const char* notes;
        const char* parent; // nullptr: no claim
        bool brighter;
        double ratio; // NaN: no figure
        const char* text;
    };
    const Case cases[] = {
        {"A dark sound, bred from Velour Pad: darker (22 % lower spectral centre). Macro 1 raises "
         "the level.",
         "Velour Pad", false, 0.78, "darker (22 % lower spectral centre)"},
        {"A glassy sound, bred from Wide Poly Pad: quicker to speak, brighter (146 % higher "
         "spectral centre), wider.",
         "Wide Poly Pad", true, 2.46, "brighter (146 % higher spectral centre)"},
        {"A raspy sound that sustains while held, bred from Glide Bass: darker.", "Glide Bass",
         false, NAN, "darker"},
        {"A key bred from Brighter Days: wider, steadier. It grows brighter as it swells.", nullptr,
         false, NAN, ""},
        {"A trembling sound, bred from Root Hum. A metal noise layer runs beneath it.", nullptr,
         false, NAN, ""},
        {"A bright sound that swells in over 870 ms.", nullptr, false, NAN, ""},
    };
    for (const Case& c : cases) {
        const auto claim = zvcheck::bredColour(c.notes);
        ASSERT_EQ(claim.has_value(), c.parent != nullptr) << c.notes;
        if (!claim) continue;
        EXPECT_EQ(claim->parent, c.parent);
        EXPECT_EQ(claim->brighter, c.brighter) << c.notes;
        EXPECT_EQ(std::isnan(claim->ratio), std::isnan(c.ratio)) << c.notes;
        if (!std::isnan(c.ratio)) {
            EXPECT_NEAR(claim->ratio, c.ratio, 1e-9) << c.notes;
        }
        EXPECT_EQ(claim->text, c.text);
        EXPECT_EQ(zvcheck::parentPath("Factory/Pads/Glassy Strings.ovpreset", *claim),
                  "Factory/Pads/" + claim->parent + ".ovpreset");
    }
}

// The change weighed on the keys both sounds hold, and said in the words a recipe line takes:
// its median, and its way on most keys.
TEST(BredColour, WeighsTheKeysBothHoldAndSaysTheChangeAsTheNotesWould) {
    const std::vector<zvcheck::KeyCentre> parent{{36, 400.0}, {57, 800.0}, {69, 1000.0}, {72, 0.0}};
    const std::vector<zvcheck::KeyCentre> child{
        {28, 900.0}, {36, 200.0}, {57, 1200.0}, {69, 1400.0}, {72, 1300.0}};
    const zvcheck::ColourChange change = zvcheck::colourChange(child, parent);
    ASSERT_EQ(change.ratios.size(), 3u); // E1 and C5 are not held by both
    EXPECT_NEAR(change.median, 1.4, 1e-9);
    EXPECT_EQ(zvcheck::colourWords(change), "brighter (40 % higher spectral centre)");

    zvcheck::BredColour claim{"Velour Pad", true, 1.6, "brighter (60 % higher spectral centre)"};
    EXPECT_TRUE(zvcheck::bearsOut(change, claim, 0.25)); // 1.4 within a quarter of 1.6
    claim.ratio = 1.8;
    EXPECT_FALSE(zvcheck::bearsOut(change, claim, 0.25));
    claim.ratio = NAN; // "brighter" alone: the way on two keys of three
    EXPECT_TRUE(zvcheck::bearsOut(change, claim, 0.25));
    claim.brighter = false;
    EXPECT_FALSE(zvcheck::bearsOut(change, claim, 0.25));
    EXPECT_FALSE(zvcheck::bearsOut(zvcheck::colourChange(child, {{36, 400.0}, {57, 800.0}}),
                                   {"Velour Pad", true, NAN, "brighter"}, 0.25)); // two keys
    EXPECT_EQ(zvcheck::colourWords(zvcheck::colourChange({{36, 300.0}}, {{36, 400.0}})),
              "darker (25 % lower spectral centre)");
    EXPECT_EQ(zvcheck::colourWords(zvcheck::colourChange(child, {})), "");
}

// Every voice mode the parameter table offers is a word a name may promise: played in another
// mode, the name fails.
TEST(PresetVerdict, EveryVoiceModeOfTheParameterTableIsANameWordThatMustHold) {
    const zorvalinth::ParameterRig rig;
    const std::vector<std::string>& modes =
        rig.find(zorvalinth::param::kVoiceMode)->descriptor->choices;
    ASSERT_GE(modes.size(), 2u);
    for (const std::string& mode : modes) {
        zvcheck::ProbeReport r = goodReport();
        r.name = "Plain " + mode + " Lead";
        r.voiceMode = mode == modes[0] ? modes[1] : modes[0];
        const auto failed = zvcheck::failedChecks(r, keys(), {});
        ASSERT_EQ(failed.size(), 1u) << r.name;
        EXPECT_EQ(failed[0].check, "voice-mode") << r.name;
    }
}

// A subfolder of the library is named, and so limited, as the whole library names it; a tree
// that is no library's names its presets from itself.
TEST(CheckLists, ATreeInsideTheLibraryIsNamedFromTheLibrarysTop) {
    zvtest::TempDir dir;
    const std::filesystem::path keys = dir.path() / "presets" / "Factory" / "Keys";
    std::filesystem::create_directories(keys);
    std::filesystem::create_directories(dir.path() / "mine" / "Bass");
    const auto top = std::filesystem::weakly_canonical(dir.path() / "presets");
    EXPECT_EQ(zvcheck::libraryTop(keys), top);
    EXPECT_EQ(zvcheck::libraryTop(dir.path() / "presets"), top);
    EXPECT_EQ(zvcheck::libraryTop(dir.path() / "presets" / "Factory"), top);
    EXPECT_EQ(zvcheck::libraryTop(dir.path() / "mine" / "Bass"),
              std::filesystem::weakly_canonical(dir.path() / "mine" / "Bass"));
}

// A folder's median brightness, from the presets measured; too few say nothing.
TEST(PresetVerdict, AFoldersMedianCentreNeedsFivePresets) {
    EXPECT_DOUBLE_EQ(zvcheck::folderMedianHz({300.0, NAN, 900.0, 500.0, 700.0, 100.0}), 500.0);
    EXPECT_DOUBLE_EQ(zvcheck::folderMedianHz({300.0, 900.0, 500.0, 700.0, 100.0, 200.0}), 400.0);
    EXPECT_TRUE(std::isnan(zvcheck::folderMedianHz({300.0, 900.0, NAN, 500.0, 700.0})));
    EXPECT_TRUE(std::isnan(zvcheck::folderMedianHz({})));
}

TEST(PresetVerdict, TakesTheCategoryFromTheFolderUnderFactory) {
    EXPECT_EQ(zvcheck::categoryOf("Factory/Bass/Sub.ovpreset"), "Bass");
    EXPECT_EQ(zvcheck::categoryOf("Artist/Team/Glass.ovpreset"), "Artist");
    EXPECT_EQ(zvcheck::categoryOf("User/Default.ovpreset"), "User");
}

std::string writeList(const zvtest::TempDir& dir, const std::string& text) {
    const auto file = dir.path() / "list.tsv";
    std::ofstream(file) << text;
    return file.string();
}

TEST(CheckLists, TailLimitsByPresetThenFolderThenTheDefault) {
    zvtest::TempDir dir;
    zvcheck::TailLimits limits;
    std::string error;
    ASSERT_TRUE(zvcheck::readTailLimits(writeList(dir, "# path\tseconds\n"
                                                       "Factory/Ambient\t12\n"
                                                       "\n"
                                                       "Factory/Ambient/Dry Drone.ovpreset\t4\n"
                                                       "Factory/Pads/Glass Hall.ovpreset\t20\n"),
                                        30.0, limits, error))
        << error;
    EXPECT_EQ(limits.limitFor("Factory/Ambient/Deep Cave.ovpreset", 5.0), 12.0);
    EXPECT_EQ(limits.limitFor("Factory/Ambient/Dry Drone.ovpreset", 5.0), 4.0);
    EXPECT_EQ(limits.limitFor("Factory/Pads/Glass Hall.ovpreset", 5.0), 20.0);
    EXPECT_EQ(limits.limitFor("Factory/Pads/Other.ovpreset", 5.0), 5.0);
    EXPECT_EQ(limits.limitFor("Factory/AmbientX/Deep.ovpreset", 5.0), 5.0);

    // Never forever: a limit past the longest, or none, names the line.
    for (const char* bad : {"Factory/Pads\t31\n", "Factory/Pads\tinf\n", "Factory/Pads\n",
                            "Factory/Pads\t12 s\n", "\t12\n"}) {
        zvcheck::TailLimits refused;
        EXPECT_FALSE(zvcheck::readTailLimits(writeList(dir, std::string("# x\n") + bad), 30.0,
                                             refused, error))
            << bad;
        EXPECT_NE(error.find("list.tsv:2"), std::string::npos) << error;
    }
    EXPECT_FALSE(zvcheck::readTailLimits((dir.path() / "none.tsv").string(), 30.0, limits, error));
}

TEST(CheckLists, ExpectedFailuresReadTheCheckReportsOwnLines) {
    zvtest::TempDir dir;
    zvcheck::ExpectedFailures expected;
    std::string error;
    ASSERT_TRUE(zvcheck::readExpectedFailures(
        writeList(dir, "# preset\tcheck\tdetail\n"
                       "Factory/Bass/Cubic.ovpreset\tdc-offset\toffset of -45.8 dBFS\n"
                       "Factory/Bass/Cubic.ovpreset\ttail\n"),
        expected, error))
        << error;
    EXPECT_EQ(expected.size(), 2u);
    EXPECT_TRUE(expected.count({"Factory/Bass/Cubic.ovpreset", "dc-offset"}));
    EXPECT_FALSE(zvcheck::readExpectedFailures(writeList(dir, "Factory/Bass/Cubic.ovpreset\n"),
                                               expected, error));
    EXPECT_NE(error.find("list.tsv:1"), std::string::npos) << error;
}

} // namespace
