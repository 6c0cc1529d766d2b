// Modulation routings: the rules, list operations, the compiled snapshots and their hand-over to
// the audio thread, the engine target table and the FM graph.

#include "core/ModTargets.h"
#include "core/ParameterRig.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace zorvalinth;

TEST(ModRouting, WhatMayBeRouted) {
    ParameterRig rig;
    struct Case {
        uint8_t source;
        uint32_t target;
        bool routable;
    };
    const Case cases[] = {
        {3, 7003, false}, // LFO 1 onto its own shape
        {3, 7019, true},  // ... onto the other LFO's
        {4, 7016, false}, {1, 4016, true},   {1, 4000, false},
        {2, 4000, true},  {2, 4022, false},  {5, 2130, false}, // "Tune" is not modulatable
        {5, 6000, false},                                      // nor are macros
        {0, 3002, false}, {30, 3002, false}, {29, 3002, true},
        {12, 5002, true}, {5, 2006, false}, // no such parameter
        {5, 9008, true},                    // hidden trigger inputs are routing targets
    };
    for (const Case& c : cases)
        EXPECT_EQ(rig.canRoute(c.source, c.target), c.routable)
            << int(c.source) << " -> " << c.target;
}

TEST(ModRouting, ListOperations) {
    ParameterRig rig;
    const uint32_t before = rig.routingSequence();
    EXPECT_TRUE(rig.addRouting(1, 3002));
    EXPECT_TRUE(rig.addRouting(3, 2001));
    EXPECT_TRUE(rig.addRouting(5, 5002));
    EXPECT_FALSE(rig.addRouting(3, 7003));
    rig.setRoutingDepth(3, 2001, -0.25);
    EXPECT_FALSE(rig.addRouting(3, 2001)) << "a pair occurs once";
    EXPECT_EQ(rig.routings()[1].depth, -0.25) << "and keeps its depth";

    struct DepthCase {
        double requested, stored;
    };
    for (const DepthCase c : {DepthCase{3, 1}, {-7, -1}, {std::nan(""), 0}, {0.4, 0.4}}) {
        rig.setRoutingDepth(1, 3002, c.requested);
        EXPECT_EQ(rig.routings()[0].depth, c.stored) << c.requested;
    }
    rig.setRoutingDepth(9, 3002, 0.5); // no such routing: nothing happens
    rig.removeRouting(3, 2001);
    rig.removeRouting(3, 2001);
    ASSERT_EQ(rig.routings().size(), 2u);
    EXPECT_EQ(rig.routings()[0].targetId, 3002u);
    EXPECT_EQ(rig.routings()[1].targetId, 5002u);
    EXPECT_EQ(rig.routingSequence(), before + 3 + 5 + 1) << "every change published once";
}

TEST(ModRouting, TheListHoldsWhatAStateChunkCan) {
    ParameterRig rig;
    size_t added = 0;
    bool refusedWhenFull = false;
    for (uint8_t source = 1; source <= 29 && !refusedWhenFull; ++source)
        for (size_t i = 0; i < rig.size() && !refusedWhenFull; ++i) {
            const auto id = static_cast<uint32_t>(rig.at(i)->descriptor->id);
            if (added == kMaxRoutings && rig.canRoute(source, id)) {
                EXPECT_FALSE(rig.addRouting(source, id));
                refusedWhenFull = true;
            } else {
                added += rig.addRouting(source, id);
            }
        }
    EXPECT_TRUE(refusedWhenFull);
    EXPECT_EQ(rig.routings().size(), kMaxRoutings);
}

TEST(ModRouting, CompilesEngineAndGenericRows) {
    ParameterRig rig;
    ASSERT_TRUE(rig.addRouting(1, 2007)); // Env 1 onto "Pitch 1"
    rig.setRoutingDepth(1, 2007, 0.5);
    ASSERT_TRUE(rig.addRouting(5, 5002)); // Velocity onto "Pressa In": no source slot
    ASSERT_TRUE(rig.addRouting(4, 5003)); // LFO 2: slot 3
    ASSERT_TRUE(rig.addRouting(7, 5004)); // Wheel: slot 13
    const RoutingSnapshot& s = rig.acquireRoutings();
    ASSERT_EQ(s.engine.count, 1);
    EXPECT_EQ(s.engine.rows[0].source, 1);
    EXPECT_EQ(s.engine.rows[0].target, 8);
    EXPECT_EQ(s.engine.rows[0].depth, 24.0f);
    EXPECT_EQ(s.engine.rows[0].offset, 0.0f);
    EXPECT_EQ(s.engine.sequence, rig.routingSequence());
    EXPECT_EQ(s.engine.hasNonMacroSource, 1);
    ASSERT_EQ(s.generic.count, 3);
    EXPECT_EQ(s.generic.rows[0].target, rig.find(5002));
    EXPECT_EQ(s.generic.rows[0].depth, 1.0f);
    EXPECT_EQ(s.engine.sourceMask, (1u << 3) | (1u << 13));
}

