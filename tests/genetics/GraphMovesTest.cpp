// Operator graph moves: the graph bytes and the Algorithm parameter stay consistent, and the
// repairs keep the child audible with an FM path.

#include "genetics/GraphMoves.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Roles.h"

#include <gtest/gtest.h>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

// Stock graphs (edges, audible) of algorithms 1 to 10.
constexpr uint8_t kStock[10][2] = {{0, 0xF},  {1, 0xE},  {33, 0xA}, {7, 0xE},  {25, 0xC},
                                   {30, 0xC}, {52, 0x8}, {49, 0x8}, {42, 0x8}, {41, 0x8}};

struct GraphFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Genome base = captureGenome(rig); // algorithm 1: four carriers, levels 100, 0, 0, 80

    Genome withGraph(uint8_t edges, uint8_t audible, std::array<double, 4> levels) {
        Genome g = base;
        g.graphEdges = edges;
        g.graphAudible = audible;
        for (int op = 0; op < 4; ++op)
            g.set(2001 + 16 * op, levels[op]);
        g.set(2129, 50);
        return g;
    }
};

TEST_F(GraphFixture, TheAlgorithmFollowsTheGraphAndTwoChangesComeFirst) {
    Genome g = withGraph(41, 0x8, {50, 50, 50, 80}); // algorithm 10
    Rng rng(1);
    makeAudibleStep(&rig, 2)(g, rng); // 41 with 2 and 3 heard: no stock graph
    EXPECT_EQ(g.get(2128, -1), 10.0);
    EXPECT_EQ(g.graphAudible, 0xC);
    ASSERT_GE(g.changes.size(), 2u);
    EXPECT_EQ(g.changes[0].kind, Change::Value);
    EXPECT_EQ(g.changes[0].id, 2128u);
    EXPECT_EQ(g.changes[1].kind, Change::Graph);
    EXPECT_EQ(g.changes[1].id, 2128u);
    EXPECT_EQ(g.changes[1].before, 41 * 256 + 0x8);
    EXPECT_EQ(g.changes[1].after, 41 * 256 + 0xC);
    EXPECT_EQ(g.changes[1].byMove, 1);

    Genome s = withGraph(1, 0xA, {50, 50, 50, 50}); // one carrier short of algorithm 2
    makeAudibleStep(&rig, 2)(s, rng);
    EXPECT_EQ(s.get(2128, -1), 1.0);
}

TEST_F(GraphFixture, LoudnessIsHandedFromAFormerCarrierToANewOne) {
    // Operator 1 heard at 80 alone; to algorithm 2, where it modulates operator 2 (silent).
    Genome g = withGraph(0, 0x1, {80, 0, 0, 0});
    Rng rng(3);
    algorithmStep(&rig, {1}, {1.0})(g, rng);
    EXPECT_EQ(g.graphEdges, 1);
    EXPECT_EQ(g.graphAudible, 0xE);
    EXPECT_GE(g.get(2001, -1), 35.0);
    EXPECT_LT(g.get(2001, -1), 50.0);
    EXPECT_NEAR(g.get(2017, -1), 80.0, 1e-9) << "0.8^1.4 handed over and turned back into 80";
    EXPECT_GE(g.get(2033, -1), 30.0) << "nothing left to hand over: a fresh level";
    EXPECT_LT(g.get(2033, -1), 50.0);
}

TEST_F(GraphFixture, RemovingTheLastEdgeNeedsNoFmRepair) {
    Genome g = withGraph(1, 0xE, {60, 60, 60, 60});
    g.set(2129, 0);
    Rng rng(1);
    removeEdgeStep(&rig, 0, 0xE)(g, rng);
    EXPECT_EQ(g.get(2129, -1), 0.0) << "no Xmod without edges";
    EXPECT_EQ(g.changes.size(), 2u) << "only the algorithm value and the graph";
    EXPECT_EQ(g.get(2128, -1), 10.0) << "operator 1 is silent: no stock graph";
}

TEST_F(GraphFixture, ANewOnlyEdgeBetweenQuietOperatorsIsMadeAudible) {
    // Operator 3 (index 2) heard but quiet; operator 1 (index 0) quiet; no edges yet.
    Genome g = withGraph(0, 0x4, {5, 0, 10, 0});
    g.set(2129, 5);
    Rng rng(7);
    addEdgeStep(&rig, 1, 0)(g, rng); // edge (0, 2)
    EXPECT_EQ(g.graphEdges, 0b10);
    EXPECT_GE(g.get(2129, -1), 25.0) << "FM amount raised";
    EXPECT_GE(g.get(2001, -1), 25.0);
    EXPECT_LT(g.get(2001, -1), 40.0);
    EXPECT_GE(g.get(2033, -1), 30.0);
    EXPECT_LT(g.get(2033, -1), 50.0);
    int modulatorWrites = 0;
    for (const Change& c : g.changes)
        modulatorWrites += c.id == 2001;
    EXPECT_EQ(modulatorWrites, 1) << "the edge move's own rule leaves the modulator alone";
}

TEST_F(GraphFixture, ALivePathGetsNoLevelRepair) {
    Genome g = withGraph(0, 0x4, {40, 0, 60, 0}); // a moderate modulator: no own rule either
    Rng rng(1);
    addEdgeStep(&rig, 1, 0)(g, rng);
    EXPECT_EQ(g.changes.size(), 2u);
}

TEST_F(GraphFixture, GraphBytesStayValidThroughManyMoves) {
    Genome g = base;
    for (uint64_t seed = 1; seed < 300; ++seed) {
        Rng rng(seed);
        const int kind = uniformInt(rng, 0, 3);
        const int op = uniformInt(rng, 0, 3);
        const int edge = uniformInt(rng, 0, 5);
        static constexpr int kFrom[6] = {0, 0, 0, 1, 1, 2};
        if (kind == 0) algorithmStep(&rig, {op, edge, 9}, {1, 1, 1})(g, rng);
        if (kind == 1) makeAudibleStep(&rig, op)(g, rng);
        if (kind == 2) addEdgeStep(&rig, edge, kFrom[edge])(g, rng);
        if (kind == 3)
            removeEdgeStep(&rig, static_cast<uint8_t>(g.graphEdges & ~(1u << edge)),
                           g.graphAudible)(g, rng);
        ASSERT_LT(g.graphEdges, 64);
        ASSERT_LT(g.graphAudible, 16);
        const double algorithm = g.get(2128, -1);
        if (algorithm < 10) {
            EXPECT_EQ(g.graphEdges, kStock[int(algorithm)][0]);
            EXPECT_EQ(g.graphAudible, kStock[int(algorithm)][1]);
        } else {
            for (const auto& stock : kStock)
                EXPECT_FALSE(g.graphEdges == stock[0] && g.graphAudible == stock[1]);
        }
        for (int op = 0; op < 4; ++op) {
            const double level = g.get(2001 + 16 * op, -1);
            ASSERT_GE(level, 0.0);
            ASSERT_LE(level, 100.0);
        }
    }
}

} // namespace
