// The level model's heard reading against rendered notes, for the moves the level rule was found
// to misjudge: each move changes the loudest 50 ms of a held note, or the loudness of a short
// phrase, as the reading says it does. (Lives with the core suites because it needs whole
// plug-ins.)

#include "GenomeRendering.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/LevelEstimate.h"
#include "tools/presetcheck/Loudness.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using zorvalinth::ParameterRig;
using zorvalinth::genetics::Genome;
using zorvalinth::genetics::detail::LevelModel;
using zorvalinth::genetics::detail::LevelReading;
using zorvalinth::genetics::detail::NoteLength;

constexpr int kMoveBlocks = 96; // 0.5 s: the sounds below hold from their first few milliseconds
constexpr double kClearOfCeilingDb = -24.0; // clear of the output limiter's ceiling

struct LevelMove {
    std::string name;
    std::function<void(ParameterRig&)> before;
    std::function<void(ParameterRig&)> after; // applied over `before`
};

// Only the carriers named in `audible` sound, with no operator modulating another.
void onlyCarriers(ParameterRig& rig, uint8_t audible) {
    rig.setValue(2128, 10);
    rig.customEdges.store(0);
    rig.customAudible.store(audible);
}

// Operator 2 alone at full level, a plain sine.
void plainSine(ParameterRig& rig) {
    onlyCarriers(rig, 0b0010);
    rig.setValue(2017, 100);
}

void noiseOnly(ParameterRig& rig);

std::vector<LevelMove> levelMoves() {
    return {
        {"foldedSine", plainSine, [](ParameterRig& rig) { rig.setValue(2134, 57); }},
        {"softClippedSine", plainSine,
         [](ParameterRig& rig) {
             rig.setValue(2133, 2);
             rig.setValue(2134, 100);
         }},
        {"carrierInUnisonTakenOut",
         [](ParameterRig& rig) {
             onlyCarriers(rig, 0b1010);
             rig.setValue(2017, 80);
             rig.setValue(2049, 80);
         },
         [](ParameterRig& rig) { rig.setValue(2049, 0); }},
        // Operator 1, silent, at twice the note clocks the sub onto the carrier's pitch.
        {"subInAntiphase",
         [](ParameterRig& rig) {
             plainSine(rig);
             rig.setValue(2000, 2);
         },
         [](ParameterRig& rig) { rig.setValue(2145, 100); }},
        {"feedbackOnOperatorFour",
         [](ParameterRig& rig) {
             onlyCarriers(rig, 0b1000);
             rig.setValue(2049, 100);
         },
         [](ParameterRig& rig) { rig.setValue(2152, 50); }},
        // The noise's type and colour: pink noise is heard under white of the same level, and
        // white noise turned dark further under.
        {"pinkNoiseForWhite", noiseOnly, [](ParameterRig& rig) { rig.setValue(2149, 1); }},
        {"whiteNoiseDarkened", noiseOnly, [](ParameterRig& rig) { rig.setValue(2148, 10); }},
        // A function generator the note starts swells the noise in to its full level.
        {"noiseSwelledInByAFunction", noiseOnly,
         [](ParameterRig& rig) {
             rig.setValue(2147, 0);
             rig.setValue(9000, 300);
             rig.setValue(9001, 3000);
             rig.addRouting(23, 2147);
             rig.setRoutingDepth(23, 2147, 1.0);
         }},
    };
}

// White noise alone at full level.
void noiseOnly(ParameterRig& rig) {
    onlyCarriers(rig, 0b0010);
    rig.setValue(2147, 100);
}

// The sound before the move and after it.
struct Sounds {
    Genome before, after;
};

Sounds soundsOf(const LevelMove& move) {
    const auto both = [&](ParameterRig& rig) {
        move.before(rig);
        move.after(rig);
    };
    return {zvtest::capturedSound(move.before, 1), zvtest::capturedSound(both, 1)};
}

