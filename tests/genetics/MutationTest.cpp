// Mutation: seeded children as goldens (their labels and every booked change), reproducibility,
// the weighting of candidates, jitter and the focus categories.

#include "genetics/Mutation.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

// The description, then one line per booked change: kind, id, before, after, byMove.
std::string changeList(const Genome& child) {
    std::string out = child.description + "\n";
    char line[96];
    for (const Change& c : child.changes) {
        std::snprintf(line, sizeof line, "%d %u %.9g %.9g %d\n", c.kind, c.id, c.before, c.after,
                      c.byMove);
        out += line;
    }
    return out;
}

struct MutationFixture : testing::Test {
    zorvalinth::ParameterRig rig;
    Context context{&rig, {true, true, true, true, true, true, true, true}};

    // Each sound is captured from a fresh rig of its own; `rig` serves the descriptors.
    static Genome defaultSound() {
        zorvalinth::ParameterRig rig;
        Genome g = captureGenome(rig);
        g.seed = 12345;
        return g;
    }
    // A chain into operator 4 with a fixed first operator, a free second one and the sub on.
    static Genome chainSound() {
        zorvalinth::ParameterRig rig;
        rig.setValue(2128, 9);
        rig.setValue(2129, 50);
        const double levels[4] = {30, 60, 0, 90};
        for (int op = 0; op < 4; ++op)
            rig.setValue(2001 + 16 * op, levels[op]);
        rig.setValue(2003, 2);
        rig.setValue(2019, 1);
        rig.setValue(2020, 2.3);
        rig.setValue(2145, 20);
        Genome g = captureGenome(rig);
        g.seed = 777;
        return g;
    }
    // A custom graph (1 -> 2, 3 -> 4; 2 and 4 heard) with feedback, warp and noise.
    static Genome customSound() {
        zorvalinth::ParameterRig rig;
        rig.setValue(2128, 10);
        rig.customEdges.store(0b100001);
        rig.customAudible.store(0b1010);
        rig.setValue(2129, 40);
        rig.setValue(2152, 30);
        const double levels[4] = {45, 70, 25, 65};
        for (int op = 0; op < 4; ++op)
            rig.setValue(2001 + 16 * op, levels[op]);
        rig.setValue(2002, 40);
        rig.setValue(2147, 15);
        Genome g = captureGenome(rig);
        g.seed = 0xC0FFEE;
        return g;
    }

    Genome child(const Genome& parent, int index, Category focus) {
        Genome c;
        mutate(c, parent, parent, index, focus, context);
        return c;
    }
};

struct Golden {
    int parent; // 0 default, 1 chain, 2 custom
    int index;
    Category focus;
    const char* expected;
};

