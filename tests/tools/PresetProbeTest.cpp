// The preset check's probe: the phrases it plays, the notes it holds for a folder, and the checks
// of a name's promise, a bass's root and fast notes' peaks on small presets played through the
// plug-in.

#include "tools/presetcheck/PresetProbe.h"
#include "support/TempDir.h"
#include "tools/headless/PluginModule.h"
#include "tools/presetcheck/PresetVerdict.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <sstream>

namespace {

using zvhost::ScoreEvent;

const std::filesystem::path kProbeFixtures = ZV_TOOLS_FIXTURES;

std::vector<ScoreEvent> noteOns(const std::vector<ScoreEvent>& score, double from, double to) {
    std::vector<ScoreEvent> ons;
    for (const ScoreEvent& e : score)
        if (e.kind == ScoreEvent::NoteOn && e.seconds >= from && e.seconds < to) ons.push_back(e);
    return ons;
}

// Each note's length, by its id.
double lengthOf(const std::vector<ScoreEvent>& score, int32_t id) {
    double on = NAN, off = NAN;
    for (const ScoreEvent& e : score)
        if (e.noteId == id) (e.kind == ScoreEvent::NoteOn ? on : off) = e.seconds;
    return off - on;
}

TEST(PresetProbe, TheFastPhraseIsAShortNoteAStaccatoArpeggioAndARepeatedNote) {
    const auto score = zvcheck::fastPhrase();
    ASSERT_TRUE(std::is_sorted(score.begin(), score.end(),
                               [](const auto& a, const auto& b) { return a.seconds < b.seconds; }));
    // The 100 ms A4 at the held notes' velocity, alone in its stretch.
    const auto first = noteOns(score, zvcheck::kShortNote.from, zvcheck::kShortNote.to);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].key, 69);
    EXPECT_NEAR(lengthOf(score, first[0].noteId), zvcheck::kShortNoteSeconds, 1e-9);

    // C major from C4 to C7 and back, 16 notes a second of 25 ms, then one note 8 times a
    // second, all at velocity 110.
    const auto fast = noteOns(score, zvcheck::kFastNotes.from, zvcheck::kFastNotes.to);
    const std::vector<int16_t> up{60, 64, 67, 72, 76, 79, 84, 88, 91, 96};
    ASSERT_EQ(fast.size(), 2 * up.size() - 1 + 8);
    for (size_t i = 0; i < fast.size(); ++i) {
        EXPECT_NEAR(fast[i].velocity * 127.0, 110.0, 1e-9);
        if (i < 2 * up.size() - 1) {
            EXPECT_EQ(fast[i].key, up[i < up.size() ? i : 2 * up.size() - 2 - i]) << i;
            EXPECT_NEAR(lengthOf(score, fast[i].noteId), 0.025, 1e-9);
            if (i > 0) {
                EXPECT_NEAR(fast[i].seconds - fast[i - 1].seconds, 1.0 / 16.0, 1e-9);
            }
        } else {
            EXPECT_EQ(fast[i].key, fast.back().key);
            if (i > 2 * up.size() - 1) {
                EXPECT_NEAR(fast[i].seconds - fast[i - 1].seconds, 0.125, 1e-9);
            }
        }
    }
    EXPECT_LT(score.back().seconds, zvcheck::kFastNotes.to - 0.1);
}

TEST(PresetProbe, EachFolderHasItsRegisterAndABassIsFoundByFolderTagOrName) {
    EXPECT_EQ(zvcheck::registerKey("Keys"), 62);
    EXPECT_EQ(zvcheck::registerKey("Bass"), zvcheck::kLowestBassKey);
    EXPECT_EQ(zvcheck::registerKey("Pads"), 60);
    EXPECT_EQ(zvcheck::registerKey("User"), 62);
    EXPECT_EQ(zvcheck::keyName(28), "E1");
    EXPECT_EQ(zvcheck::keyName(62), "D4");
    EXPECT_EQ(zvcheck::keyName(70), "A#4");

    EXPECT_TRUE(zvcheck::isBass("Bass", "Glide", {}));
    EXPECT_TRUE(zvcheck::isBass("Vintage FM", "Slap Bass", {}));
    EXPECT_TRUE(zvcheck::isBass("Dubstep", "Growl", {"Dubstep", "bass"}));
    EXPECT_FALSE(zvcheck::isBass("Keys", "Bassoon Keys", {"Synth Bass Pad"}));
}

