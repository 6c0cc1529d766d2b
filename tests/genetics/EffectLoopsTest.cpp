// The effects' feedback loops as breeding declares them: which of them a setting can take to
// unity, and the loop rule holding every bred loop under what its parent allows, however the rows
// onto it swing.

#include "genetics/EffectLoops.h"

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Guards.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <string>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;
namespace p = zorvalinth::param;

constexpr uint8_t kLfo1 = 3;     // bipolar
constexpr uint8_t kVelocity = 5; // unipolar
constexpr uint8_t kWheel = 7;    // unipolar

double decibels(double gain) {
    return 20.0 * std::log10(gain);
}

// The default sound with the loop's effect switched in and its choices made.
Genome runningLoop(const EffectLoop& loop, const zorvalinth::ParameterRig& rig) {
    Genome g = captureGenome(rig);
    g.set(static_cast<uint32_t>(p::effectBypass(loop.effect)), 0.0);
    for (const auto& [id, choice] : loop.select)
        g.set(static_cast<uint32_t>(id), choice);
    return g;
}

TEST(EffectLoops, EachLoopHasItsPlaceAndReadsSettingsOfItsOwnEffect) {
    for (int k = 0; k < kLoopCount; ++k) {
        const EffectLoop& loop = effectLoop(static_cast<LoopId>(k));
        SCOPED_TRACE(loop.name);
        EXPECT_EQ(loop.id, k);
        for (const p::ParamId id : loopSettings(loop)) {
            EXPECT_GT(id, p::effectMix(loop.effect)) << id;
            EXPECT_LT(id, p::effectBypass(loop.effect + 1)) << id;
        }
        EXPECT_EQ(loop.capped != 0, loop.capText != nullptr);
    }
}

// Over every setting of its gain inputs (an LFO row swinging each across its whole range), each
// capped loop reaches unity and every other loop stays under it, but the delay's loop mode, at
// unity by design behind a setting breeding never moves.
TEST(EffectLoops, OnlyTheCappedLoopsReachUnity) {
    zorvalinth::ParameterRig rig;
    std::printf("%-20s %9s %9s\n", "loop", "most", "dB");
    for (const EffectLoop& loop : effectLoops()) {
        SCOPED_TRACE(loop.name);
        Genome g = runningLoop(loop, rig);
        ASSERT_TRUE(loopRuns(loop, g));
        for (const p::ParamId id : loop.gainInputs)
            g.setRouting(kLfo1, static_cast<uint32_t>(id), 1.0);
        const double most = loopGainAtMost(loop, g, &rig);
        std::printf("%-20s %9.4f %+9.2f\n", loop.name, most, decibels(most));
        if (loop.capped != 0) {
            EXPECT_GE(most, 1.0);
        } else if (loop.id == kSoundOnSound) {
            EXPECT_EQ(most, 1.0);
            for (const auto& [id, choice] : loop.select)
                EXPECT_TRUE(isFrozen(static_cast<uint32_t>(id))) << id;
        } else {
            EXPECT_LT(most, 1.0);
        }
    }
}

// The cap is found by halving along the capped setting, which holds only where the gain never
// falls as the setting rises.
TEST(EffectLoops, ACappedLoopsGainNeverFallsAsItsSettingRises) {
    zorvalinth::ParameterRig rig;
    for (const EffectLoop& loop : effectLoops()) {
        if (loop.capped == 0) continue;
        SCOPED_TRACE(loop.name);
        Genome g = runningLoop(loop, rig);
        const auto id = static_cast<uint32_t>(loop.capped);
        double last = 0.0;
        for (int i = 0; i <= 200; ++i) {
            g.set(id, valueAt(&rig, id, i / 200.0));
            const double gain = loop.gain(g);
            EXPECT_GE(gain, last) << "at " << g.get(id, 0.0);
            last = gain;
        }
    }
}

// Children pushed to the top of each capped setting, with rows that breeding added or that the
// parent held, from unipolar and bipolar sources, under parents whose loops lie under the bred
// gain, between it and the inherited ceiling, and over unity: after the rule, the child's loop
// with every row at its peak reaches no more than its parent allows.
TEST(EffectLoops, TheLoopRuleHoldsEveryRowAtItsPeakToWhatTheParentAllows) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    struct Rows {
        const char* name;
        std::vector<zorvalinth::ModRouting> parent, child; // onto the capped setting
    };
    const Rows rowSets[] = {
        {"no rows", {}, {}},
        {"a new LFO row", {}, {{kLfo1, 0, 0.4}}},
        {"a new wheel row and a held velocity row",
         {{kVelocity, 0, 0.2}},
         {{kVelocity, 0, 0.2}, {kWheel, 0, 0.6}}},
        {"a held wheel row across the range", {{kWheel, 0, 1.0}}, {{kWheel, 0, 1.0}}},
    };
    for (const EffectLoop& loop : effectLoops()) {
        if (loop.capped == 0) continue;
        const auto id = static_cast<uint32_t>(loop.capped);
        for (const Rows& rows : rowSets)
            for (const double parentAt : {0.0, 0.3, 0.55, 0.8, 1.0}) {
                SCOPED_TRACE(std::string(loop.name) + ", " + rows.name + ", parent at " +
                             std::to_string(parentAt));
                Genome parent = runningLoop(loop, rig);
                parent.set(id, valueAt(&rig, id, parentAt));
                for (zorvalinth::ModRouting row : rows.parent) {
                    row.targetId = id;
                    parent.routings.push_back(row);
                }
                Genome child = parent;
                child.routings.clear();
                for (zorvalinth::ModRouting row : rows.child) {
                    row.targetId = id;
                    child.routings.push_back(row);
                }
                child.set(id, valueAt(&rig, id, 1.0));
                GuardContext gc{child, parent, parent, context, scalesFor(1)};
                guardLoop(gc, loop);
                const double allowed = allowedLoopGain(loop, parent, &rig);
                EXPECT_LT(allowed, 1.0);
                EXPECT_LE(loopGainAtMost(loop, child, &rig), allowed * (1.0 + 1e-9));
                // Nothing tamer than it must be: the rule stops at what is allowed.
                EXPECT_GE(loopGainAtMost(loop, child, &rig), allowed * (1.0 - 1e-6));
            }
    }
}

} // namespace