TEST_F(MutationFixture, SeededChildrenAsGoldens) {
    const Genome parents[3] = {defaultSound(), chainSound(), customSound()};
    // Recorded from the code after checking children by hand: each move within the catalogue,
    // no id moved twice by moves, jitter on untouched ids only, repairs where a rule applies.
    // Both focus categories give the same children while no modulation move exists yet.
    const std::vector<Golden> goldens{
        {0, 0, Operators, R"(Op2 in, Warp 4, Op4 out, Warp 2, Warp 1
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 16.7215183 1
0 2050 0 0 1
0 2049 80 0 1
0 2018 0 0 1
0 2002 0 -38.9510718 1
0 2032 1 2 1
0 2039 0 0 1
0 2033 0 22.4927382 1
0 2035 0 1 1
0 2036 1 2.01548824 1
0 2034 0 -40.7237366 1
0 4006 0 -3.08878198 0
0 4002 80 83.4895413 0
0 2153 0 2.89800694 0
0 4005 0 -7.88502263 0
0 4001 200 134.185698 0
5 2017 16.7215183 18.4756583 0
5 2033 22.4927382 24.8522973 0
)"},
        {0, 0, Modulation, R"(Op2 in, Warp 4, Op4 out, Warp 2, Warp 1
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 16.7215183 1
0 2050 0 0 1
0 2049 80 0 1
0 2018 0 0 1
0 2002 0 -38.9510718 1
0 2032 1 2 1
0 2039 0 0 1
0 2033 0 22.4927382 1
0 2035 0 1 1
0 2036 1 2.01548824 1
0 2034 0 -40.7237366 1
0 4006 0 -3.08878198 0
0 4002 80 83.4895413 0
0 2153 0 2.89800694 0
0 4005 0 -7.88502263 0
0 4001 200 134.185698 0
5 2017 16.7215183 18.4756583 0
5 2033 22.4927382 24.8522973 0
)"},
        {0, 3, Operators, R"(Warp 1, Op4 out, Op3 in, Warp 3, Op2 in
0 2002 0 -100 1
0 2049 80 0 1
0 2032 1 0 1
0 2039 0 0 1
0 2033 0 30.5306652 1
0 2034 0 -25.5507395 1
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 27.4043165 1
0 2018 0 30.8859859 1
0 2153 0 3.58252962 0
0 4001 200 164.493978 0
0 4002 80 84.3392634 0
0 2050 0 3.6661762 0
)"},
        {0, 3, Modulation, R"(Warp 1, Op4 out, Op3 in, Warp 3, Op2 in
0 2002 0 -100 1
0 2049 80 0 1
0 2032 1 0 1
0 2039 0 0 1
0 2033 0 30.5306652 1
0 2034 0 -25.5507395 1
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 27.4043165 1
0 2018 0 30.8859859 1
0 2153 0 3.58252962 0
0 4001 200 164.493978 0
0 4002 80 84.3392634 0
0 2050 0 3.6661762 0
)"},
        {1, 0, Operators, R"(Op3 ratio, Op3 FM in, Warp 4, Op1 FM out, Warp 2
0 2032 1 3 1
0 2033 0 47.8469554 1
0 2050 0 100 1
0 2001 30 0 1
0 2018 0 29.2796927 1
0 2035 0 1 1
0 2036 1 1.5 1
0 2020 2.3 2 1
0 2017 60 42.1619223 1
0 2034 0 20.0261627 1
0 4002 80 77.642232 0
0 4006 0 6.35926274 0
0 4001 200 300.037311 0
0 2150 0 3.32214213 0
)"},
        {1, 0, Modulation, R"(Op3 ratio, Op3 FM in, Warp 4, Op1 FM out, Warp 2
0 2032 1 3 1
0 2033 0 47.8469554 1
0 2050 0 100 1
0 2001 30 0 1
0 2018 0 29.2796927 1
0 2035 0 1 1
0 2036 1 1.5 1
0 2020 2.3 2 1
0 2017 60 42.1619223 1
0 2034 0 20.0261627 1
0 4002 80 77.642232 0
0 4006 0 6.35926274 0
0 4001 200 300.037311 0
0 2150 0 3.32214213 0
)"},
        {1, 3, Operators, R"(Op3 FM in, Warp 2, Op2 beat, Op3 ratio, Warp 1
0 2033 0 61.425898 1
0 2018 0 29.7696566 1
0 2023 0 0.09367373 1
0 2032 1 2 1
0 2002 0 -29.2137447 1
0 2034 0 -27.2599535 1
0 2039 0 -0.16636424 1
0 2035 0 1 1
0 2036 1 5.19 1
0 2001 30 38.3671091 1
0 2017 60 93.0996451 1
0 2020 2.3 2.44926503 1
0 2150 0 3.09663435 0
0 4002 80 83.2201953 0
0 2153 0 4.06024191 0
0 4005 0 -6.49342306 0
0 4001 200 144.069255 0
0 4006 0 -7.26154293 0
)"},
        {1, 3, Modulation, R"(Op3 FM in, Warp 2, Op2 beat, Op3 ratio, Warp 1
0 2033 0 61.425898 1
0 2018 0 29.7696566 1
0 2023 0 0.09367373 1
0 2032 1 2 1
0 2002 0 -29.2137447 1
0 2034 0 -27.2599535 1
0 2039 0 -0.16636424 1
0 2035 0 1 1
0 2036 1 5.19 1
0 2001 30 38.3671091 1
0 2017 60 93.0996451 1
0 2020 2.3 2.44926503 1
0 2150 0 3.09663435 0
0 4002 80 83.2201953 0
0 2153 0 4.06024191 0
0 4005 0 -6.49342306 0
0 4001 200 144.069255 0
0 4006 0 -7.26154293 0
)"},
        {2, 0, Operators, R"(Warp 2, Op3 inharmonic, Warp 4, Op1 FM +, Op4 up, Op2 down
0 2018 0 0 1
0 2035 0 1 1
0 2036 1 7.07 1
0 2050 0 -37.1879911 1
0 2001 45 57.9107524 1
0 2049 65 76.0029027 1
0 2017 70 58.5828814 1
0 2033 25 0 1
0 2000 1 2 1
0 2039 0 0.321143785 1
0 2002 40 17.6501872 1
0 2007 0 0.321464814 1
0 2048 1 2 1
0 4005 0 8.62120548 0
0 4002 80 76.214474 0
0 2151 0 2.18113838 0
0 4006 0 5.024909 0
0 2148 50 53.3319429 0
)"},
        {2, 0, Modulation, R"(Warp 2, Op3 inharmonic, Warp 4, Op1 FM +, Op4 up, Op2 down
0 2018 0 0 1
0 2035 0 1 1
0 2036 1 7.07 1
0 2050 0 -37.1879911 1
0 2001 45 57.9107524 1
0 2049 65 76.0029027 1
0 2017 70 58.5828814 1
0 2033 25 0 1
0 2000 1 2 1
0 2039 0 0.321143785 1
0 2002 40 17.6501872 1
0 2007 0 0.321464814 1
0 2048 1 2 1
0 4005 0 8.62120548 0
0 4002 80 76.214474 0
0 2151 0 2.18113838 0
0 4006 0 5.024909 0
0 2148 50 53.3319429 0
)"},
        {2, 3, Operators, R"(Op4 unison beat, Warp 3, Op1 FM -, Warp 2, Op2 ratio
0 2051 0 1 1
0 2052 1 0.996870311 1
0 2034 0 24.1831387 1
0 2001 45 35.2106713 1
0 2018 0 -35.1843238 1
0 2016 1 2 1
0 2049 65 80.5147591 1
0 2017 70 53.4246098 1
0 2039 0 -0.306946057 1
0 2032 1 3 1
0 2033 25 17.1099249 1
0 2000 1 3 1
0 2050 0 40.5837119 1
0 2148 50 53.1651105 0
0 4005 0 -7.3083215 0
0 2153 0 3.74217698 0
0 4006 0 8.31270606 0
0 4002 80 84.4739464 0
0 4001 200 171.116614 0
)"},
        {2, 3, Modulation, R"(Op4 unison beat, Warp 3, Op1 FM -, Warp 2, Op2 ratio
0 2051 0 1 1
0 2052 1 0.996870311 1
0 2034 0 24.1831387 1
0 2001 45 35.2106713 1
0 2018 0 -35.1843238 1
0 2016 1 2 1
0 2049 65 80.5147591 1
0 2017 70 53.4246098 1
0 2039 0 -0.306946057 1
0 2032 1 3 1
0 2033 25 17.1099249 1
0 2000 1 3 1
0 2050 0 40.5837119 1
0 2148 50 53.1651105 0
0 4005 0 -7.3083215 0
0 2153 0 3.74217698 0
0 4006 0 8.31270606 0
0 4002 80 84.4739464 0
0 4001 200 171.116614 0
)"},
    };
    for (const Golden& g : goldens)
        EXPECT_EQ(changeList(child(parents[g.parent], g.index, g.focus)), g.expected)
            << "parent " << g.parent << ", index " << g.index << ", focus " << g.focus;
}

