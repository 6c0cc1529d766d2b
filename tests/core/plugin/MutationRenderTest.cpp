// Bred children stay playable: 200 seeded children of three parents, each applied to a plug-in
// instance and rendered, are heard, stay finite, and keep the root's loudness band.
// (Lives with the core suites because it needs whole plug-ins.)

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Guards.h"
#include "genetics/Mutation.h"
#include "genetics/Roles.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginHarness.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

namespace {

using Events = clap::helpers::InputEvents;
using zorvalinth::ParameterRig;
using namespace zorvalinth::genetics;

constexpr uint32_t kBlock = 256;
constexpr int kBlocks = 24;         // 128 ms at 48 kHz: past the attack and well into the decay
constexpr double kQuietest = 0.063; // -24 dB: heard, far from silence
constexpr double kLoudest = 2.0;    // +6 dB

// The loudest block RMS of one held note (key 57) of the Genome's sound: the level of the note
// whether it is plucked or held. The instance is reactivated first, so nothing of the sound
// before sounds on.
double renderedLevel(zvtest::PluginHarness& harness, const Genome& genome) {
    harness.reactivate(48000.0, kBlock);
    applyGenome(harness.object().rig(), genome);
    double loudest = 0.0;
    size_t nonFinite = 0;
    for (int block = 0; block < kBlocks; ++block) {
        Events in;
        if (block == 0) in.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 0.8));
        harness.run(kBlock, in);
        double sum = 0.0;
        for (const auto& channel : harness.buffers)
            for (const float x : channel) {
                nonFinite += !std::isfinite(x);
                sum += double(x) * x;
            }
        loudest = std::max(loudest, std::sqrt(sum / (2.0 * kBlock)));
    }
    EXPECT_EQ(nonFinite, 0u);
    return loudest;
}

// The loudness rule raises only the carriers it may scale (those that also modulate only when
// no pure carrier, sub or noise can carry the level), the sub and the noise, each up to full.
bool cannotRise(const Genome& g) {
    const Roles r = analyseRoles(g);
    const double sub = g.get(2145, 0.0);
    const double noise = g.get(2147, 0.0);
    bool pure = false;
    for (size_t op = 0; op < 4; ++op)
        pure = pure || (r.carrier[op] && !r.modulator[op] && r.carrierWeight[op] > 0.0);
    const bool extra = sub > 0.0 || noise > 0.0;
    for (size_t op = 0; op < 4; ++op) {
        const bool adjustable = r.carrier[op] && (!r.modulator[op] || (!pure && !extra));
        if (adjustable && r.carrierWeight[op] > 0.0 && r.level[op] < 0.999999999) return false;
    }
    return !(sub > 0.0 && sub < 100.0) && !(noise > 0.0 && noise < 100.0);
}

Genome sound(const std::function<void(ParameterRig&)>& shape, uint64_t seed) {
    ParameterRig rig;
    shape(rig);
    Genome g = captureGenome(rig);
    g.seed = seed;
    return g;
}

TEST(MutationRender, TwoHundredChildrenAreHeardAndKeepTheRootsLoudnessBand) {
    ParameterRig descriptors;
    const Context context{&descriptors, {true, true, true, true, true, true, true, true}};
    const Genome roots[3] = {
        sound([](ParameterRig&) {}, 12345),
        sound(
            [](ParameterRig& rig) {
                rig.setValue(2128, 9);
                rig.setValue(2129, 50);
                rig.setValue(2001, 30);
                rig.setValue(2017, 60);
                rig.setValue(2049, 90);
                rig.setValue(2145, 20);
            },
            777),
        sound(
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
        zvtest::PluginHarness harness(kBlock);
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
                EXPECT_TRUE(cannotRise(child)) << "child " << i;
            }
            // The guards' loudness measure leaves out the filter, the envelope shape, the
            // output stage and the effects, so the rendered level spreads wider than its band
            // (about -16 to +2 dB around the root when recorded).
            const double level = renderedLevel(harness, child);
            EXPECT_GE(level, rootLevel * kQuietest) << "child " << i << " too quiet";
            EXPECT_LE(level, rootLevel * kLoudest) << "child " << i << " too loud";
        }
    }
    EXPECT_GE(children, 200);
}

} // namespace
