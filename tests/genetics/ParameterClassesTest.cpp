// Which parameters genetics may touch, in which category, when they are idle and when the jitter
// pass may nudge them.

#include "genetics/ParameterClasses.h"
#include "core/ParameterRig.h"
#include "genetics/Roles.h"

#include <gtest/gtest.h>

namespace {

using namespace zorvalinth::genetics;

TEST(ParameterClasses, CategoriesOfASampleFromEachBlock) {
    struct Case {
        uint32_t id;
        int category;
    };
    const Case cases[] = {
        {999, -1},          {1000, -1},         {1001, -1},          {1002, Voice},
        {1003, Voice},      {1013, -1},         {2000, Operators},   {2063, Operators},
        {2100, Operators},  {2127, Operators},  {2128, Oscillator},  {2130, -1},
        {2144, Oscillator}, {2145, SubNoise},   {2151, SubNoise},    {2152, Oscillator},
        {2153, Oscillator}, {3000, Voice},      {3001, Filter},      {3004, Filter},
        {3005, Voice},      {3006, Voice},      {3007, -1},          {4000, Envelopes},
        {4004, -1},         {4020, Envelopes},  {5000, Effects},     {5002, -1},
        {5010, -1},         {5036, -1},         {5048, -1},          {5134, -1},
        {5135, -1},         {5178, Effects},    {6000, -1},          {6003, -1},
        {7000, Modulation}, {7031, Modulation}, {8000, -1},          {8004, -1},
        {9000, Modulation}, {9008, -1},         {9026, -1},          {10000, Modulation},
        {10014, -1},        {10015, -1},        {10079, Modulation},
    };
    for (const Case& c : cases)
        EXPECT_EQ(categoryOf(c.id), c.category) << c.id;

    for (uint32_t id : {1000u, 2130u, 3007u, 4004u, 5002u, 5010u, 5036u, 5048u, 5134u, 5135u, 9008u,
                        9009u, 9010u, 9024u, 9025u, 9026u, 10014u, 10015u})
        EXPECT_TRUE(isFrozen(id)) << id;
    for (uint32_t id : {1002u, 2131u, 4020u, 5037u, 9011u, 10013u})
        EXPECT_FALSE(isFrozen(id)) << id;
}

TEST(ParameterClasses, OperatorIdsAndNames) {
    EXPECT_EQ(operatorOf(2000), 0);
    EXPECT_EQ(operatorOf(2031), 1);
    EXPECT_EQ(operatorOf(2063), 3);
    EXPECT_EQ(operatorOf(2064), -1) << "categorised under Operators but no operator";
    EXPECT_EQ(operatorOf(1999), -1);
    EXPECT_EQ(operatorName(0), "Op1");
    EXPECT_EQ(operatorName(3), "Op4");
    EXPECT_TRUE(isOperatorLevel(2001));
    EXPECT_TRUE(isOperatorLevel(2049));
    EXPECT_FALSE(isOperatorLevel(2065));
    EXPECT_TRUE(isOperatorPitch(2023));
    EXPECT_FALSE(isOperatorPitch(2022));
    EXPECT_TRUE(isOperatorWarp(2034));
    EXPECT_FALSE(isOperatorWarp(2130));
}

TEST(ParameterClasses, SourceAndFilterFamilies) {
    for (int s = 0; s <= 31; ++s) {
        const bool controller = (s >= 7 && s <= 22) || s == 29;
        EXPECT_EQ(isControllerSource(s), controller) << s;
        EXPECT_EQ(isPlayerSource(s), controller || s == 5 || s == 6) << s;
    }
    for (int t = 0; t <= 12; ++t) {
        EXPECT_EQ(isLowPassType(t), t == 1 || t == 4 || t == 7 || t == 8 || t == 10) << t;
        EXPECT_EQ(isHighPassType(t), t == 2 || t == 6 || t == 9 || t == 11) << t;
        EXPECT_EQ(isBandPassType(t), t == 3 || t == 5) << t;
        EXPECT_EQ(isLadderOrDiodeType(t), t >= 4 && t <= 7) << t;
    }
}

// A Genome of algorithm 1 shape: all four operators heard, nothing routed.
Genome fourCarriers() {
    Genome g;
    g.graphAudible = 0xF;
    for (int op = 0; op < 4; ++op)
        g.set(2001 + 16 * op, 60);
    return g;
}

bool idle(const Genome& g, uint32_t id) {
    return isIdle(g, analyseRoles(g), id);
}

TEST(ParameterClasses, IdleOscillatorFilterAndVoice) {
    Genome g = fourCarriers();
    EXPECT_FALSE(idle(g, 2000)) << "Ratio mode: ratio is live";
    EXPECT_TRUE(idle(g, 2004));
    EXPECT_TRUE(idle(g, 2005));
    EXPECT_FALSE(idle(g, 2002)) << "other offsets are never idle";
    g.set(2003, 2); // Fixed
    EXPECT_TRUE(idle(g, 2000));
    EXPECT_TRUE(idle(g, 2004));
    EXPECT_FALSE(idle(g, 2005));

    g.graphAudible = 0x7; // operator 4 has no role
    EXPECT_TRUE(idle(g, 2049)) << "an isolated operator is idle whatever its level";
    EXPECT_TRUE(idle(g, 2152)) << "Regen needs operator 4";
    EXPECT_TRUE(idle(g, 2129)) << "Xmod without edges";
    g.graphEdges = 0b000100; // 0 -> 3, operator 4 still not heard
    EXPECT_FALSE(idle(g, 2129));
    EXPECT_TRUE(idle(g, 2152));
    g.graphAudible = 0xF;
    g.set(2049, 5);
    EXPECT_TRUE(idle(g, 2152)) << "operator 4 below level 10";
    g.set(2049, 10);
    EXPECT_FALSE(idle(g, 2152));

    struct Case {
        uint32_t id, gate;
        double closed, open;
    };
    const Case gated[] = {
        {2133, 2134, 9.9, 10}, {2146, 2145, 9.9, 10}, {2150, 2145, 0, 10}, {2148, 2147, 4.9, 5},
        {2149, 2147, 0, 5},    {2151, 2147, 0, 5},    {3002, 3001, 0, 1},  {3003, 3001, 0, 11},
        {3004, 3001, 0, 4},    {3006, 3000, 0, 1},    {1003, 1002, 0, 2},
    };
    for (const Case& c : gated) {
        g.set(c.gate, c.closed);
        EXPECT_TRUE(idle(g, c.id)) << c.id;
        g.set(c.gate, c.open);
        EXPECT_FALSE(idle(g, c.id)) << c.id;
    }
}

TEST(ParameterClasses, ModulatorsAreIdleUntilRouted) {
    Genome g = fourCarriers();
    for (uint32_t id : {4016u, 4031u, 7000u, 7009u, 7016u, 9000u, 9021u, 10000u, 10003u, 10047u})
        EXPECT_TRUE(idle(g, id)) << id << " with no routings";

    g.setRouting(3, 2001, 0.5); // LFO 1
    EXPECT_FALSE(idle(g, 7000)) << "free: rate live";
    EXPECT_TRUE(idle(g, 7002)) << "free: division idle";
    EXPECT_TRUE(idle(g, 7006)) << "no retrigger: phase idle";
    EXPECT_TRUE(idle(g, 7016)) << "LFO 2 still unrouted";
    g.set(7001, 1);
    g.set(7007, 1);
    EXPECT_TRUE(idle(g, 7000));
    EXPECT_FALSE(idle(g, 7002));
    EXPECT_FALSE(idle(g, 7006));

    g.setRouting(26, 2001, 0.5); // Func 2 end of rise
    EXPECT_FALSE(idle(g, 9016));
    EXPECT_TRUE(idle(g, 9000));
    g.setRouting(2, 3002, 0.5);
    EXPECT_FALSE(idle(g, 4016));

    g.setRouting(28, 2001, 0.5); // Seq Gate
    EXPECT_FALSE(idle(g, 10000)) << "free: rate live";
    EXPECT_TRUE(idle(g, 10002));
    EXPECT_FALSE(idle(g, 10040));
    g.set(10001, 1);
    EXPECT_TRUE(idle(g, 10000));
    EXPECT_FALSE(idle(g, 10002));
}

TEST(ParameterClasses, EffectsAreIdleWhenBypassedOrOutOfTheirMode) {
    Genome g = fourCarriers();
    for (int e = 0; e < 6; ++e)
        g.set(5000 + 32 * e, 0); // every effect in
    EXPECT_FALSE(idle(g, 5001));
    g.set(5032, 1);
    g.set(5036, 0);
    EXPECT_FALSE(idle(g, 5032)) << "the bypass itself is never idle";
    EXPECT_TRUE(idle(g, 5034)) << "a bypassed delay's time is idle whatever its sync";
    g.set(5032, 0);
    EXPECT_FALSE(idle(g, 5034));
    EXPECT_TRUE(idle(g, 5037)) << "unsynced: divisions idle";

    struct Mode {
        double mode;
        uint32_t live, idleId;
    };
    for (const Mode& m :
         {Mode{0, 5099, 5105}, Mode{1, 5109, 5104}, Mode{2, 5114, 5115}, Mode{3, 5119, 5110}}) {
        g.set(5098, m.mode);
        EXPECT_FALSE(idle(g, m.live)) << m.mode;
        EXPECT_TRUE(idle(g, m.idleId)) << m.mode;
        EXPECT_FALSE(idle(g, 5097));
    }

    struct Grel {
        int type;
        bool knob1, knob2, knob3; // idle
    };
    // Every type: the knobs a type leaves unlabelled are the idle ones.
    for (const Grel& c :
         {Grel{0, 1, 1, 1}, Grel{1, 0, 1, 1}, Grel{2, 0, 1, 1}, Grel{3, 0, 0, 1}, Grel{4, 0, 0, 0},
          Grel{5, 0, 1, 1}, Grel{6, 0, 0, 0}, Grel{7, 0, 0, 0}, Grel{8, 0, 0, 0}, Grel{9, 0, 0, 0},
          Grel{10, 0, 0, 1}, Grel{11, 0, 0, 1}, Grel{12, 0, 0, 0}, Grel{13, 0, 0, 0}}) {
        g.set(5130, c.type);
        EXPECT_EQ(idle(g, 5131), c.knob1) << c.type;
        EXPECT_EQ(idle(g, 5132), c.knob2) << c.type;
        EXPECT_EQ(idle(g, 5133), c.knob3) << c.type;
    }

    g.set(5167, 0);
    g.set(5172, 1);
    EXPECT_TRUE(idle(g, 5168));
    EXPECT_TRUE(idle(g, 5170));
    EXPECT_FALSE(idle(g, 5173));
    EXPECT_FALSE(idle(g, 5162));
    EXPECT_TRUE(idle(g, 5192));
    EXPECT_TRUE(idle(g, 5999));
    EXPECT_FALSE(idle(g, 6000));
}

TEST(ParameterClasses, Jitterable) {
    zorvalinth::ParameterRig rig;
    Context ctx;
    ctx.rig = &rig;
    Genome g = fourCarriers();
    g.set(3001, 1); // filter on
    g.set(2134, 0);
    const Roles roles = analyseRoles(g);
    const auto jitterable = [&](uint32_t id) { return isJitterable(g, roles, ctx, id); };

    EXPECT_TRUE(jitterable(2002)) << "operator warp";
    EXPECT_TRUE(jitterable(3002));
    EXPECT_TRUE(jitterable(4001));
    EXPECT_FALSE(jitterable(2001)) << "operator level";
    EXPECT_FALSE(jitterable(2007)) << "operator pitch";
    EXPECT_FALSE(jitterable(2003)) << "stepped";
    EXPECT_FALSE(jitterable(3001)) << "stepped";
    EXPECT_FALSE(jitterable(1000)) << "frozen";
    EXPECT_FALSE(jitterable(6000)) << "no category";
    EXPECT_FALSE(jitterable(4016)) << "idle";
    EXPECT_FALSE(jitterable(99999)) << "unknown to the rig";
    for (uint32_t id : {2129u, 2131u, 2152u, 4000u, 4003u, 4020u, 3005u, 1003u, 7008u, 7024u, 9005u,
                        9021u, 10007u, 10032u, 10047u})
        EXPECT_FALSE(jitterable(id)) << id << " is left to the moves";

    EXPECT_FALSE(jitterable(2134)) << "Fold at exactly 0";
    g.set(2134, 0.5);
    g.set(2133, 0);
    EXPECT_TRUE(isJitterable(g, roles, ctx, 2134));

    ctx.categoryEnabled[Filter] = false;
    EXPECT_FALSE(jitterable(3002)) << "category switched off";
    Context noRig;
    EXPECT_FALSE(isJitterable(g, roles, noRig, 2002));
}

} // namespace