class ProbedPreset : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(module_.open(ZV_PLUGIN_PATH, error_)) << error_; }

    // The checks a preset fails, probed as a preset of `category`.
    std::vector<std::string> failedChecks(const std::filesystem::path& preset,
                                          const std::string& category,
                                          zvcheck::ProbeReport* out = nullptr) {
        zvcheck::ProbeOptions options;
        options.measureCpu = false;
        options.category = category;
        const zvcheck::ProbeReport report = zvcheck::probePreset(module_, preset.string(), options);
        if (out) *out = report;
        std::vector<std::string> checks;
        for (const zvcheck::Failure& f :
             zvcheck::failedChecks(report, {category}, zvcheck::Limits{}))
            checks.push_back(f.check);
        return checks;
    }

    // The detail of each check a preset fails, by check, probed as a preset of `category`.
    std::map<std::string, std::string> failures(const std::filesystem::path& preset,
                                                const std::string& category) {
        zvcheck::ProbeOptions options;
        options.measureCpu = false;
        options.category = category;
        const zvcheck::ProbeReport report = zvcheck::probePreset(module_, preset.string(), options);
        std::map<std::string, std::string> failed;
        for (const zvcheck::Failure& f :
             zvcheck::failedChecks(report, {category}, zvcheck::Limits{}))
            failed[f.check] += f.detail;
        return failed;
    }

    // Each preset as it was (a fixture) and as the library ships it, probed at once: the first
    // fails `check` saying `says`, the second does not fail it.
    struct Mended {
        const char* name;
        const char* category;
        const char* says;
    };
    void expectMended(const std::vector<Mended>& presets, const std::string& check) {
        std::vector<std::future<std::map<std::string, std::string>>> was, is;
        for (const Mended& m : presets) {
            const std::string file = std::string(m.name) + ".ovpreset";
            was.push_back(std::async(std::launch::async, [this, file, m] {
                return failures(kProbeFixtures / file, m.category);
            }));
            is.push_back(std::async(std::launch::async, [this, file, m] {
                return failures(std::filesystem::path(ZV_CONTENT_PRESETS) / "Factory" / m.category /
                                    file,
                                m.category);
            }));
        }
        for (size_t i = 0; i < presets.size(); ++i) {
            const auto before = was[i].get(), after = is[i].get();
            ASSERT_TRUE(before.count(check)) << presets[i].name << " as it was";
            EXPECT_NE(before.at(check).find(presets[i].says), std::string::npos)
                << before.at(check);
            EXPECT_FALSE(after.count(check)) << presets[i].name << ": " << after.at(check);
        }
    }

    zvtest::ScopedDataHome home_;
    zvhost::PluginModule module_;
    std::string error_;
};

// A sine stab bass that swells in over 600 ms and plays an octave over the key, and one that
// speaks at once on its root.
TEST_F(ProbedPreset, AStabSpeaksOnAShortNoteAndABassPlaysItsRoot) {
    zvcheck::ProbeReport slow;
    EXPECT_EQ(failedChecks(kProbeFixtures / "Slow Stab Bass.ovpreset", "Bass", &slow),
              (std::vector<std::string>{"short-note", "bass-root"}));
    // Held: C2 and A4, and E1, the bass folder's register, where its root is looked for too.
    ASSERT_EQ(slow.holds.size(), 3u);
    ASSERT_NE(slow.held(zvcheck::kLowestBassKey), nullptr);
    EXPECT_EQ(slow.held(zvcheck::kLowestBassKey)->rootDb, -INFINITY);
    EXPECT_TRUE(std::isnan(slow.held(zvcheck::kHeldHighKey)->rootDb));
    EXPECT_EQ(failedChecks(kProbeFixtures / "Quick Stab Bass.ovpreset", "Bass"),
              std::vector<std::string>{});
}

// The instance must sleep once the tail has passed. Glassy Drone's LFO moves its delay's width
// all the time: the effects rest through it, a few seconds after its last note; Ringing Sine, with
// no effect in, sleeps as its voices end.
TEST_F(ProbedPreset, AnInstanceSleepsOnceItsTailHasPassed) {
    for (const auto& [preset, category] :
         {std::pair{std::filesystem::path(ZV_CONTENT_PRESETS) /
                        "Factory/Ambient/Glassy Drone.ovpreset",
                    "Ambient"},
          std::pair{kProbeFixtures / "Ringing Sine.ovpreset", "Keys"}}) {
        zvcheck::ProbeReport report;
        const auto failed = failedChecks(preset, category, &report);
        EXPECT_EQ(std::count(failed.begin(), failed.end(), "rest"), 0) << preset;
        EXPECT_GT(report.restSeconds, 0.0) << preset;
        EXPECT_LT(report.restSeconds, report.tailLimit + zvcheck::kRestAllowanceSeconds) << preset;
    }
}