TEST_F(MutationFixture, TheSameArgumentsGiveTheSameChildAndIndicesDiffer) {
    for (const Genome& parent : {defaultSound(), chainSound(), customSound()}) {
        std::set<uint64_t> seeds;
        for (int i = 0; i < 5; ++i) {
            const Genome a = child(parent, i, Operators);
            const Genome b = child(parent, i, Operators);
            EXPECT_EQ(changeList(a), changeList(b));
            EXPECT_EQ(a.values, b.values);
            EXPECT_EQ(a.graphEdges, b.graphEdges);
            EXPECT_EQ(a.graphAudible, b.graphAudible);
            EXPECT_EQ(a.seed, childSeed(parent.seed, i));
            EXPECT_EQ(a.generation, parent.generation + 1);
            seeds.insert(a.seed);
        }
        EXPECT_EQ(seeds.size(), 5u);
    }
}

TEST_F(MutationFixture, MovesNeverRepeatAnIdJitterSkipsTouchedIdsAndGroupsKeepTheirCap) {
    for (const Genome& parent : {defaultSound(), chainSound(), customSound()}) {
        Genome grandparent = parent;
        for (int generation = 1; generation <= 2; ++generation) {
            for (int i = 0; i < 20; ++i) {
                const Genome c = child(grandparent, i, Operators);
                std::set<uint32_t> moved;
                std::set<uint32_t> jittered;
                for (const Change& ch : c.changes) {
                    if (ch.byMove) {
                        EXPECT_TRUE(moved.insert(ch.id).second) << ch.id;
                    }
                    if (ch.kind == Change::Value && !ch.byMove) {
                        EXPECT_TRUE(jittered.insert(ch.id).second) << ch.id;
                        EXPECT_FALSE(c.touched.count(ch.id)) << ch.id;
                    }
                }
                const Scales scales = scalesFor(c.generation);
                // Fewer when fewer parameters are left to nudge.
                EXPECT_GE(int(jittered.size()), 1);
                EXPECT_LE(int(jittered.size()), scales.jitterMax);
                for (const auto& [group, uses] : c.groupUses)
                    EXPECT_LE(uses, c.generation) << "group " << group;
                if (i == 0 && generation == 1) grandparent = c; // breed the next generation
            }
        }
    }
}

