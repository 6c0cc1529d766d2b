// Role analysis of the four FM operators: who is heard, who modulates, how deep, and which
// carrier sets the pitch.

#include "genetics/Roles.h"

#include <array>
#include <cmath>
#include <gtest/gtest.h>
#include <numbers>

namespace {

using namespace zorvalinth::genetics;

uint32_t levelId(int op) {
    return 2001 + 16 * op;
}

Genome graph(uint8_t edges, uint8_t audible) {
    Genome g;
    g.graphEdges = edges;
    g.graphAudible = audible;
    return g;
}

TEST(Roles, TheTenAlgorithms) {
    struct Case {
        int algorithm;
        uint8_t edges, audible;
        std::array<bool, 4> modulator;
        std::array<int, 4> chainDepth;
    };
    // Edge bits: (0,1) (0,2) (0,3) (1,2) (1,3) (2,3).
    const Case cases[] = {
        {0, 0, 0xF, {0, 0, 0, 0}, {0, 0, 0, 0}},  {1, 1, 0xE, {1, 0, 0, 0}, {0, 0, 0, 0}},
        {2, 33, 0xA, {1, 0, 1, 0}, {0, 0, 0, 0}}, {3, 7, 0xE, {1, 0, 0, 0}, {0, 0, 0, 0}},
        {4, 25, 0xC, {1, 1, 0, 0}, {1, 0, 0, 0}}, {5, 30, 0xC, {1, 1, 0, 0}, {0, 0, 0, 0}},
        {6, 52, 0x8, {1, 1, 1, 0}, {0, 0, 0, 0}}, {7, 49, 0x8, {1, 1, 1, 0}, {1, 0, 0, 0}},
        {8, 42, 0x8, {1, 1, 1, 0}, {1, 1, 0, 0}}, {9, 41, 0x8, {1, 1, 1, 0}, {2, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        Genome g = graph(c.edges, c.audible);
        for (int op = 0; op < 4; ++op)
            g.set(levelId(op), 50.0);
        const Roles r = analyseRoles(g);
        EXPECT_EQ(r.graphEdges, c.edges);
        EXPECT_EQ(r.graphAudible, c.audible);
        for (size_t op = 0; op < 4; ++op) {
            SCOPED_TRACE(testing::Message() << "algorithm " << c.algorithm << " op " << op);
            EXPECT_EQ(r.carrier[op], bool((c.audible >> op) & 1));
            EXPECT_EQ(r.modulator[op], c.modulator[op]);
            EXPECT_FALSE(r.isolated[op]) << "every stock operator has a role";
            EXPECT_EQ(r.chainDepth[op], c.chainDepth[op]);
        }
        EXPECT_EQ(r.loudestCarrier, __builtin_ctz(c.audible)) << "equal weights: lowest op";
        EXPECT_EQ(r.pitchAnchor, r.loudestCarrier);
    }
}

TEST(Roles, DepthsOfACustomGraphWithFeedback) {
    // 0 -> 1 -> 3 and 2 -> 3, operator 3 heard; 1 also heard.
    Genome g = graph(0b110001, 0b1010);
    g.set(2129, 50.0); // Xmod
    g.set(2152, 20.0); // Regen
    const double levels[4] = {100, 40, 0, 70};
    for (int op = 0; op < 4; ++op)
        g.set(levelId(op), levels[op]);
    const Roles r = analyseRoles(g);

    const double twoPi = 2.0 * std::numbers::pi;
    EXPECT_DOUBLE_EQ(r.xmod, 0.5);
    EXPECT_DOUBLE_EQ(r.regen, 0.2);
    EXPECT_DOUBLE_EQ(r.fmOut[0], 0.5 * twoPi);
    EXPECT_DOUBLE_EQ(r.fmOut[1], 0.5 * twoPi * std::pow(0.4, 1.4));
    EXPECT_EQ(r.fmOut[2], 0.0) << "level 0 sends nothing";
    EXPECT_EQ(r.fmOut[3], 0.0) << "a carrier that modulates nothing";
    EXPECT_DOUBLE_EQ(r.fmIn[1], r.fmOut[0]);
    EXPECT_DOUBLE_EQ(r.fmIn[3], r.fmOut[1] + r.fmOut[2] + 0.2 * twoPi * std::pow(0.7, 1.4));
    EXPECT_EQ(r.chainDepth[0], 0) << "operator 1 is heard, so the chain ends there";
    EXPECT_DOUBLE_EQ(r.carrierWeight[3], std::pow(0.7, 1.4));
    EXPECT_EQ(r.carrierWeight[0], 0.0);
    EXPECT_DOUBLE_EQ(r.carrierWeightSum, std::pow(0.4, 1.4) + std::pow(0.7, 1.4));
    EXPECT_EQ(r.loudestCarrier, 3);
    EXPECT_EQ(r.pitchAnchor, 1) << "both ratio 1, quarter weight reached: the lower operator";
}

TEST(Roles, IsolatedOperatorsAndRegenOnlyFeedsTheFourth) {
    Genome g = graph(0b000001, 0b0010); // 0 -> 1, operators 2 and 3 have no role
    g.set(2152, 50.0);
    g.set(levelId(3), 100.0);
    const Roles r = analyseRoles(g);
    EXPECT_TRUE(r.isolated[2]);
    EXPECT_TRUE(r.isolated[3]);
    EXPECT_FALSE(r.isolated[0]);
    EXPECT_DOUBLE_EQ(r.fmIn[3], 0.5 * 2.0 * std::numbers::pi);
    EXPECT_EQ(r.fmIn[2], 0.0);
}

TEST(Roles, AnEmptyGenomeHasNoLoudestCarrier) {
    const Roles r = analyseRoles(graph(0, 0xF));
    for (size_t op = 0; op < 4; ++op) {
        EXPECT_EQ(r.level[op], 0.0);
        EXPECT_EQ(r.carrierWeight[op], 0.0) << "an audible operator at level 0 weighs nothing";
        EXPECT_EQ(r.ratio[op], 1.0) << "Freq Ratio defaults to index 1";
        EXPECT_TRUE(r.keyTracked[op]);
    }
    EXPECT_EQ(r.loudestCarrier, -1);
    EXPECT_EQ(r.pitchAnchor, -1);
}

TEST(Roles, RatiosOfTheThreeFrequencyModes) {
    Genome g = graph(0, 0xF);
    g.set(2000, 3);  // op 0: Ratio, index 3 = 3
    g.set(2007, 12); // an octave up
    g.set(2019, 1);  // op 1: Free
    g.set(2020, 2.5);
    g.set(2035, 2);  // op 2: Fixed
    g.set(2048, 40); // op 3: beyond the list
    const Roles r = analyseRoles(g);
    EXPECT_DOUBLE_EQ(r.ratio[0], 6.0);
    EXPECT_DOUBLE_EQ(r.ratio[1], 2.5);
    EXPECT_TRUE(std::isnan(r.ratio[2]));
    EXPECT_FALSE(r.keyTracked[2]);
    EXPECT_EQ(r.ratio[3], 18.0) << "the last entry";
    g.set(2048, -3);
    EXPECT_EQ(analyseRoles(g).ratio[3], 0.5) << "the first entry";
}

TEST(Roles, LoudestCarrierAndPitchAnchor) {
    struct Case {
        const char* what;
        std::array<double, 4> level;
        std::array<double, 4> ratioIndex; // 0 = 0.5, 1 = 1, 2 = 2, ...
        int fixedOp;                      // -1: none
        int loudest, anchor;
    };
    const Case cases[] = {
        {"equal weights: lower ratio wins", {50, 50, 0, 0}, {3, 2, 1, 1}, -1, 1, 1},
        {"equal weights and ratios: lower op", {50, 50, 0, 0}, {2, 2, 1, 1}, -1, 0, 0},
        {"anchor is the lowest ratio above a quarter", {100, 40, 20, 0}, {3, 1, 0, 1}, -1, 0, 1},
        {"fixed carrier is loud but never the anchor", {100, 60, 0, 0}, {1, 2, 1, 1}, 0, 0, 1},
        {"fixed carrier alone: no anchor", {100, 10, 0, 0}, {1, 2, 1, 1}, 0, 0, -1},
    };
    for (const Case& c : cases) {
        Genome g = graph(0, 0xF);
        for (int op = 0; op < 4; ++op) {
            g.set(levelId(op), c.level[op]);
            g.set(2000 + 16 * op, c.ratioIndex[op]);
        }
        if (c.fixedOp >= 0) g.set(2003 + 16 * c.fixedOp, 2);
        const Roles r = analyseRoles(g);
        EXPECT_EQ(r.loudestCarrier, c.loudest) << c.what;
        EXPECT_EQ(r.pitchAnchor, c.anchor) << c.what;
    }
}

TEST(Roles, FmArithmetic) {
    for (double scale : {0.1, 0.5, 1.0}) {
        for (double x : {0.0, 0.05, 0.37, 0.8, 1.0})
            EXPECT_NEAR(levelForDepth(fmDepth(scale, x), scale), x, 1e-12);
    }
    EXPECT_EQ(fmDepth(0.5, 2.0), fmDepth(0.5, 1.0)) << "level limited to 1";
    EXPECT_EQ(levelForDepth(100.0, 0.5), 1.0);
    EXPECT_EQ(levelForDepth(0.0, 0.5), 0.0);
    EXPECT_EQ(levelForDepth(1.0, 0.0), 0.0);
    EXPECT_EQ(levelForDepth(-1.0, 0.5), 0.0);

    EXPECT_EQ(ratioIndexOf(0.5), 0);
    EXPECT_EQ(ratioIndexOf(12.0000005), 12);
    EXPECT_EQ(ratioIndexOf(2.5), -1);
    EXPECT_EQ(ratioIndexOf(std::nan("")), -1);
    EXPECT_EQ(ratioAt(0), 0.5);
    EXPECT_EQ(ratioAt(18), 18.0);
    EXPECT_EQ(ratioAt(19), 1.0);
    EXPECT_EQ(ratioAt(-1), 1.0);
}

} // namespace