// A tail near its limit is heard at twice the rate too, and lasts as long there; one far under
// its limit is not rendered again.
TEST_F(ProbedPreset, ATailNearItsLimitIsHeardAtTwiceTheRate) {
    const std::filesystem::path ringing = kProbeFixtures / "Ringing Sine.ovpreset";
    for (const double limit : {3.5, 10.0}) {
        zvcheck::ProbeOptions options;
        options.measureCpu = false;
        options.category = "Keys";
        options.tailLimit = limit;
        const zvcheck::ProbeReport r = zvcheck::probePreset(module_, ringing.string(), options);
        ASSERT_TRUE(r.loaded) << r.error;
        if (limit > 5.0) {
            EXPECT_TRUE(std::isnan(r.doubleRateTailSeconds));
            continue;
        }
        ASSERT_GT(r.tailSeconds, limit - zvcheck::kTailMarginSeconds);
        EXPECT_NEAR(r.doubleRateTailSeconds, r.tailSeconds, 0.1);
    }
}

// The loud chord, struck at velocity 127 and released after 200 ms, rings its release out as the
// test phrase's last note does.
TEST_F(ProbedPreset, TheLoudChordsTailIsMeasuredAsTheTestPhrasesIs) {
    zvcheck::ProbeOptions options;
    options.measureCpu = false;
    options.category = "Keys";
    options.tailLimit = 10.0;
    const zvcheck::ProbeReport r =
        zvcheck::probePreset(module_, (kProbeFixtures / "Ringing Sine.ovpreset").string(), options);
    ASSERT_TRUE(r.loaded) << r.error;
    EXPECT_NEAR(r.loudTailSeconds, 3.0, 0.15); // its release
    EXPECT_NEAR(r.loudTailSeconds, r.tailSeconds, 0.15);
}

// A sub oscillator under a sine, sounded by its level, by velocity routed onto it (which a level
// of 0 does not silence) or by a macro set half way with a routing onto it, is heard in what it
// adds: the note held again with the sub silenced lacks its line. A sine without a sub is not
// held again.
TEST_F(ProbedPreset, ASubIsWeighedByWhatItAddsWhateverSoundsIt) {
    std::stringstream read;
    read << std::ifstream(kProbeFixtures / "Ringing Sine.ovpreset").rdbuf();
    const std::string sine = read.str();
    zvtest::TempDir dir;
    const auto probe = [&](const std::string& param, const std::string& routing) {
        std::string text = sine;
        text.replace(text.find("</Parameters>"), 0, param);
        if (!routing.empty())
            text.replace(text.find("<Parameters>"), 0, "<Modulation>" + routing + "</Modulation>");
        const auto path = dir.path() / "Sub Sine.ovpreset";
        std::ofstream(path) << text;
        zvcheck::ProbeOptions options;
        options.measureCpu = false;
        options.category = "Keys";
        return zvcheck::probePreset(module_, path.string(), options);
    };
    const auto byLevel = probe(R"(<PARAM id="2145" name="Sub Level" value="100"/>)", "");
    const auto byVelocity = probe("", R"(<Mod source="5" target="2145" depth="1"/>)");
    const auto byMacro = probe(R"(<PARAM id="6000" name="Macro 1" value="50"/>)",
                               R"(<Mod source="8" target="2145" depth="1"/>)");
    for (const zvcheck::ProbeReport* r : {&byLevel, &byVelocity, &byMacro}) {
        ASSERT_TRUE(r->loaded) << r->error;
        EXPECT_TRUE(r->subSounds);
        for (const zvcheck::HeldCentre& h : r->centres) {
            if (h.key < zvcheck::kLowestKeyHeard || h.key > zvcheck::kHighestKeyHeard) continue;
            EXPECT_GT(h.subs[0].addedDb, 40.0) << zvcheck::keyName(h.key);
        }
    }
    const auto plain = probe("", "");
    ASSERT_FALSE(plain.centres.empty());
    for (const zvcheck::HeldCentre& h : plain.centres)
        for (const zvcheck::SubLine& line : h.subs)
            EXPECT_TRUE(std::isnan(line.addedDb)) << zvcheck::keyName(h.key);
}

// A sine ringing on for 3 s after each note: within -1 dBTP on the test phrase and 0 dBTP played
// harder, but over -0.5 dBTP where sixteen notes a second ring into each other; 1.6 dB lower it
// leaves the limiter room there too.
TEST_F(ProbedPreset, FastNotesLeaveTheLimiterRoom) {
    const std::filesystem::path hot = kProbeFixtures / "Ringing Sine.ovpreset";
    EXPECT_EQ(failedChecks(hot, "Keys"), std::vector<std::string>{"fast-true-peak"});

    zvtest::TempDir dir;
    std::stringstream read;
    read << std::ifstream(hot).rdbuf();
    std::string text = read.str();
    const std::string master = R"(name="Master" value="30")";
    ASSERT_NE(text.find(master), std::string::npos);
    text.replace(text.find(master), master.size(), R"(name="Master" value="25")");
    const auto cooler = dir.path() / "Ringing Sine.ovpreset";
    std::ofstream(cooler) << text;
    EXPECT_EQ(failedChecks(cooler, "Keys"), std::vector<std::string>{});
}

