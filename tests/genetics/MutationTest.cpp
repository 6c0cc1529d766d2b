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
        {0, 0, Operators, R"(Op2 in, Warp 4, LFO 1 -> Warp 3, Env 2 -> Warp 1, Decay
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 16.7215183 1
0 2050 0 0 1
1 2034 0 0.128007568 1
0 4016 5 9.63937912 0
0 4017 200 479.411745 0
0 4018 80 9.76838431 0
0 4019 200 200 0
1 2002 0 -0.369347624 1
0 4001 200 611.276033 1
1 2152 0 0.365404542 1
0 2134 0 43.7328014 1
0 1002 0 2 1
0 4002 80 51.7567058 1
0 4005 0 4.36047478 0
0 7004 50 54.2146242 0
0 2153 0 3.26003016 0
0 4019 200 153.243325 0
0 4022 0 6.6105217 0
0 7005 50 52.1590346 0
)"},
        {0, 0, Modulation,
         R"(Velocity -> Sub Level, Env 2 -> Warp 4, Decay, Env 2 -> Warp 2, Filter on
1 2145 0 0.517023428 1
0 4016 5 11.7676749 0
0 4017 200 291.327218 0
0 4018 80 19.6696521 0
0 4019 200 200 0
1 2050 0 -0.210442136 1
0 4001 200 414.120218 1
1 2018 0 0.233823523 1
0 3001 0 8 1
0 3002 20000 2021.95315 1
0 3003 0 13.0808544 1
0 3004 0 7.49273817 1
0 2128 0 3 1
4 2128 15 1806 1
0 2001 100 37.3223241 1
0 2129 0 39.1552009 1
0 1002 0 2 1
0 4002 80 51.7567058 1
0 2000 1 2 1
0 4017 291.327218 236.680425 0
0 2034 0 4.36047478 0
0 4022 0 8.42924842 0
0 4019 200 276.213481 0
0 4005 0 -5.3777085 0
0 2153 0 3.30526085 0
5 2049 80 100 0
)"},
        {0, 3, Operators, R"(Warp 1, Op4 out, Wheel vibrato, Range, Pluckier
0 2002 0 -100 1
0 2049 80 0 1
1 2007 0 0.0105065054 1
1 2023 0 0.0105065054 1
1 2039 0 0.0105065054 1
1 2055 0 0.0105065054 1
0 7016 2 6.05306652 0
0 7019 25 25 0
0 7023 0 1 0
0 7022 0 0 0
0 7025 0 1199.52901 0
0 7024 100 10.6827486 0
1 7024 0 1 1
0 2132 2 1 1
0 4002 80 13.3306039 1
0 4000 5 14.2252855 1
0 3001 0 4 1
0 3002 20000 5652.32365 1
0 3003 0 23.9722488 1
0 3004 0 3.64766407 1
0 2145 0 30.9824679 1
0 2146 0 0 1
0 7021 50 85.1037059 1
0 2153 0 2.36106716 0
0 2050 0 -3.39910501 0
0 7019 25 22.8706214 0
0 4006 0 4.25794689 0
)"},
        {0, 3, Modulation,
         R"(Env 2 -> Warp 3, Env 1 -> Warp 4, Op4 unison beat, Macro 1 -> Warp 2, Noise in
0 4016 5 2.73215295 0
0 4017 200 515.144665 0
0 4018 80 17.3680896 0
0 4019 200 200 0
1 2034 0 -0.443007143 1
1 2050 0 -0.449843004 1
0 2051 0 1 1
0 2052 1 0.994686908 1
1 2018 0 -0.336064747 1
0 2147 0 18.7087888 1
0 2134 0 48.547881 1
0 4021 0 35.4714961 1
0 2002 0 100 1
0 4016 2.73215295 6.25327211 1
0 4019 200 169.017523 0
0 4017 515.144665 417.199705 0
0 4018 17.3680896 19.4970631 0
0 4002 80 84.2402779 0
)"},
        {1, 0, Operators, R"(Op3 ratio, Op3 FM in, Pressure -> Warp 1, Env 2 -> Op1 FM, Filter on
0 2032 1 3 1
0 2033 0 47.8469554 1
1 2002 0 -0.185559648 1
0 4016 5 10.4798281 0
0 4017 200 1151.97951 0
0 4018 80 12.0120441 0
0 4019 200 200 0
1 2001 0 0.494722992 1
0 3001 0 8 1
0 3002 20000 3298.44508 1
0 3003 0 13.0001201 1
0 3004 0 10.3970669 1
0 4005 0 40.1808281 1
1 2134 0 0.267768428 1
0 4002 80 45.0302642 1
0 2035 0 1 1
0 2036 1 3.5 1
0 2034 0 8.71343131 0
0 2018 0 8.89426357 0
0 4019 200 310.304106 0
0 4017 1151.97951 1708.59614 0
)"},
        {1, 0, Modulation, R"(Env 1 -> Op1 FM, Wheel -> Fold, Seq -> Op2 FM, FM deeper, Sub out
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
1 2017 0 -0.336023842 1
0 2129 50 86.7789721 1
0 2145 20 0 1
0 2050 0 -40.421434 1
0 4001 200 577.882319 1
0 3001 0 8 1
0 3002 20000 2171.65948 1
0 3003 0 21.4095993 1
0 3004 0 5.57684891 1
0 2131 0 5.640791 1
0 2153 0 2.52772696 0
0 10005 50 51.9399041 0
0 2034 0 7.24130521 0
0 10006 2.00000009 4.68346249 0
)"},
        {1, 3, Operators, R"(Op3 FM in, Warp 2, LFO 2 -> Warp 1, Note -> Xmod, Seq -> Warp 3
0 2033 0 61.425898 1
0 2018 0 29.7696566 1
1 2002 0 0.084336865 1
1 2129 0 0.111471906 1
0 10032 0 -80.2335856 0
0 10033 0 83.7263534 0
0 10034 0 -86.8237111 0
0 10035 0 0 0
0 10036 0 0 0
0 10037 0 78.7140972 0
0 10038 0 34.3227712 0
0 10039 0 0 0
0 10040 0 0 0
0 10041 0 26.3469947 0
0 10042 0 -85.2340913 0
0 10043 0 0 0
0 10044 0 -83.2277976 0
0 10045 0 -66.5789741 0
0 10046 0 -60.621645 0
0 10047 0 -95.1299288 0
1 2034 0 0.142229493 1
0 4002 80 51.9156203 1
0 4001 200 56.7997076 1
0 2017 60 91.3354379 1
0 7016 2 8 1
0 2134 0 29.2499199 1
0 1002 0 2 1
0 7021 50 48.088326 0
0 2145 20 22.8078656 0
0 2150 0 3.74204024 0
0 10000 4 2.93978125 0
0 4006 0 -8.29985896 0
0 7025 0 158.948673 0
)"},
        {1, 3, Modulation, R"(Wheel -> Warp 2, Env 2 pitch blip, Env 2 attack, Filter on, Noise in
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
0 4016 3.81624893 0.976528865 1
0 3001 0 8 1
0 3002 20000 4994.18423 1
0 3003 0 11.0909494 1
0 3004 0 19.0410596 1
0 2147 0 26.2762771 1
0 2001 30 0 1
0 2017 60 83.3503752 1
0 4002 80 100 1
0 2129 50 82.4583209 1
0 2033 0 31.7188372 1
0 1002 0 1 1
0 4019 200 136.405483 0
0 2148 50 46.7644543 0
0 4022 0 3.2186673 0
0 2145 20 17.755416 0
0 2050 0 -7.77639456 0
0 2153 0 4.12293385 0
5 2017 83.3503752 71.5120189 0
)"},
        {2, 0, Operators, R"(Warp 2, Op3 inharmonic, Env 1 -> Fold, LFO 1 -> Xmod, Op3 FM +
0 2018 0 0 1
0 2035 0 1 1
0 2036 1 7.07 1
1 2134 0 0.310247403 1
1 2129 0 0.173492343 1
0 2033 25 40.9268595 1
0 2147 15 25.5985558 1
1 2017 0 -0.228969488 1
0 3001 0 4 1
0 3002 20000 2941.17344 1
0 3003 0 19.4829747 1
0 3004 0 1.48029713 1
0 4002 80 9.28270286 1
0 3000 0 1 1
0 2001 45 61.1126591 1
0 7009 0 85.1899797 0
0 7005 50 47.5731873 0
0 2151 0 2.83148878 0
0 2002 40 35.9947544 0
0 7004 50 47.4445901 0
)"},
        {2, 0, Modulation, R"(Macro 1 -> Xmod, Note -> Warp 4, Pressure -> Detune, Warp 3, Op1 FM +
1 2129 0 0.455605951 1
1 2050 0 -0.114301099 1
1 2131 0 0.198993129 1
0 2034 0 -24.7919941 1
0 2001 45 57.9107524 1
0 4000 5 454.20341 1
0 4003 200 4160.81569 1
0 2132 2 1 1
0 2147 15 26.086059 1
0 2051 0 1 1
0 2052 1 0.995060075 1
0 2016 1 3 1
0 3001 0 10 1
0 3002 20000 2313.06427 1
0 3003 0 5.16391588 1
0 3004 0 4.60744813 1
0 4001 200 137.471727 0
0 2148 50 52.1811384 0
0 4006 0 5.024909 0
0 2153 0 3.33194291 0
0 2018 0 8.88244046 0
5 4000 454.20341 60 0
5 4003 4160.81569 500 0
)"},
        {2, 3, Operators, R"(Op4 unison beat, Warp 3, Filter on, LFO 1 -> Xmod, Wheel vibrato
0 2051 0 1 1
0 2052 1 0.996870311 1
0 2034 0 24.1831387 1
0 3001 0 1 1
0 3002 20000 2078.64731 1
0 3003 0 24.3146507 1
0 3004 0 11.2749545 1
1 2129 0 0.125792858 1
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
0 4002 80 37.2729652 1
0 2128 10 10 1
4 2128 8458 8459 1
0 2131 0 0 1
0 2147 15 25.9501421 1
0 2016 1 2 1
0 4000 5 1.36839592 1
0 7022 0 2.66966661 0
0 2151 0 3.47033821 0
0 7019 25 28.619155 0
0 2002 40 36.7767316 0
0 2148 50 48.3369644 0
0 2153 0 3.43193529 0
5 2017 70 68.0632022 0
5 2049 65 63.2015449 0
5 2147 25.9501421 24.9505322 0
)"},
        {2, 3, Modulation, R"(Seq -> Fold, Velocity -> Op2 FM, Op4 out, Wheel vibrato, Attack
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
1 2017 0 0.424226477 1
0 2049 65 0 1
1 2007 0 0.00969460342 1
1 2023 0 0.00969460342 1
1 2039 0 0.00969460342 1
1 2055 0 0.00969460342 1
0 7000 2 4.54994723 0
0 7003 25 25 0
0 7007 0 1 0
0 7006 0 0 0
0 7009 0 1176.84969 0
0 7008 100 6.97456883 0
1 7008 0 1 1
0 4000 5 12.9904563 1
0 2147 15 9.94379208 1
0 2132 2 3 1
0 3001 0 1 1
0 3002 20000 2454.67595 1
0 3003 0 17.8795686 1
0 3004 0 9.80041918 1
0 3000 0 2 1
0 4002 80 9.02762822 1
0 2001 45 33.9089462 1
0 2018 0 4.40032928 0
0 10005 50 47.0075867 0
0 7006 0 2.91851825 0
0 7004 50 52.8994167 0
0 3006 0 -5.40303824 0
0 4006 0 3.10505762 0
5 2017 70 85.9717586 0
5 2147 9.94379208 13.2590654 0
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
    std::vector<std::pair<Category, double>> listed;
    for (const CategoryWeight& w : weights)
        listed.emplace_back(w.category, w.weight);
    const std::vector<std::pair<Category, double>> expected{
        {Operators, 5}, {Oscillator, 3}, {SubNoise, 1.5}, {Filter, 3},
        {Envelopes, 3}, {Modulation, 4}, {Voice, 0.6}};
    EXPECT_EQ(listed, expected); // no effect move exists yet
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
