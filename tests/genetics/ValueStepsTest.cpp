// Every kind of value step: its arithmetic, its bounds and the number and order of its draws,
// stated from the known first draws of a few seeds.

#include "genetics/ValueSteps.h"
#include "DrawScript.h"
#include "core/ParameterRig.h"
#include "genetics/RigQueries.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;
using genetics_test::drawsTaken;
using genetics_test::kSeed1;
using genetics_test::kSeed11;
using genetics_test::kSeed2;
using genetics_test::kSeed42;
using genetics_test::Script;

struct StepCase {
    const char* what;
    ValueStep step;
    Script draws;
    double old;
    double expected;
    int drawCount;
};

void check(const StepCase& c) {
    Genome g;
    Rng rng(c.draws.seed);
    const double v = c.step(g, rng, c.old);
    EXPECT_NEAR(v, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.what;
    EXPECT_EQ(drawsTaken(rng, c.draws.seed), c.drawCount) << c.what;
    EXPECT_TRUE(g.values.empty() && g.changes.empty()) << c.what << ": steps never write";
}

const double* u1 = kSeed1.u;
const double* u2 = kSeed2.u;
const double* u42 = kSeed42.u;

TEST(ValueSteps, AdditiveAndMultiplicative) {
    const double inf = std::numeric_limits<double>::infinity();
    const StepCase cases[] = {
        // stepAdd: old + U[a, b) x s x k; seed 42 draws s = -1, seed 1 s = +1.
        {"add", stepAdd(20, 40, 1.5), kSeed42, 10, 10 - (20 + u42[0] * 20) * 1.5, 2},
        {"add up", stepAdd(20, 40, 2.5), kSeed1, 10, 10 + (20 + u1[0] * 20) * 2.5, 2},
        {"add clamp low", stepAdd(10, 20, 1.5, -70, 70), kSeed42, -65, -70, 2},
        {"add clamp high", stepAdd(10, 20, 1.5, -70, 70), kSeed1, 65, 70, 2},
        {"add floor 0", stepAdd(3, 8, 1, 0, inf), kSeed42, 2, 0, 2},
        {"add cap", stepAdd(10, 20, 1, -inf, 35), kSeed1, 30, 35, 2},
        {"set", stepSet(2), kSeed42, 99, -(0.05 + u42[0] * 0.2) * 2, 2},
        {"scale up", stepScale(true, 2), kSeed1, 10, 10 * std::pow(1.3 + u1[0] * 0.4, 2), 1},
        {"scale down", stepScale(false, 2), kSeed1, 10, 10 / std::pow(1.3 + u1[0] * 0.4, 2), 1},
        // stepRatio: the second draw keeps r (u < 0.5) or inverts it.
        {"ratio", stepRatio(1.5, 3, 1), kSeed1, 100, 100 * (1.5 + u1[0] * 1.5), 2},
        {"ratio inverted", stepRatio(1.5, 3, 1), kSeed2, 100, 100 / (1.5 + u2[0] * 1.5), 2},
        {"ratio k 0", stepRatio(1.5, 3, 0), kSeed2, 100, 100, 2},
        {"ratio clamp high", stepRatio(1.4, 2.8, 1, 0.01, 50), kSeed1, 40, 50, 2},
        {"ratio clamp low", stepRatio(1.4, 2.8, 1, 0.01, 50), kSeed2, 0.012, 0.01, 2},
        {"detune", stepDetune(1), kSeed42, 2, 2 * std::exp2(-(3 + u42[0] * 7) / 1200), 2},
        {"octave up", stepOctave(), kSeed1, 3, 6, 1},
        {"octave down", stepOctave(), kSeed42, 3, 1.5, 1},
        {"octave floor", stepOctave(false, true), kSeed42, 3, 2, 1},
        {"glide from 0", stepTimeGlide(0), kSeed1, 0, 40 + u1[0] * 110, 1},
        {"glide capped", stepTimeGlide(0), kSeed1, 300, 400, 2},
        {"glide cap from build", stepTimeGlide(1000), kSeed1, 300, 300 * (1.5 + u1[0]), 2},
        {"lfo delay from 0", stepTimeLfoDelay(), kSeed1, 10, 200 + u1[0] * 1300, 1},
        {"lfo delay", stepTimeLfoDelay(), kSeed2, 100, 100 / (1.5 + u2[0] * 0.5), 2},
        {"halve only", stepHalveDouble(8000, 8), kSeed1, 6000, 3000, 0},
        {"double only", stepHalveDouble(8000, 8), kSeed1, 5, 10, 0},
        {"neither", stepHalveDouble(10, 8), kSeed1, 9, 9, 0},
        {"both: double", stepHalveDouble(8000, 8), kSeed1, 100, 200, 1},
        {"both: halve", stepHalveDouble(8000, 8), kSeed42, 100, 50, 1},
    };
    for (const StepCase& c : cases)
        check(c);
}

TEST(ValueSteps, LevelsFollowTheModulationIndex) {
    const double f = 1.25 + u1[0] * 0.35;
    const StepCase cases[] = {
        {"up", stepLevelUp(0.5, 0.4, 1), kSeed1, 7, 40 * std::pow(f, 1 / 1.4), 1},
        {"down", stepLevelDown(0.5, 0.4, 1), kSeed1, 7, 40 / std::pow(f, 1 / 1.4), 1},
        {"at most 100", stepLevelUp(0.5, 0.9, 2), kSeed2, 7, 100, 1},
        {"no scale", stepLevelUp(0, 0.4, 1), kSeed1, 7, 0, 1},
    };
    for (const StepCase& c : cases)
        check(c);
}

TEST(ValueSteps, FreshValuesPhasesConstantsAndChoices) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const StepCase cases[] = {
        {"uniform", stepUniform(25, 45), kSeed1, 80, 25 + u1[0] * 20, 1},
        {"uniform x k", stepUniform(15, 35, 2), kSeed1, 80, (15 + u1[0] * 20) * 2, 1},
        {"uniform capped", stepUniform(60, 90, 1, true), kSeed2, 40, 65, 1},
        {"uniform under cap", stepUniform(60, 90, 1, true), kSeed1, 70, 60 + u1[0] * 30, 1},
        {"phase wraps", stepPhase(), kSeed2, 90, 90 + 15 + u2[0] * 35 - 100, 1},
        {"const", stepConst(7), kSeed1, 1, 7, 0},
        {"toggle off", stepToggle(), kSeed1, 0.5, 0, 0},
        {"toggle on", stepToggle(), kSeed1, 0.4, 1, 0},
        {"toggle NaN", stepToggle(), kSeed1, nan, 1, 0},
        {"choice from 1", stepChoiceFrom(1), kSeed1, 0, 2, 0},
        {"choice from 2", stepChoiceFrom(2), kSeed1, 0, 1, 0},
        {"choice 60 %: 1", stepChoice(0.6), kSeed1, 0, 1, 1},
        {"choice 60 %: 2", stepChoice(0.6), kSeed42, 0, 2, 1},
        {"other3 from 1 low", stepOther3(), kSeed1, 1, 0, 1},
        {"other3 from 1 high", stepOther3(), kSeed42, 1, 2, 1},
        {"other3 from 0", stepOther3(), kSeed1, 0, 1, 1},
        {"other3 weighted from 0", stepOther3Weighted(), kSeed42, 0, 2, 1},
        {"other3 weighted from 0, low", stepOther3Weighted(), kSeed1, 0, 1, 1},
        {"other3 weighted from 2", stepOther3Weighted(), kSeed42, 2, 1, 1},
        {"other4 n 2 from 0", stepOther4Weighted(2, scalesFor(1)), kSeed1, 0, 1, 1},
        {"other4 n 2 from 0, high", stepOther4Weighted(2, scalesFor(1)), kSeed42, 0, 3, 1},
        {"other4 n 3 from 3", stepOther4Weighted(3, scalesFor(1)), kSeed2, 3, 2, 1},
        {"walk turns back at the top", stepWalk(4), kSeed1, 4, 3, 1},
        {"walk turns back at 0", stepWalk(4), kSeed42, 0, 1, 1},
        {"walk", stepWalk(2), kSeed1, 1, 2, 1},
        {"jump up one", stepJump(3), kSeed1, 10, 11, 2},
        {"jump down two", stepJump(3), kSeed42, 10, 8, 2},
        {"jump from far above", stepJump(3), kSeed1, 100, 17, 2},
        {"jump from far below", stepJump(3), kSeed42, -50, 3, 2},
        {"jump lower end 4", stepJump(4), kSeed42, 4, 4, 2},
        {"length", stepPickLength(8), kSeed1, 0, 4, 1},
        {"length again from 4", stepPickLength(4), kSeed1, 0, 8, 2},
        {"length again from 16", stepPickLength(16), kSeed2, 0, 12, 2},
        {"list", stepPickList({2, 6, 9}), kSeed42, 0, 9, 1},
        {"empty list", stepPickList({}), kSeed42, 5, 5, 0},
        {"bipolar step", stepBipolarJump(1.5), kSeed42, 10, 10 - (15 + u42[1] * 15) * 1.5, 3},
        {"bipolar jump", stepBipolarJump(1.5), kSeed1, 50, -100, 2},
        {"bipolar jump away from 100", stepBipolarJump(1.5), kSeed11, 100, -100, 3},
        {"bipolar jump onto its own value", stepBipolarJump(1.5), kSeed1, -100, -100, 3},
    };
    for (const StepCase& c : cases)
        check(c);
}

