// Bred children stay playable: 200 seeded children of three parents, each applied to a plug-in
// instance and rendered, are heard, stay finite, and keep the root's loudness band.
// (Lives with the core suites because it needs whole plug-ins.)

#include "GenomeRendering.h"
#include "core/ParameterRig.h"
#include "genetics/Guards.h"
#include "genetics/Mutation.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::ParameterRig;
using zvtest::capturedSound;
using namespace zorvalinth::genetics;

constexpr int kMutationBlocks = 24; // 128 ms at 48 kHz: past the attack and well into the decay
constexpr double kMutationQuietest = 0.063; // -24 dB: heard, far from silence
constexpr double kMutationLoudest = 2.0;    // +6 dB

double renderedLevel(zvtest::PluginHarness& harness, const Genome& genome) {
    const zvtest::RenderedNote note = zvtest::renderNote(harness, genome, kMutationBlocks);
    EXPECT_EQ(note.nonFinite, 0u);
    return note.loudest;
}

TEST(MutationRender, TwoHundredChildrenAreHeardAndKeepTheRootsLoudnessBand) {
    ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const Genome roots[3] = {
        capturedSound([](ParameterRig&) {}, 12345),
        capturedSound(
            [](ParameterRig& rig) {
                rig.setValue(2128, 9);
                rig.setValue(2129, 50);
                rig.setValue(2001, 30);
                rig.setValue(2017, 60);
                rig.setValue(2049, 90);
                rig.setValue(2145, 20);
            },
            777),
        capturedSound(
            [](ParameterRig& rig) {
                rig.setValue(2128, 10);
                rig.customEdges.store(0b100001);
                rig.customAudible.store(0b1010);
                rig.setValue(2129, 40);
                rig.setValue(2152, 30);
                rig.setValue(2001, 45);
                rig.setValue(2017, 70);
                rig.setValue(2033, 25);
                rig.setValue(2049, 65);
                rig.setValue(2147, 15);
            },
            0xC0FFEE),
    };

    int children = 0;
    for (const Genome& root : roots) {
        zvtest::PluginHarness harness(zvtest::kRenderBlock);
        const double rootLevel = renderedLevel(harness, root);
        const double band = detail::loudnessOf(root);
        ASSERT_GT(rootLevel, 1e-3);
        for (int i = 0; i < 67; ++i, ++children) {
            Genome child;
            mutate(child, root, root, i, i % 3 == 0 ? Operators : Modulation, context);
            const double model = detail::loudnessOf(child);
            EXPECT_LE(model, 1.3 * band + 1e-6) << "child " << i;
            if (model < 0.7 * band - 1e-6) {
                // Too quiet is only left when the loudness rule has nothing left to raise.
                EXPECT_TRUE(zvtest::loudnessRuleCannotRaise(child)) << "child " << i;
            }
            // The guards' loudness measure leaves out the filter, the envelope shape, the
            // output stage and the effects, so the rendered level spreads wider than its band
            // (about -16 to +2 dB around the root when recorded).
            const double level = renderedLevel(harness, child);
            EXPECT_GE(level, rootLevel * kMutationQuietest) << "child " << i << " too quiet";
            EXPECT_LE(level, rootLevel * kMutationLoudest) << "child " << i << " too loud";
        }
    }
    EXPECT_GE(children, 200);
}

} // namespace
