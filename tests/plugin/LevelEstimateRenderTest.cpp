// The level model's heard reading against rendered notes, for the moves the level rule was found
// to misjudge: each move changes the loudest 50 ms of a held note as the reading says it does.
// (Lives with the core suites because it needs whole plug-ins.)

#include "GenomeRendering.h"
#include "core/ParameterRig.h"
#include "genetics/LevelEstimate.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <string>

namespace {

using zorvalinth::ParameterRig;
using zorvalinth::genetics::Genome;
using zorvalinth::genetics::detail::LevelModel;
using zorvalinth::genetics::detail::LevelReading;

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
    };
}

struct HeardReading : testing::TestWithParam<LevelMove> {};

TEST_P(HeardReading, FollowsTheRenderedNoteWithinADecibelAndAHalf) {
    const LevelMove& move = GetParam();
    const Genome before = zvtest::capturedSound(move.before, 1);
    const Genome after = zvtest::capturedSound(
        [&](ParameterRig& rig) {
            move.before(rig);
            move.after(rig);
        },
        1);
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

} // namespace