TEST(ModRouting, CompiledFlags) {
    struct Case {
        std::vector<std::pair<uint8_t, uint32_t>> routes;
        uint8_t nonMacro, fnInput, sqClock;
    };
    const Case cases[] = {
        {{{8, 3002}, {15, 2001}}, 0, 0, 0}, // macros only
        {{{16, 3002}}, 1, 0, 0},
        {{{8, 9008}}, 0, 1, 0},
        {{{8, 9024}, {8, 9008}}, 0, 3, 0},
        {{{27, 10014}}, 1, 0, 1},
    };
    for (const Case& c : cases) {
        ParameterRig rig;
        for (const auto& [source, target] : c.routes)
            ASSERT_TRUE(rig.addRouting(source, target));
        const dsp::EngineRoutes& e = rig.acquireRoutings().engine;
        EXPECT_EQ(e.hasNonMacroSource, c.nonMacro);
        EXPECT_EQ(e.fnInputRouted, c.fnInput);
        EXPECT_EQ(e.sqClockRouted, c.sqClock);
    }
}

TEST(ModRouting, AtMost64RowsOfEachKindSound) {
    ParameterRig rig;
    int engineRoutes = 0;
    for (uint8_t source = 1; source <= 29 && engineRoutes < 70; ++source)
        for (uint8_t t = 0; t < kModTargetCount && engineRoutes < 70; ++t)
            engineRoutes += rig.addRouting(source, static_cast<uint32_t>(modTargetParamId(t)));
    ASSERT_EQ(engineRoutes, 70);
    const RoutingSnapshot& s = rig.acquireRoutings();
    EXPECT_EQ(s.engine.count, 64);
    EXPECT_EQ(s.engine.rows[63].target,
              modTargetIndex(static_cast<int32_t>(rig.routings()[63].targetId)));
    EXPECT_EQ(rig.routings().size(), 70u) << "the rest stay in the list";
}

TEST(ModRouting, EmptyRigPublishesEmptySnapshots) {
    ParameterRig rig;
    const RoutingSnapshot& s = rig.acquireRoutings();
    EXPECT_EQ(s.engine.count, 0);
    EXPECT_EQ(s.generic.count, 0);
    EXPECT_EQ(s.engine.rows[0].target, 40);
}

// The audio thread reads a snapshot over a whole control block while the editor publishes as
// fast as it can: the snapshot being read is never rewritten and sequences never go back.
TEST(ModRouting, SnapshotsAreNeverRewrittenWhileRead) {
    ParameterRig rig;
    for (uint8_t t = 0; t < kModTargetCount; ++t)
        ASSERT_TRUE(rig.addRouting(5, static_cast<uint32_t>(modTargetParamId(t))));
    std::atomic<bool> stop{false};
    std::thread editor([&] {
        while (!stop)
            rig.publishRoutings();
    });
    uint32_t last = 0;
    bool intact = true, ordered = true;
    // Read until the editor has published a few thousand times, however long that takes.
    while (last < 5000) {
        const RoutingSnapshot& s = rig.acquireRoutings();
        const uint32_t sequence = s.engine.sequence;
        for (int i = 0; i < s.engine.count; ++i)
            intact = intact && s.engine.rows[i].target == i && s.engine.rows[i].source == 5;
        intact = intact && s.engine.count == kModTargetCount && s.engine.sequence == sequence;
        ordered = ordered && sequence >= last;
        last = sequence;
    }
    stop = true;
    editor.join();
    EXPECT_TRUE(intact);
    EXPECT_TRUE(ordered);
}

TEST(ModTargets, TableLookups) {
    EXPECT_EQ(modTargetIndex(2007), 8);
    EXPECT_EQ(modTargetIndex(10000), 37);
    EXPECT_EQ(modTargetIndex(-1), 40);
    EXPECT_EQ(modTargetIndex(5002), 40);
    EXPECT_EQ(modTargetParamId(29), 9024);
    EXPECT_EQ(modTargetParamId(34), 9019);
    EXPECT_EQ(modTargetParamId(40), -1);
    EXPECT_EQ(modTargetRange(8, 0.5), 24.0f);
    EXPECT_EQ(modTargetRange(26, -1.0), -5.0f);
    EXPECT_EQ(modTargetRange(40, 1.0), 0.0f);
    EXPECT_EQ(modTargetToUnits(0, 50.0), 0.5f);
    EXPECT_EQ(modTargetToUnits(41, 50.0), 0.0f);
    EXPECT_NEAR(modTargetFromUnits(0, 0.5), 50.0, 1e-4);
    EXPECT_EQ(modTargetFromUnits(20, 0.5), 0.0) << "filter frequency has no linear scale";
    EXPECT_EQ(modTargetFromUnits(40, 0.5), 0.0);
}

TEST(FmGraph, AlgorithmGraphAndCustomEdges) {
    ParameterRig rig;
    rig.customEdges = 0b010110;
    rig.customAudible = 0x09;
    struct Case {
        double algorithm;
        std::array<uint8_t, 2> graph;
    };
    const Case cases[] = {
        {10, {0b010110, 0x09}}, // "Custom"
        {2, {33, 10}},          // "3": (0,1) and (2,3), carriers 1 and 3
        {1.6, {33, 10}},        // rounded
        {-1, {0b010110, 0x09}},
    };
    for (const Case& c : cases) {
        rig.find(2128)->setPlain(c.algorithm);
        EXPECT_EQ(rig.algorithmGraph(), c.graph) << c.algorithm;
    }
    using Edges = std::vector<std::pair<uint32_t, uint32_t>>;
    EXPECT_EQ(customGraphEdges(0b100001), (Edges{{0, 1}, {2, 3}}));
    EXPECT_EQ(customGraphEdges(0), Edges{});
    for (int op = 0; op < 4; ++op)
        EXPECT_EQ(hasOutgoingEdge(0b100001, op), op == 0 || op == 2) << op;
}

} // namespace