TEST(ValueSteps, FilterNudgeMovesAlongTheCutoffsTaperAndReflects) {
    zorvalinth::ParameterRig rig;
    const auto at = [&](double n) { return valueAt(&rig, 3002, n); };
    EXPECT_NEAR(nudgeNormalized(&rig, 3002, at(0.95), 0.1), at(0.95), 1e-6);
    EXPECT_NEAR(nudgeNormalized(&rig, 3002, at(0.05), -0.1), at(0.05), 1e-6);
    EXPECT_NEAR(nudgeNormalized(&rig, 3002, at(0.5), 0.8), at(0.7), 1e-6);
    EXPECT_EQ(nudgeNormalized(&rig, 2006, 5.0, 0.1), 0.0) << "unknown id";

    const double delta = 0.04 + u1[0] * 0.08;
    check({"brighter", stepFilterNudge(&rig, 1, true), kSeed1, at(0.5), at(0.5 + delta), 1});
    check({"darker x 2", stepFilterNudge(&rig, 2, false), kSeed1, at(0.5), at(0.5 - 2 * delta), 1});
}

// How often each value comes out of a step over many seeds.
std::map<double, double> shares(const ValueStep& step, int trials = 30000) {
    std::map<double, double> out;
    Genome g;
    for (int i = 0; i < trials; ++i) {
        Rng rng(static_cast<uint64_t>(i) * 7919 + 3);
        out[step(g, rng, 0)] += 1.0 / trials;
    }
    return out;
}

