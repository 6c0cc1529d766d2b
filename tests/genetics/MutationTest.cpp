// Mutation: seeded children as goldens (their labels and every booked change), reproducibility,
// the weighting of candidates, jitter and the focus categories.

#include "genetics/Mutation.h"
#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"

#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

// The description, then one line per booked change: kind, id, before, after, byMove.
std::string mutationChanges(const Genome& child) {
    // Same line format as changeList in the lineage test, so children print alike in both suites.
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
    // All eight categories start enabled; individual tests switch some off on this member before
    // breeding.
    Context context{&rig, {true, true, true, true, true, true, true, true}};

    // Each sound is captured from a fresh rig of its own; `rig` serves the descriptors.
    static Genome defaultSound() {
        // A fresh rig per sound keeps its settings out of the fixture's descriptor rig and out of
        // the other sounds.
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
        // Operator levels sit 16 ids apart. Op indices 0 to 3 give ids 2001, 2017, 2033 and 2049,
        // set to 30, 60, 0 and 90.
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

    // The parent is passed as both parent and root. The index picks the child's seed via
    // childSeed(parent.seed, index), as the reproducibility test checks.
    Genome child(const Genome& parent, int index, Category focus) {
        Genome c;
        mutate(c, parent, parent, index, focus, context);
        return c;
    }
};

// `parent` indexes the `parents` array built in the golden test; `index` and `focus` go straight
// to mutate.
struct Golden {
    int parent; // 0 default, 1 chain, 2 custom
    int index;
    Category focus;
    const char* expected;
};

// Twelve children are checked: each of the three parents at indices 0 and 3, each with an
// Operators and a Modulation focus.
TEST_F(MutationFixture, SeededChildrenAsGoldens) {
    const Genome parents[3] = {defaultSound(), chainSound(), customSound()};
    // Recorded from the code after checking children by hand: each move within the catalogue,
    // no id moved twice by moves, jitter on untouched ids only, repairs where a rule applies.
    const std::vector<Golden> goldens{
        {0, 0, Operators, R"(Op2 in, Warp 4, LFO 1 -> Warp 2, LPG, LFO 1 rate
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 16.7215183 1
0 2050 0 0 1
1 2018 0 0.128007568 1
0 3000 0 1 1
0 7000 2 0.791066337 1
1 2049 0 0.103663753 1
0 4001 200 50.6082657 1
0 2131 0 0 1
1 2147 0 0.123246064 1
0 2153 0 2.18023739 0
0 7019 25 29.2146242 0
0 2034 0 6.52006032 0
0 7003 25 22.3111458 0
0 7005 50 53.3052609 0
0 7025 0 107.951732 0
5 4001 50.6082657 200 0
)"},
        {0, 0, Modulation,
         R"(Velocity -> Sub Level, Env 2 -> Warp 4, Sustain, Env 2 -> Warp 1, Decay
1 2145 0 0.517023428 1
0 4016 5 11.7676749 0
0 4017 200 291.327218 0
0 4018 80 19.6696521 0
0 4019 200 200 0
1 2050 0 -0.210442136 1
0 4002 80 100 1
1 2002 0 0.233823523 1
0 4001 200 879.087017 1
0 2134 0 33.7391072 1
0 3001 0 10 1
0 3002 20000 1648.71733 1
0 3003 0 19.1552009 1
0 3004 0 19.6105189 1
0 5096 1 0 1
0 5097 100 37.6577256 1
0 5098 0 1 1
0 5105 0 49.8696742 1
0 5106 0.25 0.216178931 1
0 5107 20 21.5076316 1
0 5108 -60 -60 1
0 5109 0 1 1
0 2016 1 2 1
0 2023 0 0 1
0 2017 0 28.2636088 1
0 2034 0 8.42924842 0
0 2153 0 3.26003016 0
0 4021 0 -5.3777085 0
0 4022 0 6.6105217 0
0 4005 0 4.31806928 0
0 4018 19.6696521 23.1742159 0
5 3001 10 0 0
5 3002 1648.71733 20000 0
5 5096 0 1 0
5 5097 37.6577256 100 0
5 5098 1 0 0
)"},
        {0, 3, Operators, R"(Warp 1, Op4 out, Wheel vibrato, Sub in, Pluckier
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
0 2145 0 46.565458 1
0 2146 0 1 1
0 4002 80 12.4043165 1
0 4000 5 13.065934 1
0 2132 2 1 1
0 3000 0 1 1
0 3001 0 1 1
0 3002 20000 2010.12261 1
0 3003 0 18.8835308 1
0 3004 0 16.8049412 1
0 2050 0 8.14801672 0
0 7019 25 28.0477069 0
0 3006 0 4.46006173 0
0 2153 0 1.98355943 0
5 3001 1 0 0
5 3002 2010.12261 20000 0
5 4000 13.065934 5 0
5 4002 12.4043165 80 0
5 3000 1 0 0
5 3006 4.46006173 0 0
)"},
        {0, 3, Modulation,
         R"(Env 2 -> Warp 3, Env 1 -> Warp 4, Op4 unison beat, Macro 1 -> Warp 1, Filter on
0 4016 5 2.73215295 0
0 4017 200 515.144665 0
0 4018 80 17.3680896 0
0 4019 200 200 0
1 2034 0 -0.443007143 1
1 2050 0 -0.449843004 1
0 2051 0 1 1
0 2052 1 0.994686908 1
1 2002 0 -0.336064747 1
0 3001 0 4 1
0 3002 20000 1811.10287 1
0 3003 0 22.365254 1
0 3004 0 18.9722488 1
0 2134 0 30.1582806 1
0 2000 1 2 1
0 4016 2.73215295 12.530145 1
0 2032 1 1 1
0 2039 0 0 1
0 2033 0 22.552903 1
0 4002 80 77.8706214 0
0 4005 0 4.25794689 0
0 4006 0 8.48055584 0
0 4017 515.144665 427.828997 0
5 3004 18.9722488 0 0
5 3003 22.365254 0 0
5 3001 4 0 0
5 3002 1811.10287 20000 0
)"},
        {1, 0, Operators,
         R"(Op3 ratio, Op3 FM in, Pressure -> Op1 FM, LFO 2 -> Warp 3, Seq -> Op4 FM
0 2032 1 3 1
0 2033 0 47.8469554 1
1 2001 0 0.260559648 1
1 2034 0 -0.115236657 1
0 10032 0 91.9261312 0
0 10033 0 64.5097879 0
0 10034 0 46.8062009 0
0 10035 0 0 0
0 10036 0 -35.2065521 0
0 10037 0 83.5589657 0
0 10038 0 42.8738134 0
0 10039 0 -36.8348061 0
0 10040 0 68.5904567 0
0 10041 0 -96.4038905 0
0 10042 0 50.4632559 0
0 10043 0 -53.6468344 0
0 10044 0 98.2709116 0
0 10045 0 88.6654405 0
0 10046 0 58.6764763 0
0 10047 0 -83.7206541 0
1 2049 0 0.235426237 1
0 2152 0 19.5078646 1
0 4005 0 -39.4304693 1
0 2145 20 31.507744 1
0 2039 0 0.263658249 1
0 7025 0 99.9917309 0
0 2153 0 3.23805601 0
0 4001 200 158.220864 0
0 4006 0 5.56214313 0
)"},
        {1, 0, Modulation, R"(Env 1 -> Op1 FM, Wheel -> Fold, Seq -> Op2 FM, FM shallower, Noise in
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
0 2129 50 28.8088225 1
0 2147 0 19.0584058 1
0 3001 0 8 1
0 3002 20000 6759.86202 1
0 3003 0 16.3901649 1
0 3004 0 7.04861367 1
0 2033 0 94.8837181 1
0 4006 0 -39.4304693 1
0 2035 0 1 1
0 2036 1 3.5 1
0 2050 0 4.89348737 0
0 10000 4 3.60092652 0
0 10005 50 46.7612275 0
0 4005 0 8.40761434 0
)"},
        {1, 3, Operators, R"(Op3 FM in, Warp 2, LFO 2 -> Op1 FM, Note -> Fold, Seq -> Op2 FM
0 2033 0 61.425898 1
0 2018 0 29.7696566 1
1 2001 0 0.084336865 1
1 2134 0 0.0932359531 1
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
1 2017 0 0.25084424 1
0 4003 200 86.5257383 1
0 7020 50 19.3550669 1
0 2035 0 1 1
0 2036 1 3.5 1
0 5160 1 0 1
0 5161 100 46.2285506 1
0 5174 2 2 1
0 2129 50 30.5104283 1
0 1002 0 2 1
0 2050 0 -7.48408048 0
0 7021 50 45.5418341 0
0 2034 0 -8.29985896 0
0 4002 80 76.8210265 0
0 2145 20 18.278226 0
0 4001 200 153.722655 0
5 4001 153.722655 200 0
5 4002 76.8210265 80 0
5 5160 0 1 0
5 5161 46.2285506 100 0
)"},
        {1, 3, Modulation, R"(Wheel -> Warp 2, Env 2 pitch blip, Effect in, Env 2 attack, Warp 1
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
0 5096 1 0 1
0 5097 100 52.5875946 1
0 5098 0 1 1
0 5105 0 49.5199069 1
0 5106 0.25 0.307746722 1
0 5107 20 25.9657942 1
0 5108 -60 -60 1
0 5109 0 0 1
0 4016 3.81624893 0.835488529 1
0 2002 0 15.3471601 1
0 3001 0 4 1
0 3002 20000 2433.0906 1
0 3003 0 8.5806928 1
0 3004 0 4.79318098 1
0 2001 30 22.2879159 1
0 1002 0 1 1
0 2032 1 2 1
0 4002 80 100 1
0 2145 20 11.6090743 1
0 2034 0 3.2186673 0
0 2050 0 -4.48916793 0
0 2150 0 3.88819728 0
0 4006 0 -8.24586771 0
0 4021 0 6.94639055 0
0 2153 0 4.47201146 0
5 3004 4.79318098 0 0
5 3003 8.5806928 0 0
5 3001 4 0 0
5 3002 2433.0906 20000 0
5 5096 0 1 0
5 5097 52.5875946 100 0
5 5098 1 0 0
)"},
        {2, 0, Operators, R"(Warp 2, Op3 inharmonic, Env 1 -> Warp 4, LFO 1 -> Fold, Seq -> Op3 FM
0 2018 0 0 1
0 2035 0 1 1
0 2036 1 7.07 1
1 2050 0 -0.263663204 1
1 2134 0 0.0770224573 1
0 10032 0 0 0
0 10033 0 -52.949741 0
0 10034 0 85.6383427 0
0 10035 0 -59.1990016 0
0 10036 0 0 0
0 10037 0 -57.1308114 0
0 10038 0 20.6556635 0
0 10039 0 81.0526935 0
0 10040 0 0 0
0 10041 0 0 0
0 10042 0 -55.6253339 0
0 10043 0 80.9473592 0
0 10044 0 0 0
0 10045 0 0 0
0 10046 0 -25.4346559 0
0 10047 0 98.4325395 0
1 2033 0 0.263263706 1
0 7007 0 1 1
0 7006 0 0 1
0 2128 10 10 1
4 2128 8458 12554 1
0 2017 70 49.2536292 1
0 2145 0 43.6109932 1
0 2146 0 0 1
0 2001 45 73.5195722 1
0 4002 80 39.8110766 1
0 1002 0 2 1
0 7005 50 52.3073429 0
0 2147 15 12.1639904 0
0 10000 4 2.94016381 0
0 10005 50 53.2380393 0
0 2002 40 35.6976053 0
5 4002 39.8110766 80 0
)"},
        {2, 0, Modulation, R"(Macro 1 -> Xmod, Note -> Warp 4, Pressure -> Regen, Op3 beat, Op1 FM +
1 2129 0 0.455605951 1
1 2050 0 -0.114301099 1
1 2152 0 0.335989693 1
0 2039 0 -0.270839882 1
0 2001 45 57.9107524 1
0 5032 1 0 1
0 5033 100 36.4034958 1
0 5037 8 8 1
0 5038 8 6 1
0 5034 500 500 1
0 5035 500 375 1
0 5040 -6 -14.7050259 1
0 5041 100 150 1
0 5042 8000 5000 1
0 5043 0 0 1
0 5045 0 3.94462745 1
0 5047 100 100 1
0 3001 0 10 1
0 3002 20000 2561.25701 1
0 3003 0 11.4198604 1
0 3004 0 9.7997504 1
0 4002 80 55.8346657 1
0 2131 0 11.5633304 1
0 2002 40 21.5444139 1
0 4001 200 640.115825 1
0 2034 0 4.65277439 0
0 2018 0 3.40759919 0
0 2148 50 47.5731873 0
0 2153 0 2.83148878 0
0 2151 0 2.00262278 0
5 3001 10 0 0
5 3002 2561.25701 20000 0
5 5032 0 1 0
5 5033 36.4034958 100 0
)"},
        {2, 3, Operators, R"(Op4 unison beat, Warp 3, Filter on, LFO 1 -> Fold, Wheel vibrato
0 2051 0 1 1
0 2052 1 0.996870311 1
0 2034 0 24.1831387 1
0 3001 0 1 1
0 3002 20000 2078.64731 1
0 3003 0 24.3146507 1
0 3004 0 11.2749545 1
1 2134 0 0.110555001 1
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
4 2128 8458 10506 1
0 2017 70 37.9814956 1
0 5160 1 0 1
0 5161 100 55.6657694 1
0 5174 2 2 1
0 4000 5 581.148807 1
0 4003 200 2051.78413 1
0 2001 45 65.0501406 1
0 7020 50 84.0607812 1
0 2151 0 2.77783849 0
0 7000 2 1.59549274 0
0 2018 0 -6.06329472 0
0 7019 25 28.463452 0
0 2002 40 45.3117134 0
0 2148 50 47.0299371 0
5 4000 581.148807 60 0
5 4003 2051.78413 500 0
5 3001 1 0 0
5 3002 2078.64731 20000 0
5 4002 37.2729652 80 0
5 5160 0 1 0
5 5161 55.6657694 100 0
5 3004 11.2749545 0 0
5 3003 24.3146507 0 0
5 4000 60 5 0
)"},
        {2, 3, Modulation,
         R"(Seq -> Fold, Velocity -> Op2 FM, Op4 ratio, Macro 1 -> Warp 3, Op1 -> Op3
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
0 2048 1 3 1
1 2034 0 -0.157492085 1
0 2128 10 10 1
4 2128 8458 8970 1
0 4002 80 100 1
0 3001 0 4 1
0 3002 20000 4273.84477 1
0 3003 0 15.2109824 1
0 3004 0 0.744228 1
0 2151 0 31.6303561 1
0 4000 5 1.78108042 1
0 2147 15 26.789077 1
0 2000 1 2 1
0 2153 0 1.86241133 0
0 10006 2.00000009 0.595492366 0
0 4006 0 -4.44302008 0
0 2002 40 44.4003293 0
0 10005 50 47.0075867 0
0 4001 200 149.797184 0
)"},
    };
    // Every child is bred afresh from the const parents, so entries do not depend on one another's
    // order.
    for (const Golden& g : goldens) {
        const std::string actual = mutationChanges(child(parents[g.parent], g.index, g.focus));
        // The focus is printed as its integer value in the failure message and in the printed
        // block.
        EXPECT_EQ(actual, g.expected)
            << "parent " << g.parent << ", index " << g.index << ", focus " << g.focus;
        // To re-record after an intended change of breeding, check the children by hand.
        if (std::getenv("ZV_PRINT_GOLDENS"))
            std::printf("=== %d %d %d\n%s", g.parent, g.index, g.focus, actual.c_str());
    }
}

// For each parent and indices 0 to 4, breeding twice with the same arguments must give identical
// changes, values and graph masks. The seed and the generation number must follow from the parent
// alone.
TEST_F(MutationFixture, TheSameArgumentsGiveTheSameChildAndIndicesDiffer) {
    for (const Genome& parent : {defaultSound(), chainSound(), customSound()}) {
        std::set<uint64_t> seeds;
        for (int i = 0; i < 5; ++i) {
            const Genome a = child(parent, i, Operators);
            const Genome b = child(parent, i, Operators);
            EXPECT_EQ(mutationChanges(a), mutationChanges(b));
            EXPECT_EQ(a.values, b.values);
            EXPECT_EQ(a.graphEdges, b.graphEdges);
            EXPECT_EQ(a.graphAudible, b.graphAudible);
            EXPECT_EQ(a.seed, childSeed(parent.seed, i));
            EXPECT_EQ(a.generation, parent.generation + 1);
            seeds.insert(a.seed);
        }
        // Five indices must give five distinct seeds, so no two indices of one parent collide.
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
        // `grandparent` is the genome children are bred from; it is replaced at the end of the
        // first iteration below.
        Genome grandparent = parent;
        for (int generation = 1; generation <= 2; ++generation) {
            for (int i = 0; i < 20; ++i) {
                const Genome c = child(grandparent, i, Operators);
                std::set<uint32_t> moved;
                std::set<uint32_t> jittered;
                // Changes made by moves must have pairwise distinct ids. Unmarked value changes
                // must also be distinct and must avoid every id the child records as touched.
                for (const Change& ch : c.changes) {
                    if (ch.byMove) {
                        EXPECT_TRUE(moved.insert(ch.id).second) << ch.id;
                    }
                    if (ch.kind == Change::Value && !ch.byMove) {
                        EXPECT_TRUE(jittered.insert(ch.id).second) << ch.id;
                        EXPECT_FALSE(c.touched.count(ch.id)) << ch.id;
                    }
                }
                // Scales are looked up for the child's own generation, so the jitter bound follows
                // the genome actually bred rather than the loop counter.
                const Scales scales = scalesFor(c.generation);
                // Fewer when fewer parameters are left to nudge.
                EXPECT_GE(int(jittered.size()), 1);
                EXPECT_LE(int(jittered.size()), scales.jitterMax);
                // Each group's recorded uses must not exceed the child's generation number, e.g.
                // at most 2 for a child of generation 2.
                for (const auto& [group, uses] : c.groupUses)
                    EXPECT_LE(uses, c.generation) << "group " << group;
                // From here on, children are bred from this first child, which is itself a bred
                // genome with touched ids and group uses of its own.
                if (i == 0 && generation == 1) grandparent = c; // breed the next generation
            }
        }
    }
}

// With Operators disabled, a child bred with an Operators focus may still be repaired, but neither
// its moves nor its jitter may touch an operator id.
TEST_F(MutationFixture, DisabledCategoriesOfferNoMoves) {
    context.categoryEnabled[Operators] = false;
    for (const Change& ch : child(chainSound(), 0, Operators).changes) {
        if (ch.kind != Change::Repair) {
            EXPECT_NE(categoryOf(ch.id), Operators) << ch.id; // nor does jitter touch them
        }
    }

    // With every category off, no move is chosen, so the description stays empty and only repairs
    // are booked. categoryWeights then offers nothing.
    context.categoryEnabled.fill(false);
    const Genome c = child(chainSound(), 0, Operators);
    EXPECT_EQ(c.description, "");
    for (const Change& ch : c.changes)
        EXPECT_EQ(ch.kind, Change::Repair) << ch.id;
    EXPECT_TRUE(categoryWeights(chainSound(), context).empty());
}

// The whole vector is compared, so both the order of the families and their weights are pinned,
// e.g. Operators at 5 and Voice at 0.6 for the default sound.
TEST_F(MutationFixture, CategoryWeightsListTheFamiliesThatHaveMoves) {
    const std::vector<CategoryWeight> weights = categoryWeights(defaultSound(), context);
    std::vector<std::pair<Category, double>> listed;
    for (const CategoryWeight& w : weights)
        listed.emplace_back(w.category, w.weight);
    const std::vector<std::pair<Category, double>> expected{
        {Operators, 5}, {Oscillator, 3}, {SubNoise, 1.5}, {Filter, 3},
        {Envelopes, 3}, {Modulation, 4}, {Effects, 2},    {Voice, 0.6}};
    EXPECT_EQ(listed, expected);
}

// An id the parent touched halves the weight of a move that includes it. An id the genome itself
// touched drops that move's weight to zero, even while the parent's mark is also present.
TEST_F(MutationFixture, TouchedAndParentTouchedIdsAreWeighted) {
    Genome g = chainSound();
    const Roles roles = analyseRoles(g);
    const std::vector<Move> plain = collectMoves(g, roles, context, scalesFor(1), g);
    ASSERT_FALSE(plain.empty());
    const Move& first = plain.front();

    Genome parent = g;
    parent.touched.insert(first.ids.front());
    // DOUBLE_EQ allows for rounding in the halved weight, whereas the zero below is compared
    // exactly.
    EXPECT_DOUBLE_EQ(collectMoves(g, roles, context, scalesFor(1), parent).front().weight,
                     0.5 * first.weight);
    g.touched.insert(first.ids.back());
    EXPECT_EQ(collectMoves(g, roles, context, scalesFor(1), parent).front().weight, 0.0);
}

TEST_F(MutationFixture, JitterReflectsAtTheTopOfTheRange) {
    // Every value at the top of its taper: whichever way a nudge goes, it lands just below.
    Genome g = customSound();
    // Only ids with a descriptor are raised to the top of their taper; values without one keep
    // their captured value.
    for (auto& [id, value] : g.values)
        if (descriptorOf(&rig, id)) value = valueAt(&rig, id, 1.0);
    const Genome before = g;
    Rng rng(99);
    const Scales scales = scalesFor(1);
    jitter(g, analyseRoles(g), context, scales, 1000, rng);
    ASSERT_GT(g.changes.size(), 5u);
    for (const Change& c : g.changes) {
        // In normalized terms each result must land between 1 - 0.03 x stepScale and 1 - 0.01 x
        // stepScale, with 1e-9 slack. For a stepScale of 1 that is 0.97 to 0.99.
        const double n = normalizedOf(&rig, c.id, c.after);
        EXPECT_GE(n, 1.0 - 0.03 * scales.stepScale - 1e-9) << c.id;
        EXPECT_LE(n, 1.0 - 0.01 * scales.stepScale + 1e-9) << c.id;
        // Every booked after lies below the top, so a second nudge to the same id would start from
        // a lower value and fail here. This check therefore also shows each id is nudged at most
        // once.
        EXPECT_EQ(c.before, before.get(c.id, 0.0));
    }
}

} // namespace
