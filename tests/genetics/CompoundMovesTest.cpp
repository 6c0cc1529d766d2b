// Compound moves: what each writes, in which order, and the musical promises they keep.

#include "genetics/CompoundMoves.h"
#include "DrawScript.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

struct CompoundFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Genome base = captureGenome(rig);

    // The ids the move booked, in order, after applying it to a copy of `g` with seed `seed`.
    std::vector<uint32_t> bookedIds(const MoveApply& apply, Genome& g, uint64_t seed = 1) {
        Rng rng(seed);
        apply(g, rng);
        std::vector<uint32_t> ids;
        for (const Change& c : g.changes) {
            EXPECT_EQ(c.kind, Change::Value);
            EXPECT_EQ(c.byMove, 1);
            ids.push_back(c.id);
        }
        return ids;
    }
};

using Ids = std::vector<uint32_t>;

TEST_F(CompoundFixture, EachMoveBooksItsWritesInOrder) {
    struct Case {
        const char* what;
        MoveApply apply;
        Ids ids;
    };
    const Case cases[] = {
        {"fm in", fmInStep(&rig, 0, 2017, 0.5, 2), {2017, 2033}},
        {"carrier in", carrierInStep(&rig, 0, 1.0, 1, 2017), {2016, 2023, 2017}},
        {"carrier in, free", carrierInStep(&rig, 1, 1.0, 1, 2017), {2017}},
        {"inharmonic", inharmonicStep(&rig, 2), {2035, 2036}},
        {"unison beat", unisonBeatStep(&rig, 3, 2.0), {2051, 2052}},
        {"level shift", levelShiftStep(&rig, 0, 3), {2001, 2049}},
        {"sub in", subInStep(&rig), {2145, 2146}},
        {"noise type", noiseTypeStep(&rig), {2149, 2148}},
        {"filter on", filterOnStep(&rig), {3001, 3002, 3003, 3004}},
        {"pluckier, decay in range", pluckierStep(&rig), {4002}},
        {"keys", keysPadStep(&rig, 500), {4000, 4003}},
        {"retrigger on", lfoRetriggerStep(&rig, 1), {7023, 7022}},
        {"sync", lfoSyncStep(&rig, 0), {7001, 7002}},
        {"mesq mode 2", mesqModeStep(&rig, {2}), {5098, 5110, 5111, 5112, 5113}},
        {"grel type 4", grelTypeStep(&rig, {4}), {5130, 5131, 5132, 5133}},
        {"reverb in",
         effectInStep(&rig, {2}, {1}),
         {5064, 5065, 5066, 5068, 5069, 5067, 5070, 5071}},
        {"delay in",
         effectInStep(&rig, {1}, {1}),
         {5032, 5033, 5037, 5038, 5034, 5035, 5040, 5041, 5042, 5043, 5045, 5047}},
        {"compressor in", effectInStep(&rig, {0}, {1}), {5000, 5001, 5003, 5004, 5005, 5006}},
        {"modulation in",
         effectInStep(&rig, {3}, {1}),
         {5096, 5097, 5098, 5105, 5106, 5107, 5108, 5109}},
        {"phaser in", effectInStep(&rig, {5}, {1}), {5160, 5161, 5174}},
    };
    for (const Case& c : cases) {
        Genome g = base;
        EXPECT_EQ(bookedIds(c.apply, g), c.ids) << c.what;
    }
}

TEST_F(CompoundFixture, OperatorMovesKeepTheirPromises) {
    { // Factor 4 (seed 2 draws U = 0.90) from an anchor ratio of 3 gives ratio 12.
        Genome g = base;
        bookedIds(carrierInStep(&rig, 0, 3.0, 1, 2017), g, genetics_test::kSeed2.seed);
        EXPECT_EQ(g.get(2016, -1), 12.0);
        EXPECT_EQ(g.get(2023, -1), 0.0);
        EXPECT_DOUBLE_EQ(g.get(2017, -1), 15 + genetics_test::kSeed2.u[1] * 20);
    }
    { // An anchor ratio outside the list and no product in it: index 1.
        Genome g = base;
        bookedIds(carrierInStep(&rig, 0, 2.5, 1, 2017), g, genetics_test::kSeed1.seed);
        EXPECT_EQ(g.get(2016, -1), 1.0);
    }
    for (const auto& [j, k] : {std::pair{90.0, 40.0}, {95.0, 5.0}, {20.0, 70.0}}) {
        Genome g = base;
        g.set(2001, j);
        g.set(2049, k);
        const double before = std::pow(j / 100, 1.4) + std::pow(k / 100, 1.4);
        bookedIds(levelShiftStep(&rig, 0, 3), g);
        const double a2 = g.get(2001, -1);
        const double b2 = g.get(2049, -1);
        EXPECT_GE(a2, std::min(100.0, 1.15 * j) - 1e-9);
        EXPECT_LE(a2, std::min(100.0, 1.3 * j));
        EXPECT_GE(b2, 0.0);
        if (b2 > 0) {
            EXPECT_NEAR(std::pow(a2 / 100, 1.4) + std::pow(b2 / 100, 1.4), before, 1e-12);
        }
    }
    {
        Genome g = base;
        bookedIds(unisonBeatStep(&rig, 3, 2.0), g);
        EXPECT_EQ(g.get(2051, -1), 1.0);
        EXPECT_GT(std::fabs(g.get(2052, -1) - 2.0), 0.002 * 2 - 1e-12);
        EXPECT_LT(std::fabs(g.get(2052, -1) - 2.0), 0.008 * 2);
    }
    {
        Genome g = base;
        g.set(4001, 1000);
        EXPECT_EQ(bookedIds(pluckierStep(&rig), g), (Ids{4002, 4001}));
        EXPECT_GE(g.get(4001, -1), 150.0);
        EXPECT_LT(g.get(4001, -1), 700.0);
    }
    { // Level 0 in a chain: the index is 0.6 x U[0.7, 2.4); a loud target is left alone.
        Genome g = base;
        const Ids ids = bookedIds(fmInStep(&rig, 2, 2017, 0.5, 0), g);
        EXPECT_EQ(ids, Ids{2017}) << "operator 1 is at 100";
    }
}