// Dark Strike as it was: envelope 2 dives two of its operators at the strike, but its sustain,
// left at 3.7 %, holds them 89 cents sharp of the carrier, so the key's second harmonic sits
// 15-18 cents sharp on every held note while the note's centre stays within 10 cents; its words
// tell only of the dive. With the sustain at 0 the harmonic returns to the key.
TEST_F(ProbedPreset, AnOperatorHeldSharpAfterItsDiveFails) {
    const std::filesystem::path old = kProbeFixtures / "Dark Strike.ovpreset";
    const auto pitchFailure = [&](const std::filesystem::path& preset) {
        zvcheck::ProbeReport report;
        failedChecks(preset, "FX", &report);
        for (const zvcheck::Failure& f : zvcheck::failedChecks(report, {"FX"}, zvcheck::Limits{}))
            if (f.check == "pitch") return f.detail;
        return std::string();
    };
    const std::string held = pitchFailure(old);
    EXPECT_NE(held.find("harmonics sits steadily more than 10 cents sharp of the key, alike on "
                        "these notes: D3 harmonic 2 +18 cents"),
              std::string::npos)
        << held;

    zvtest::TempDir dir;
    std::stringstream read;
    read << std::ifstream(old).rdbuf();
    std::string text = read.str();
    const std::string sustain = R"(name="EG Sustain 2" value="3.7302599999999999")";
    ASSERT_NE(text.find(sustain), std::string::npos);
    text.replace(text.find(sustain), sustain.size(), R"(name="EG Sustain 2" value="0")");
    const auto mended = dir.path() / "Dark Strike.ovpreset";
    std::ofstream(mended) << text;
    EXPECT_EQ(pitchFailure(mended), "");
}

// Two presets as they shipped: Sparkling Swell's operator 1 sat half a semitone sharp beside
// operators a Detune of 33 % lowered by up to 1.6 semitones, and Wide Sweep's fundamental 39
// cents flat among metal partials; neither held a series of its own, so neither was read. Read
// around the key, Sparkling Swell lies some 30 cents sharp and Wide Sweep some 45 flat; mended,
// the first sounds its key and the second says it is metallic.
TEST_F(ProbedPreset, PartialsOffTheKeyUnderLinesFarFromItAreReadAroundTheKey) {
    expectMended({{"Sparkling Swell", "Vintage FM", "around the key lies more than 10 cents sharp"},
                  {"Wide Sweep", "FX", "around the key lies more than 10 cents flat"}},
                 "pitch");
}

// Two presets as they shipped: Dusky Noise's pulse sub two octaves down, hidden behind the line
// an octave down that its words excuse, and Icy Low End's sub, under the key at velocity 95 but
// over it at 127. Mended, Dusky Noise says how far down it is voiced and Icy Low End's sub stays
// under the key however hard it is played.
TEST_F(ProbedPreset, TheSubIsJudgedAtEachPlaceAndAtVelocity127) {
    expectMended({{"Dusky Noise", "FX", "Hz, two octaves down)"},
                  {"Icy Low End", "Bass", "at velocity 127 +"}},
                 "sub-over-key");
}

// Round Tide as it shipped: voiced an octave down, its sub a line two octaves down 7 to 14 dB
// over the key's partial, heard two octaves low; its words, which said only the octave, were read
// as excused by its slow pitch drift, a few cents that put nothing under the key. Mended, its
// words say where its sub sounds.
TEST_F(ProbedPreset, ADriftOfAFewCentsDoesNotExcuseASubUnderTheKey) {
    expectMended({{"Round Tide", "Ambient", "(32.7 Hz, two octaves down)"}}, "sub-over-key");
}

// Bright Crystals as it shipped, on the check's line of 10 cents: 8 to 9 cents flat on every held
// note, its detune pulling its layer flat. Mended, its tune sets it on the key.
TEST_F(ProbedPreset, APresetOnceOnThePitchLineSitsOnTheKey) {
    // The furthest off the key its held notes lie, as the check reads them.
    const auto furthest = [&](const std::filesystem::path& preset) {
        zvcheck::ProbeReport report;
        failedChecks(preset, "Artist", &report);
        double worst = 0.0;
        for (const zvcheck::HeldCentre& h : report.centres) {
            const double cents = std::isnan(h.hold.cents) ? h.loose.cents : h.hold.cents;
            if (!std::isnan(cents)) worst = std::max(worst, std::fabs(cents));
        }
        return worst;
    };
    const std::string file = "Bright Crystals.ovpreset";
    EXPECT_GT(furthest(kProbeFixtures / file), 8.0) << "as it was";
    EXPECT_LT(furthest(std::filesystem::path(ZV_CONTENT_PRESETS) / "Artist/Copperfern Lab" / file),
              3.0);
}

} // namespace