TEST_F(MutationFixture, DisabledCategoriesOfferNoMoves) {
    context.categoryEnabled[Operators] = false;
    const Genome c = child(chainSound(), 0, Operators);
    EXPECT_EQ(c.description, "");
    for (const Change& ch : c.changes) {
        EXPECT_EQ(ch.byMove, 0);
        EXPECT_NE(categoryOf(ch.id), Operators) << ch.id; // jitter skips disabled families too
    }
    EXPECT_TRUE(categoryWeights(chainSound(), context).empty());
}

TEST_F(MutationFixture, CategoryWeightsListTheFamiliesThatHaveMoves) {
    const std::vector<CategoryWeight> weights = categoryWeights(defaultSound(), context);
    ASSERT_EQ(weights.size(), 1u);
    EXPECT_EQ(weights[0].category, Operators);
    EXPECT_EQ(weights[0].weight, 5.0);
}

TEST_F(MutationFixture, TouchedAndParentTouchedIdsAreWeighted) {
    Genome g = chainSound();
    const Roles roles = analyseRoles(g);
    const std::vector<Move> plain = collectMoves(g, roles, context, scalesFor(1), g);
    ASSERT_FALSE(plain.empty());
    const Move& first = plain.front();

    Genome parent = g;
    parent.touched.insert(first.ids.front());
    EXPECT_DOUBLE_EQ(collectMoves(g, roles, context, scalesFor(1), parent).front().weight,
                     0.5 * first.weight);
    g.touched.insert(first.ids.back());
    EXPECT_EQ(collectMoves(g, roles, context, scalesFor(1), parent).front().weight, 0.0);
}

TEST_F(MutationFixture, JitterReflectsAtTheTopOfTheRange) {
    // Every value at the top of its taper: whichever way a nudge goes, it lands just below.
    Genome g = customSound();
    for (auto& [id, value] : g.values)
        if (descriptorOf(&rig, id)) value = valueAt(&rig, id, 1.0);
    const Genome before = g;
    Rng rng(99);
    const Scales scales = scalesFor(1);
    jitter(g, analyseRoles(g), context, scales, 1000, rng);
    ASSERT_GT(g.changes.size(), 5u);
    for (const Change& c : g.changes) {
        const double n = normalizedOf(&rig, c.id, c.after);
        EXPECT_GE(n, 1.0 - 0.03 * scales.stepScale - 1e-9) << c.id;
        EXPECT_LE(n, 1.0 - 0.01 * scales.stepScale + 1e-9) << c.id;
        EXPECT_EQ(c.before, before.get(c.id, 0.0));
    }
}

} // namespace