TEST_F(CompoundFixture, NoiseTypeAlwaysChangesAndSetsTheColour) {
    for (uint64_t seed = 1; seed < 40; ++seed)
        for (double from : {0.0, 5.0, 2.0}) {
            Genome g = base;
            g.set(2149, from);
            bookedIds(noiseTypeStep(&rig), g, seed);
            const double to = g.get(2149, -1);
            EXPECT_NE(to, from);
            EXPECT_GE(to, 0.0);
            EXPECT_LE(to, 5.0);
            EXPECT_EQ(g.get(2148, -1), 50.0);
        }
}

TEST_F(CompoundFixture, LfoSyncFindsTheEquivalentDivision) {
    Genome g = base;
    g.set(7000, 2.0); // 2 Hz = a quarter note at 120 beats per minute
    bookedIds(lfoSyncStep(&rig, 0), g);
    EXPECT_EQ(g.get(7001, -1), 1.0);
    EXPECT_EQ(g.get(7002, -1), 8.0);

    g.set(7002, 11); // an eighth
    bookedIds(lfoSyncStep(&rig, 0), g);
    EXPECT_EQ(g.get(7001, -1), 0.0);
    EXPECT_DOUBLE_EQ(g.get(7000, -1), 4.0);

    Genome stopped = base;
    stopped.set(7016, 0.0);
    stopped.set(7018, 3);
    bookedIds(lfoSyncStep(nullptr, 1), stopped);
    EXPECT_EQ(stopped.get(7018, -1), 8.0) << "a rate of 0 keeps the quarter note";
}

TEST_F(CompoundFixture, RetriggerOnResetsThePhaseOffLeavesIt) {
    Genome g = base;
    g.set(7006, 40);
    EXPECT_EQ(bookedIds(lfoRetriggerStep(&rig, 0), g), (Ids{7007, 7006}));
    EXPECT_EQ(g.get(7006, -1), 0.0);
    g.changes.clear();
    g.set(7006, 40);
    EXPECT_EQ(bookedIds(lfoRetriggerStep(&rig, 0), g), (Ids{7007}));
    EXPECT_EQ(g.get(7007, -1), 0.0);
    EXPECT_EQ(g.get(7006, -1), 40.0);
}

TEST_F(CompoundFixture, EffectModesKeepWhatTheUserShaped) {
    Genome g = base;
    g.set(5105, 33); // chorus depth edited
    EXPECT_EQ(bookedIds(mesqModeStep(&rig, {1}), g), (Ids{5098}));
    EXPECT_EQ(g.get(5105, -1), 33.0);

    Genome t = base;
    t.set(5131, 12);
    t.set(5132, 34);
    t.set(5133, 56);
    EXPECT_EQ(bookedIds(grelTypeStep(&rig, {0}), t), (Ids{5130, 5131, 5132, 5133}));
    for (size_t i = 1; i < 4; ++i)
        EXPECT_EQ(t.changes[i].before, t.changes[i].after)
            << "type 0 rewrites the knobs as they are";
    Genome three = base;
    three.set(5133, 56);
    bookedIds(grelTypeStep(&rig, {3}), three);
    EXPECT_EQ(three.get(5133, -1), 56.0) << "type 3 keeps knob 3";
    EXPECT_GE(three.get(5131, -1), 25.0);
    EXPECT_LT(three.get(5132, -1), 25.0);

    Genome empty = base;
    EXPECT_TRUE(bookedIds(mesqModeStep(&rig, {}), empty).empty());
}

TEST_F(CompoundFixture, EffectInSwitchesInExactlyOneBypassedEffect) {
    for (uint64_t seed = 1; seed < 30; ++seed) {
        Genome g = base;
        Rng rng(seed);
        effectInStep(&rig, {1, 3, 4}, {1, 2, 0.5})(g, rng);
        int in = 0;
        for (int e = 0; e < 6; ++e)
            in += g.get(5000 + 32 * e, -1) < 0.5;
        EXPECT_EQ(in, 1);
    }
}

TEST_F(CompoundFixture, SequencerStepsStayOnSemitonesAndInRange) {
    for (uint64_t seed = 1; seed < 40; ++seed) {
        Genome g = base;
        g.set(10032, 95);
        Rng rng(seed);
        seqStepsStep(&rig, 4, 2.5, true)(g, rng);
        ASSERT_GE(g.changes.size(), 1u);
        ASSERT_LE(g.changes.size(), 3u);
        for (const Change& c : g.changes) {
            EXPECT_GE(c.id, 10032u);
            EXPECT_LE(c.id, 10035u);
            EXPECT_LE(std::fabs(c.after), 100.0);
            const double semis = c.after / (100.0 / 12.0);
            EXPECT_NEAR(semis, std::round(semis), 1e-9) << "100 is twelve semitones too";
        }
    }
}

} // namespace