void expectShares(const std::map<double, double>& got, const std::map<double, double>& want,
                  const char* what) {
    EXPECT_EQ(got.size(), want.size()) << what;
    for (const auto& [value, share] : want) {
        const auto it = got.find(value);
        ASSERT_NE(it, got.end()) << what << ": index " << value << " never chosen";
        EXPECT_NEAR(it->second, share, 0.012) << what << ": index " << value;
    }
}

TEST(ValueSteps, RatioCandidatesOfModulatorsAndCarriers) {
    // Results are indices of the ratio list 0.5, 1, 2, 3, ...: index i >= 1 is ratio i.
    // Modulator at 1: 2 (4), 0.5 (2), 2 (3), then 2, 3, 4 (1 each); 1 itself dropped.
    expectShares(shares(stepRatioCandidatesModulator(1, 0, false, 1, 1)),
                 {{0, 2.0 / 12}, {2, 8.0 / 12}, {3, 1.0 / 12}, {4, 1.0 / 12}}, "modulator at 1");
    // Operator 1 under an active sub oscillator: no +1 / -1 neighbours.
    expectShares(shares(stepRatioCandidatesModulator(1, 0, true, 0, 1)),
                 {{0, 2.0 / 9}, {2, 5.0 / 9}, {3, 1.0 / 9}, {4, 1.0 / 9}}, "under the sub");
    // Modulator at 6: 12 (half of 4), 3 (4), 7 (2), 5 (2), 1, 2, 3, 4 (1 each).
    expectShares(shares(stepRatioCandidatesModulator(6, 2, false, 1, 6)),
                 {{12, 2.0 / 14},
                  {3, 5.0 / 14},
                  {7, 2.0 / 14},
                  {5, 2.0 / 14},
                  {1, 1.0 / 14},
                  {2, 1.0 / 14},
                  {4, 1.0 / 14}},
                 "modulator at 6");
    expectShares(
        shares(stepRatioCandidatesModulator(6, 2.5, false, 1, 6)),
        {{3, 5.0 / 12}, {7, 2.0 / 12}, {5, 2.0 / 12}, {1, 1.0 / 12}, {2, 1.0 / 12}, {4, 1.0 / 12}},
        "dense spectrum: no 12");

    expectShares(shares(stepRatioCandidatesCarrier(6, scalesFor(1), 6)), {{3, 1.0}},
                 "carrier at 6");
    expectShares(shares(stepRatioCandidatesCarrier(2, scalesFor(1), 2)),
                 {{4, 0.4}, {1, 0.4}, {6, 0.2}}, "carrier at 2");

    Genome g;
    Rng rng(5);
    EXPECT_EQ(stepRatioCandidatesCarrier(18, scalesFor(1), 18)(g, rng, 0), 18.0)
        << "no candidate: the current index";
    EXPECT_EQ(drawsTaken(rng, 5), 0);
}

} // namespace
