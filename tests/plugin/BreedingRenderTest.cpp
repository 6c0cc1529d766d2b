// Over 500 bred sounds stay playable: five factory presets, each the root of 34 lines of three
// generations (child, grandchild, great-grandchild), every focus category in turn. Each child is
// applied to a plug-in instance and one note rendered: it is heard, stays finite, and keeps near
// its root's loudness. (Lives with the core suites because it needs whole plug-ins.)

#include "GenomeRendering.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Guards.h"
#include "genetics/Mutation.h"
#include "presets/PresetFile.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace zorvalinth::genetics;

constexpr int kBlocks = 288; // 1.5 s at 48 kHz: through the slow attacks of pads and textures
constexpr double kQuietest = 0.063; // -24 dB under the root: heard, far from silence
// The loudness measure of the guards leaves out the filter, the output stage, the envelope
// shape and the effects (a reverb switched out, a frequency shifter's feedback raised), which
// drift further over three generations: recorded from -21 to +17 dB around the root. Far past
// that is a runaway, not a bred sound.
constexpr double kLoudest = 15.85; // +24 dB
constexpr int kLines = 34;
constexpr int kGenerations = 3;

Genome presetSound(const std::string& relative, uint64_t seed) {
    zorvalinth::ParameterRig rig;
    const std::string path = std::string(ZV_FACTORY_PRESETS) + "/" + relative;
    EXPECT_TRUE(zorvalinth::applyPresetFile(rig, path, nullptr)) << path;
    Genome g = captureGenome(rig);
    g.seed = seed;
    return g;
}

double decibels(double ratio) {
    return 20.0 * std::log10(std::max(ratio, 1e-12));
}

TEST(BreedingRender, FiveHundredChildrenOfFivePresetsAreHeardFiniteAndInTheirRootsBand) {
    zorvalinth::ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    // An FM bass, electric piano keys, an LFO wobble, a pad with modulators and three effects,
    // and a metallic texture.
    const char* const presets[] = {"Bass/Solid FM Bass", "Keys/Tine Piano",
                                   "Dubstep/Wobble Eighths", "Ambient/Distant Signal",
                                   "FX/Metal Texture"};

    int children = 0;
    int belowBand = 0;
    double quietest = 1e9;
    double loudest = 0.0;
    uint64_t seed = 100;
    for (const char* preset : presets) {
        SCOPED_TRACE(preset);
        const Genome root = presetSound(std::string(preset) + ".ovpreset", ++seed);
        zvtest::PluginHarness harness(zvtest::kRenderBlock);
        const zvtest::RenderedNote rootNote = zvtest::renderNote(harness, root, kBlocks);
        ASSERT_GT(rootNote.loudest, 1e-3);
        const double band = detail::loudnessOf(root);
        for (int line = 0; line < kLines; ++line) {
            Genome parent = root;
            for (int generation = 1; generation <= kGenerations; ++generation, ++children) {
                Genome child;
                const auto focus = static_cast<Category>((line + generation) % kCategoryCount);
                mutate(child, parent, root, line % 5, focus, context);
                const std::string where =
                    "line " + std::to_string(line) + ", generation " + std::to_string(generation);

                const double model = detail::loudnessOf(child);
                EXPECT_LE(model, 1.3 * band + 1e-6) << where;
                if (model < 0.7 * band - 1e-6) {
                    // Too quiet is only left where the loudness rule has nothing to raise: when
                    // recorded, five children of the electric piano whose only heard carrier
                    // is at full level (measure 1.000 under the lower bound 1.070).
                    EXPECT_TRUE(zvtest::loudnessRuleCannotRaise(child)) << where;
                    ++belowBand;
                }

                const zvtest::RenderedNote note = zvtest::renderNote(harness, child, kBlocks);
                EXPECT_EQ(note.nonFinite, 0u) << where;
                const double ratio = note.loudest / rootNote.loudest;
                EXPECT_GE(ratio, kQuietest) << where << " too quiet";
                EXPECT_LE(ratio, kLoudest) << where << " too loud";
                quietest = std::min(quietest, ratio);
                loudest = std::max(loudest, ratio);
                parent = std::move(child);
            }
        }
    }
    EXPECT_GT(children, 500);
    std::printf("%d children: rendered %.1f to %+.1f dB around their roots; %d below the "
                "loudness band where the rule cannot raise them\n",
                children, decibels(quietest), decibels(loudest), belowBand);
}

} // namespace