struct HeardReading : testing::TestWithParam<LevelMove> {};

TEST_P(HeardReading, FollowsTheRenderedNoteWithinADecibelAndAHalf) {
    const auto [before, after] = soundsOf(GetParam());
    zvtest::PluginHarness harness(zvtest::kRenderBlock);
    const double rendered =
        20.0 * std::log10(zvtest::renderNote(harness, after, kMoveBlocks).heard /
                          zvtest::renderNote(harness, before, kMoveBlocks).heard);
    const ParameterRig descriptors;
    const double estimated =
        LevelModel(after, &descriptors).estimateDb(kClearOfCeilingDb, LevelReading::Heard) -
        LevelModel(before, &descriptors).estimateDb(kClearOfCeilingDb, LevelReading::Heard);
    EXPECT_NEAR(estimated, rendered, 1.5) << "rendered " << rendered << " dB";
}

INSTANTIATE_TEST_SUITE_P(Moves, HeardReading, testing::ValuesIn(levelMoves()),
                         [](const auto& info) { return info.param.name; });

// Moves that change a phrase of short notes more than a held one: the short-note reading follows
// the phrase's integrated loudness within two decibels.
std::vector<LevelMove> shortNoteMoves() {
    // Operator 2 alone, a sine, its envelope set to attack, decay and sustain.
    const auto shaped = [](double attack, double decay, double sustain) {
        return [=](ParameterRig& rig) {
            plainSine(rig);
            rig.setValue(4000, attack);
            rig.setValue(4001, decay);
            rig.setValue(4002, sustain);
        };
    };
    return {
        {"slowAttack", shaped(5, 300, 100), [](ParameterRig& rig) { rig.setValue(4000, 1500); }},
        {"pluckedShort", shaped(5, 300, 100),
         [](ParameterRig& rig) {
             rig.setValue(4001, 60);
             rig.setValue(4002, 0);
         }},
        // A mono voice carries the swell on from note to note; a poly one starts each from
        // nothing.
        {"monoCarriesASwell", shaped(1500, 300, 100),
         [](ParameterRig& rig) { rig.setValue(1002, 2); }},
        // A low-pass gate opening slowly through a short note ("LPG Both") lets a low sine
        // through as it comes (the gate runs hotter than the amplifier), and darkens a high one.
        {"slowGateOverALowSine", shaped(900, 300, 100),
         [](ParameterRig& rig) { rig.setValue(3000, 2); }},
        {"slowGateOverAHighSine",
         [=](ParameterRig& rig) {
             shaped(900, 300, 100)(rig);
             rig.setValue(2016, 8);
         },
         [](ParameterRig& rig) { rig.setValue(3000, 2); }},
    };
}

struct ShortNoteReading : testing::TestWithParam<LevelMove> {};

double phraseLoudness(const Genome& sound) {
    zvtest::PluginHarness harness(zvtest::kRenderBlock);
    zorvalinth::genetics::applyGenome(harness.object().rig(), sound);
    return zvcheck::integratedLoudness(
        zvtest::renderPhrase(harness, zvtest::shortPhrase(), zvtest::kPhraseSeconds), 48000.0);
}

TEST_P(ShortNoteReading, FollowsTheRenderedPhraseWithinTwoDecibels) {
    const auto [before, after] = soundsOf(GetParam());
    const double rendered = phraseLoudness(after) - phraseLoudness(before);
    const ParameterRig descriptors;
    const auto estimate = [&](const Genome& g) {
        return LevelModel(g, &descriptors)
            .estimateDb(kClearOfCeilingDb, LevelReading::Heard, NoteLength::Short);
    };
    EXPECT_NEAR(estimate(after) - estimate(before), rendered, 2.0)
        << "rendered " << rendered << " dB";
}

INSTANTIATE_TEST_SUITE_P(Moves, ShortNoteReading, testing::ValuesIn(shortNoteMoves()),
                         [](const auto& info) { return info.param.name; });

} // namespace
