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
    const std::vector<Golden> goldens{
        {0, 0, Operators, R"(Op2 in, Warp 4, LFO 2 -> Op1 FM, Velocity -> Sub Level, Env 2 -> Fold
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 16.7215183 1
0 2050 0 0 1
1 2001 0 0.112105298 1
1 2145 0 0.443809736 1
0 4016 5 6.57969492 0
0 4017 200 931.158746 0
0 4018 80 23.6658373 0
0 4019 200 200 0
1 2134 0 0.286422328 1
0 2048 1 2 1
0 2131 0 11.6801514 1
0 2152 0 24.7468373 1
0 2051 0 1 1
0 2052 1 2.01171937 1
0 2018 0 -5.51928015 0
0 2034 0 -7.16690342 0
0 4021 0 5.27716839 0
0 4001 200 158.655203 0
0 4019 200 232.733803 0
0 2153 0 1.79460142 0
)"},
        {0, 0, Modulation,
         R"(Velocity -> Sub Level, Env 2 -> Warp 4, Env 2 -> Op2 FM, Op4 out, Fold on
1 2145 0 0.517023428 1
0 4016 5 11.7676749 0
0 4017 200 291.327218 0
0 4018 80 19.6696521 0
0 4019 200 200 0
1 2050 0 -0.210442136 1
1 2017 0 0.337362617 1
0 2049 80 0 1
0 2134 0 30.8823523 1
0 2002 0 40.2493779 1
0 2133 0 1 1
0 2131 0 11.6801514 1
0 2032 1 4 1
0 2039 0 0 1
0 2033 0 31.198877 1
0 4002 80 76.0913824 0
0 4016 11.7676749 8.03236595 0
0 2034 0 4.28718754 0
0 4006 0 5.06813051 0
0 4022 0 -5.51928015 0
0 2153 0 3.58345171 0
5 2033 31.198877 35.6975593 0
)"},
        {0, 3, Operators, R"(Warp 1, Op4 out, Env 2 pitch blip, Detune, Fold on
0 2002 0 -100 1
0 2049 80 0 1
0 4016 5 16.037261 0
0 4017 200 976.533258 0
0 4018 80 29.9843004 0
0 4019 200 200 0
0 4018 29.9843004 0 0
0 4017 976.533258 228.04581 0
0 4016 16.037261 0.76438326 0
1 2007 0 -0.039848187 1
1 2023 0 -0.039848187 1
1 2039 0 -0.039848187 1
1 2055 0 -0.039848187 1
0 2131 0 0 1
0 2134 0 33.6813146 1
0 2133 0 2 1
0 2132 2 3 1
0 4022 0 4.19153599 0
0 4019 200 267.233858 0
0 4002 80 82.3610672 0
0 4006 0 -3.39910501 0
)"},
        {0, 3, Modulation, R"(Env 2 -> Warp 3, Env 1 -> Warp 4, Op4 out, LFO 1 -> Op2 FM, Fold on
0 4016 5 2.73215295 0
0 4017 200 515.144665 0
0 4018 80 17.3680896 0
0 4019 200 200 0
1 2034 0 -0.443007143 1
1 2050 0 -0.449843004 1
0 2049 80 0 1
1 2017 0 -0.151325733 1
0 2134 0 37.7349536 1
0 2032 1 1 1
0 2039 0 0 1
0 2033 0 19.18435 1
0 2132 2 1 1
0 2002 0 -100 1
0 2035 0 1 1
0 2036 1 0.993834941 1
0 4018 17.3680896 19.4970631 0
0 4017 515.144665 783.979726 0
0 7003 25 23.1246588 0
0 4016 2.73215295 2.20328109 0
5 2033 19.18435 35.6975593 0
)"},
        {1, 0, Operators,
         R"(Op3 ratio, Op3 FM in, Pressure -> Op2 FM, Note -> Op4 FM, Pressure -> Warp 1
0 2032 1 3 1
0 2033 0 47.8469554 1
1 2017 0 0.260559648 1
1 2049 0 -0.190236657 1
1 2002 0 -0.270120441 1
0 2020 2.3 2.08796856 1
0 2129 50 27.0018384 1
0 2039 0 0.176808281 1
0 2131 0 0 1
0 4001 200 143.927462 0
0 4006 0 6.53666005 0
0 2150 0 4.27158867 0
0 2050 0 -5.28474419 0
)"},
        {1, 0, Modulation, R"(Env 1 -> Op1 FM, Wheel -> Fold, Seq -> Op4 FM, Op2 beat, Op3 FM in
1 2001 0 0.487618763 1
1 2134 0 0.448993845 1
0 10032 0 0 0
0 10033 0 -41.4595505 0
0 10034 0 -52.0321177 0
0 10035 0 0 0
0 10036 0 64.5097879 0
0 10037 0 46.8062009 0
0 10038 0 0 0
0 10039 0 -35.2065521 0
0 10040 0 83.5589657 0
0 10041 0 42.8738134 0
0 10042 0 -36.8348061 0
0 10043 0 68.5904567 0
0 10044 0 -96.4038905 0
0 10045 0 50.4632559 0
0 10046 0 -53.6468344 0
0 10047 0 98.2709116 0
1 2049 0 -0.274015895 1
0 2023 0 0.183155797 1
0 2033 0 60.1365149 1
0 2152 0 24.6344025 1
0 2032 1 0 1
0 2017 60 40.2320709 1
0 2131 0 0 1
0 10006 2.00000009 1.02159878 0
0 4002 80 81.979494 0
0 2034 0 7.24130521 0
0 4005 0 8.26361324 0
)"},
        {1, 3, Operators, R"(Op3 FM in, Warp 2, LFO 2 -> Xmod, Wheel -> Fold, Velocity -> Op1 FM
0 2033 0 61.425898 1
0 2018 0 29.7696566 1
1 2129 0 0.084336865 1
1 2134 0 0.447943812 1
1 2001 0 0.509274894 1
0 2050 0 -40.8899302 1
0 2131 0 0 1
0 2152 0 22.3106445 1
0 2017 60 76.7342182 1
0 2034 0 26.0088932 1
0 2032 1 2 1
0 7025 0 217.851389 0
0 4002 80 75.6635848 0
0 4006 0 -6.04662338 0
0 7016 2 1.4391177 0
0 7020 50 46.7644543 0
0 4005 0 3.2186673 0
)"},
        {1, 3, Modulation, R"(Wheel -> Warp 2, Env 2 pitch blip, Range, Op3 inharmonic, FM shallower
1 2018 0 -0.306700394 1
0 4016 5 5.10312815 0
0 4017 200 808.013529 0
0 4018 80 1.867373 0
0 4019 200 200 0
0 4018 1.867373 0 0
0 4017 808.013529 88.021558 0
0 4016 5.10312815 3.81624893 0
1 2023 0 0.0259415718 1
1 2039 0 0.0259415718 1
1 2055 0 0.0259415718 1
0 2132 2 1 1
0 2035 0 1 1
0 2036 1 5.19 1
0 2129 50 24.2799571 1
0 2001 30 0 1
0 2131 0 0 1
0 2017 60 76.7342182 1
0 2033 0 100 1
0 2034 0 20.7025657 1
0 2050 0 -100 1
0 4016 3.81624893 2.31641269 0
0 4019 200 148.250598 0
0 4001 200 136.405483 0
0 4006 0 -6.47109144 0
0 2150 0 1.60933365 0
0 4021 0 -4.48916793 0
)"},
        {2, 0, Operators,
         R"(Warp 2, Op3 inharmonic, Func 1 -> Warp 1, Note -> Op1 FM, Pressure -> Xmod
0 2018 0 0 1
0 2035 0 1 1
0 2036 1 7.07 1
1 2002 0 -0.263663204 1
1 2001 0 0.152889225 1
1 2129 0 0.507826279 1
0 2134 0 34.8561529 1
0 2133 0 2 1
0 2049 65 78.7465011 1
0 2017 70 55.4832012 1
0 2033 25 36.4414738 1
0 2131 0 0 1
0 2050 0 30.3947311 1
0 2034 0 4.36227675 0
0 9001 400 527.362042 0
0 4002 80 83.3319429 0
0 2151 0 4.44122023 0
0 4001 200 269.462825 0
)"},
        {2, 0, Modulation,
         R"(Macro 1 -> Xmod, Note -> Warp 4, LFO 1 vibrato, Op3 inharmonic, Op1 FM +
1 2129 0 0.455605951 1
1 2050 0 -0.114301099 1
1 2007 0 0.0106996564 1
1 2023 0 0.0106996564 1
1 2039 0 0.0106996564 1
1 2055 0 0.0106996564 1
0 7000 2 5.2577547 0
0 7003 25 25 0
0 7007 0 1 0
0 7006 0 0 0
0 7009 0 887.519645 0
0 2035 0 1 1
0 2036 1 1.41 1
0 2001 45 73.6683471 1
0 2018 0 -31.7671147 1
0 2134 0 47.1143785 1
0 2049 65 0 1
0 2033 25 0 1
0 2131 0 9.93111552 1
0 2132 2 3 1
0 4005 0 -3.55572918 0
0 4006 0 4.65277439 0
0 7003 25 26.7037996 0
0 7005 50 47.5731873 0
0 2153 0 2.83148878 0
5 2017 70 83.3725212 0
5 2147 15 19.1595856 0
)"},
        {2, 3, Operators, R"(Op4 unison beat, Warp 3, Env 2 -> Op1 FM, LFO 1 -> Regen, Wheel vibrato
0 2051 0 1 1
0 2052 1 0.996870311 1
0 2034 0 24.1831387 1
0 4016 5 0.514521518 0
0 4017 200 489.001084 0
0 4018 80 28.9719761 0
0 4019 200 200 0
1 2001 0 0.394124317 1
1 2152 0 0.100396429 1
1 2007 0 0.00893443008 1
1 2023 0 0.00893443008 1
1 2039 0 0.00893443008 1
1 2055 0 0.00893443008 1
0 7016 2 5.83365239 0
0 7019 25 25 0
0 7023 0 1 0
0 7022 0 0 0
0 7025 0 995.838171 0
0 7024 100 8.70479215 0
1 7024 0 1 1
0 2131 0 0 1
0 2050 0 -43.0168545 1
0 2129 40 19.3726618 1
0 2018 0 -100 1
0 2032 1 3 1
0 2132 2 3 1
0 4017 489.001084 689.086799 0
0 7019 25 27.6558567 0
0 4005 0 -5.94012575 0
0 2147 15 11.545418 0
0 4022 0 -5.70828847 0
0 4002 80 81.9481306 0
)"},
        {2, 3, Modulation, R"(Seq -> Fold, Velocity -> Op3 FM, Warp 4, LFO 1 vibrato, Op3 inharmonic
0 10032 0 0 0
0 10033 0 -77.6870916 0
0 10034 0 28.2476292 0
0 10035 0 0 0
0 10036 0 -65.0998179 0
0 10037 0 -46.0350256 0
0 10038 0 -73.3460956 0
0 10039 0 -75.183456 0
0 10040 0 59.9231961 0
0 10041 0 -91.6483916 0
0 10042 0 38.7432538 0
0 10043 0 0 0
0 10044 0 -89.7851131 0
0 10045 0 71.5585532 0
0 10046 0 0 0
0 10047 0 -70.4790811 0
1 2134 0 -0.149420664 1
1 2033 0 0.490635303 1
0 2050 0 38.0838103 1
1 2007 0 0.00798728441 1
1 2023 0 0.00798728441 1
1 2039 0 0.00798728441 1
1 2055 0 0.00798728441 1
0 7000 2 5.94547266 0
0 7003 25 25 0
0 7007 0 1 0
0 7006 0 0 0
0 7009 0 650.899984 0
0 2035 0 1 1
0 2036 1 3.5 1
0 2129 40 79.6338656 1
0 2034 0 -15.558171 1
0 2001 45 63.7845398 1
0 2131 0 0 1
0 2152 30 59.1295453 1
0 2002 40 57.240653 1
0 2147 15 17.2001646 0
0 10006 2.00000009 0.869815462 0
0 10000 4 3.26967393 0
0 7005 50 52.8994167 0
0 4005 0 -5.40303824 0
0 7003 25 26.5525288 0
5 2152 59.1295453 50 0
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
    // Routing moves book the values they set up without a move mark, like jitter; without them
    // every unmarked value change before the repairs is a nudge. Graph moves book the algorithm
    // and their level hand-overs more than once within one move.
    context.categoryEnabled[Modulation] = false;
    context.categoryEnabled[Oscillator] = false;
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
    for (const Change& ch : child(chainSound(), 0, Operators).changes) {
        if (ch.kind != Change::Repair) {
            EXPECT_NE(categoryOf(ch.id), Operators) << ch.id; // nor does jitter touch them
        }
    }

    context.categoryEnabled.fill(false);
    const Genome c = child(chainSound(), 0, Operators);
    EXPECT_EQ(c.description, "");
    for (const Change& ch : c.changes)
        EXPECT_EQ(ch.kind, Change::Repair) << ch.id;
    EXPECT_TRUE(categoryWeights(chainSound(), context).empty());
}

TEST_F(MutationFixture, CategoryWeightsListTheFamiliesThatHaveMoves) {
    const std::vector<CategoryWeight> weights = categoryWeights(defaultSound(), context);
    ASSERT_EQ(weights.size(), 3u);
    EXPECT_EQ(weights[0].category, Operators);
    EXPECT_EQ(weights[0].weight, 5.0);
    EXPECT_EQ(weights[1].category, Oscillator);
    EXPECT_EQ(weights[1].weight, 3.0);
    EXPECT_EQ(weights[2].category, Modulation);
    EXPECT_EQ(weights[2].weight, 4.0);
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
