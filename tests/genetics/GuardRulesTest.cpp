// The guard framework and its rules (operators, tone, modulation rows, modulators, effects and
// voice), each on a child built to break it: what the rule reports, which values it books, which
// rows it leaves.

#include "core/ParameterRig.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Guards.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"

#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

constexpr uint8_t kChainTo4 = 0b101001;   // 1 -> 2 -> 3 -> 4
constexpr uint8_t kThreeInto4 = 0b110100; // 1, 2 and 3 each into 4
constexpr uint8_t kOnly4 = 0b1000;

struct Booked {
    uint32_t id;
    double after;
};

struct RuleCase {
    std::string name;
    void (*rule)(GuardContext&);
    // Shapes root, parent and child (all start as the default sound).
    std::function<void(Genome& root, Genome& parent, Genome& child)> build;
    std::vector<std::string> reasons;
    std::vector<Booked> booked; // kind-5 changes in order
    std::optional<std::vector<zorvalinth::ModRouting>> rows = std::nullopt; // afterwards
};

void customGraph(Genome& g, uint8_t edges, uint8_t audible) {
    g.set(2128, 10);
    g.graphEdges = edges;
    g.graphAudible = audible;
}

// A resonant band-pass ladder centred at hz, where a slow LFO 1 (starting at its low point) moves
// it `depth` of the cutoff's travel when depth is not 0.
void resonantBandPass(Genome& g, double hz, double depth) {
    static const zorvalinth::ParameterRig rig;
    g.set(3001, 5);
    g.set(3003, 64);
    g.set(3002, valueAt(&rig, 3002, normalizedOf(&rig, 3002, hz) + depth));
    if (depth != 0.0) {
        g.set(7000, 0.5);
        g.setRouting(3, 3002, depth);
    }
}

void levels(Genome& g, double l1, double l2, double l3, double l4) {
    const double l[4] = {l1, l2, l3, l4};
    for (int op = 0; op < 4; ++op)
        g.set(2001 + 16 * op, l[op]);
}

// Level (0..100) of a lone carrier whose loudness measure is w.
double levelFor(double w) {
    return 100.0 * std::pow(w, 1.0 / 1.4);
}

// The cutoff in Hz at a position of its taper.
double cutoffAt(double position) {
    static const zorvalinth::ParameterRig rig;
    return valueAt(&rig, 3002, position);
}

double levelSending(double index, double xmod) {
    return 100.0 * std::pow(index / (xmod * 2.0 * std::numbers::pi), 1.0 / 1.4);
}

std::vector<RuleCase> ruleCases() {
    const double tau = 2.0 * std::numbers::pi;
    return {
        {"anchorGoneRestoresEveryFrequencyFromTheParent",
         guardPitchAnchor,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(2005, 330); // the parent's own fixed frequency comes back, not the root's
             child = parent;
             child.set(2003, 2);
             child.set(2051, 2);
             child.set(2005, 880);
             child.set(2023, 7);
         },
         {"G10 the root's pitch anchor is gone"},
         {{2005, 330}, {2003, 0}, {2023, 0}, {2051, 0}}},
        {"operatorWentFixedWhileTheParentWasNot",
         guardPitchAnchor,
         [](Genome&, Genome&, Genome& child) { child.set(2019, 2); },
         {"G10 Op2 went Fixed"},
         {{2019, 0}}},
        {"operatorFixedInTheParentStays",
         guardPitchAnchor,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(2019, 2);
             child.set(2019, 2);
         },
         {},
         {}},
        {"soleCarrierRaisedToItsFloor",
         guardCarriers,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 50, 0, 0, 0);
             levels(child, 35, 0, 0, 0);
         },
         {"G1 sole carrier below its floor"},
         {{2001, 40}}},
        {"soleCarrierFloorIsTheParentsLowerLevel",
         guardCarriers,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 20, 0, 0, 0);
             levels(child, 18, 0, 0, 0);
         },
         {"G1 sole carrier below its floor"},
         {{2001, 20}}},
        {"carrierAtTenIsNotAudibleSoTheFloorAppliesToTheOther",
         guardCarriers,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 60, 0, 0, 60);
             levels(child, 30, 0, 0, 10);
         },
         {"G1 sole carrier below its floor"},
         {{2001, 40}}},
        {"twoAudibleCarriersAreLeftAlone",
         guardCarriers,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 60, 0, 0, 60);
             levels(child, 20, 0, 0, 20);
         },
         {},
         {}},
        {"graphWithoutCarrierGetsTheParentsLoudest",
         guardCarriers,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 40, 0, 0, 90);
             customGraph(child, kChainTo4, 0);
             levels(child, 10, 10, 10, 10);
         },
         {"G1 no audible carrier with level >= 15"},
         {{2128, 0}, {2049, 90}}},
        {"quietCarriersLoudestRaisedToThirty",
         guardCarriers,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 20, 0, 0, 10);
             levels(child, 10, 0, 0, 12);
         },
         {"G1 no audible carrier with level >= 15"},
         {{2049, 30}}},
        {"soundCarriedByNoiseInASilentRootIsLeftAlone",
         guardCarriers,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, 0, 0, 0, 0);
             root.set(2147, 25);
             parent = root;
             child = root;
         },
         {},
         {}},
        {"modulatorAtDepthZeroWithHighWarp",
         guardFanIn,
         [](Genome&, Genome& parent, Genome& child) {
             customGraph(parent, kChainTo4, kOnly4);
             parent.set(2129, 50);
             levels(parent, 0, 0, 50, 80);
             child = parent;
             child.set(2033, 100);
             child.set(2034, 80);
         },
         {"G3 Op3 index 3.141593 over 2.794500"},
         {{2033, levelSending(4.6 * 1.35 * 0.45, 0.5)}}},
        {"highRatioModulatorHeldToOneAndAHalfScales",
         guardFanIn,
         [](Genome&, Genome& parent, Genome& child) {
             customGraph(parent, kChainTo4, kOnly4);
             parent.set(2129, 50);
             levels(parent, 0, 0, 30, 80);
             child = parent;
             child.set(2035, 1);
             child.set(2036, 8);
             child.set(2033, 80);
         },
         {"G3 Op3 index 2.298666 over 2.025000"},
         {{2033, levelSending(1.5 * 1.35, 0.5)}}},
        {"feedbackCutBeforeXmod",
         guardFanIn,
         [](Genome&, Genome& parent, Genome& child) {
             customGraph(parent, kChainTo4, kOnly4);
             parent.set(2129, 100);
             levels(parent, 0, 0, 100, 100);
             child = parent;
             child.set(2152, 100);
         },
         {"G3 fan-in into Op4 over 10.125000"},
         {{2152, 100.0 * (0.98 * 10.125 - tau) / tau}}},
        {"fanInFromThreeModulatorsScalesXmod",
         guardFanIn,
         [](Genome&, Genome& parent, Genome& child) {
             customGraph(parent, kThreeInto4, kOnly4);
             parent.set(2129, 100);
             levels(parent, 100, 0, 0, 100);
             child = parent;
             child.set(2017, 99); // each sends just under its own allowance
             child.set(2033, 99);
         },
         {"G3 fan-in into Op4 over 10.125000"},
         {{2129, 100.0 * 0.98 * 10.125 / (tau * (1 + 2 * std::pow(0.99, 1.4)))}}},
        {"tooQuietChildRaisedToTheBand",
         guardLoudness,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, levelFor(0.5), 0, 0, 0);
             parent = root;
             child = root;
             child.set(2001, levelFor(0.2));
         },
         {"G2 loudness 0.200000 outside [0.350000, 0.650000]"},
         {{2001, levelFor(1.02 * 0.35)}}},
        {"tooLoudChildLoweredToTheBand",
         guardLoudness,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, levelFor(0.5), 0, 0, 0);
             parent = root;
             child = root;
             child.set(2001, levelFor(0.9));
         },
         {"G2 loudness 0.900000 outside [0.350000, 0.650000]"},
         {{2001, levelFor(0.98 * 0.65)}}},
        {"subAndNoiseScaledWithTheCarriers",
         guardLoudness,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, 100, 0, 0, 0);
             parent = root;
             child = root;
             levels(child, levelFor(0.3), 0, 0, 0);
             child.set(2145, 20);
         },
         {"G2 loudness 0.441400 outside [0.700000, 1.300000]"},
         {{2001, levelFor(0.3 * 0.714 / 0.4414)}, {2145, 20 * 0.714 / 0.4414}}},
        {"tooQuietChildThatCannotRiseIsLeftAlone",
         guardLoudness,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, 100, 0, 0, 100);
             root.set(2145, 100);
             parent = root;
             child = root;
             levels(child, 100, 0, 0, 0);
             customGraph(child, 0, 0b0001);
             child.set(2145, 0);
         },
         {},
         {}},
        {"quietRootIsNoReference",
         guardLoudness,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, levelFor(0.04), 0, 0, 0);
             parent = root;
             child = root;
             child.set(2001, 100);
         },
         {},
         {}},
        {"pureCarrierPresentKeepsModulatingCarriers",
         guardLoudness,
         [](Genome& root, Genome& parent, Genome& child) {
             customGraph(root, 0b000100, 0b1001); // 1 -> 4, both heard
             levels(root, levelFor(0.25), 0, 0, levelFor(0.25));
             parent = root;
             child = root;
             levels(child, levelFor(0.25), 0, 0, levelFor(0.05));
         },
         {"G2 loudness 0.300000 outside [0.350000, 0.650000]"},
         {{2049, levelFor(0.357 - 0.25)}}},
        // Tone rules.
        {"regenOverItsCap",
         guardCaps,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(2152, 30);
             child.set(2152, 80);
         },
         {"G4 regen over cap"},
         {{2152, 50}}},
        {"regenUpToTheParentsIsKept",
         guardCaps,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(2152, 90);
             child.set(2152, 85);
         },
         {},
         {}},
        {"foldOverItsCap",
         guardCaps,
         [](Genome&, Genome&, Genome& child) { child.set(2134, 80); },
         {"G5 fold over cap"},
         {{2134, 75}}},
        {"softClipFoldHasTheHigherCap",
         guardCaps,
         [](Genome&, Genome&, Genome& child) {
             child.set(2133, 2);
             child.set(2134, 95);
         },
         {"G5 fold over cap"},
         {{2134, 90}}},
        {"detuneWithOperatorOneAmongTheCarriers",
         guardCaps,
         [](Genome&, Genome&, Genome& child) { child.set(2131, 30); },
         {"G6 detune over cap"},
         {{2131, 25}}},
        {"detuneWithCarriersTwoAndThree",
         guardCaps,
         [](Genome&, Genome&, Genome& child) {
             levels(child, 0, 50, 50, 0);
             child.set(2131, 20);
         },
         {"G6 detune over cap"},
         {{2131, 15}}},
        {"lowPassFromHighPassRaisedToItsBand",
         guardFilter,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 2);
             parent.set(3002, cutoffAt(0.1));
             child.set(3001, 1);
             child.set(3002, cutoffAt(0.2));
         },
         {"G7 cutoff outside its type's band"},
         {{3002, cutoffAt(0.3)}}},
        {"lowPassKeepsTheParentsLowerCutoff",
         guardFilter,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 4);
             parent.set(3002, cutoffAt(0.1));
             child.set(3001, 1);
             child.set(3002, cutoffAt(0.15));
         },
         {},
         {}},
        {"filterSwitchedOnKeptUnderNinetyPercent",
         guardFilter,
         [](Genome&, Genome&, Genome& child) {
             child.set(3001, 1);
             child.set(3002, cutoffAt(0.95));
         },
         {"G7 cutoff outside its type's band"},
         {{3002, cutoffAt(0.9)}}},
        {"ladderLowAndResonant",
         guardFilter,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 4);
             parent.set(3002, cutoffAt(0.3));
             parent.set(3003, 40);
             child = parent;
             child.set(3003, 85);
         },
         {"G8 resonance over cap"},
         {{3003, 70}}},
        {"ladderHigherUpKeepsTheGenerationsCap",
         guardFilter,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 4);
             parent.set(3002, cutoffAt(0.4));
             parent.set(3003, 40);
             child = parent;
             child.set(3003, 95);
         },
         {"G8 resonance over cap"},
         {{3003, 90}}},
        {"diodeDriveOverCap",
         guardFilter,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 7);
             parent.set(3002, cutoffAt(0.5));
             parent.set(3004, 20);
             child = parent;
             child.set(3004, 95);
         },
         {"G8 diode drive over cap"},
         {{3004, 80}}},
        {"attackAndReleaseKeptInTheRootsClasses",
         guardEnvelopes,
         [](Genome& root, Genome& parent, Genome& child) {
             root.set(4000, 300); // the middle class, exactly at its top
             root.set(4003, 200);
             parent = root;
             child = root;
             child.set(4000, 1000);
             child.set(4003, 2000);
         },
         {"G9 attack outside the root's class", "G9 release outside the root's class"},
         {{4000, 600}, {4003, 500}}},
        {"decayFloorUnderAVanishingSustain",
         guardEnvelopes,
         [](Genome& root, Genome& parent, Genome& child) {
             root.set(4002, 60);
             parent = root;
             child = root;
             child.set(4002, 5);
             child.set(4001, 40);
         },
         {"G9 sustain near zero with a decay under the floor"},
         {{4001, 150}}},
        {"decayFloorOnlyWhenTheParentHadIt",
         guardEnvelopes,
         [](Genome& root, Genome& parent, Genome& child) {
             root.set(4002, 60);
             parent = root;
             parent.set(4001, 100);
             child = parent;
             child.set(4002, 5);
             child.set(4001, 40);
         },
         {},
         {}},
        {"curvesCappedAtSeventyOrTheParents",
         guardEnvelopes,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(4006, -80);
             child.set(4005, 90);
             child.set(4006, -95);
         },
         {"G9 curve past +-70", "G9 curve past +-70"},
         {{4005, 70}, {4006, -80}}},
        // Modulation-row rules.
        {"duplicateRowDropped",
         guardRows,
         [](Genome&, Genome&, Genome& child) {
             child.routings = {{3, 2134, 0.2}, {3, 2134, 0.3}};
         },
         {"G12 illegal or duplicate row"},
         {},
         std::vector<zorvalinth::ModRouting>{{3, 2134, 0.2}}},
        {"rowTheRigRefusesDroppedEvenWhenInherited",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{3, 7008, 0.5}}; // LFO 1 onto its own level
             child = parent;
         },
         {"G12 illegal or duplicate row"},
         {},
         std::vector<zorvalinth::ModRouting>{}},
        {"newRowToACycleSwitchDroppedInheritedKept",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{4, 9003, 0.5}};
             child = parent;
             child.routings.push_back({3, 9003, 0.5});
         },
         {"G12 illegal or duplicate row"},
         {},
         std::vector<zorvalinth::ModRouting>{{4, 9003, 0.5}}},
        {"rowOverItsCapCutOrRemoved",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{6, 2055, 0.2}}; // inherited as deep: excused
             child = parent;
             child.routings.push_back({5, 2055, 0.3});  // velocity into a pitch: cap 0
             child.routings.push_back({2, 2055, -0.2}); // envelope into a carrier's pitch: 0.05
         },
         {"G11 row depth over its cap", "G11 row depth over its cap"},
         {},
         std::vector<zorvalinth::ModRouting>{{6, 2055, 0.2}, {2, 2055, -0.05}}},
        {"fifthRowIntoTheCutoffRemovedNewestFirst",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{1, 3002, 0.1}, {2, 3002, 0.1}, {3, 3002, 0.1}};
             child = parent;
             child.routings.push_back({5, 3002, 0.1});
             child.routings.push_back({6, 3002, 0.1});
         },
         {"G12 too many rows"},
         {},
         std::vector<zorvalinth::ModRouting>{
             {1, 3002, 0.1}, {2, 3002, 0.1}, {3, 3002, 0.1}, {5, 3002, 0.1}}},
        {"soleCarrierSwingCutFromTheNewRow",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 40, 0, 0, 0);
             child = parent;
             child.routings = {{3, 2001, 0.5}};
         },
         {"G13 Op1 can swing to silence"},
         {},
         std::vector<zorvalinth::ModRouting>{{3, 2001, 0.3}}},
        {"soleCarrierRaisedWhenTheSwingIsInherited",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 50, 0, 0, 0);
             parent.routings = {{2, 2001, -0.3}};
             child = parent;
             child.set(2001, 30);
         },
         {"G13 Op1 can swing to silence"},
         {{2001, 40}},
         std::vector<zorvalinth::ModRouting>{{2, 2001, -0.3}}},
        {"twoHeardCarriersAreNotChecked",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             levels(parent, 30, 0, 0, 50);
             child = parent;
             child.routings = {{3, 2001, 0.9}};
         },
         {},
         {}},
        {"lowPassCutoffSwingCut",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 1);
             parent.set(3002, cutoffAt(0.3));
             child = parent;
             child.routings = {{3, 3002, 0.3}};
         },
         {"G14 cutoff can swing shut"},
         {},
         std::vector<zorvalinth::ModRouting>{{3, 3002, 0.1}}},
        {"bandPassCutoffMaySwingShut",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 3);
             parent.set(3002, cutoffAt(0.3));
             child = parent;
             child.routings = {{3, 3002, 0.3}};
         },
         {},
         {}},
        {"positiveEnvelopeRowsAreNoSwing",
         guardRows,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3001, 1);
             parent.set(3002, cutoffAt(0.3));
             child = parent;
             child.routings = {{2, 3002, 0.9}};
         },
         {},
         {}},
        // Modulator rules.
        {"squareLfoOnAPitchCapped",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(7003, 50);
             child = parent;
             child.routings = {{3, 2007, 0.1}};
             child.set(7003, 95);
         },
         {"G16 square LFO on level or pitch"},
         {{7003, 80}}},
        {"squareLfoKeepsTheParentsShape",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(7019, 90);
             parent.routings = {{4, 2017, 0.1}};
             child = parent;
             child.set(7019, 99);
         },
         {"G16 square LFO on level or pitch"},
         {{7019, 90}}},
        {"squareLfoOnTheFilterLeftAlone",
         guardModulators,
         [](Genome&, Genome&, Genome& child) {
             child.routings = {{3, 3002, 0.3}};
             child.set(7003, 95);
         },
         {},
         {}},
        {"seqGateAtTheTieAndSlewUnderTwoOnAPitch",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{27, 2007, 0.1}};
             parent.set(10032, 50);
             parent.set(10033, -50);
             parent.set(10003, 8);
             parent.set(10005, 50);
             parent.set(10006, 5);
             parent.set(10007, 60);
             child = parent;
             child.set(10005, 100);
             child.set(10006, 0.5);
         },
         {"G17 seq gate at the tie cliff", "G17 seq slew under 2 ms on level or pitch"},
         {{10005, 98}, {10006, 2}}},
        {"seqGateOutputAloneChecksGateAndLengthOnly",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(10005, 50);
             parent.set(10007, 60);
             child = parent;
             child.routings = {{28, 3002, 0.2}}; // a flat lane and no level: not its business
             child.set(10005, 100);
             child.set(10007, 5);
             child.set(10003, 1);
         },
         {"G17 seq gate at the tie cliff", "G17 seq length 1"},
         {{10005, 98}, {10003, 8}}},
        {"seqLevelRaisedWhenNoPlayerDrivesIt",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{27, 3002, 0.2}};
             parent.set(10032, 50);
             parent.set(10033, -50);
             parent.set(10003, 8);
             parent.set(10007, 40);
             child = parent;
             child.set(10007, 10);
         },
         {"G17 seq level under floor"},
         {{10007, 60}}},
        {"seqLevelPlayedByVelocityLeftAlone",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{27, 3002, 0.2}, {5, 10007, 0.5}};
             parent.set(10032, 50);
             parent.set(10033, -50);
             parent.set(10003, 8);
             parent.set(10007, 40);
             child = parent;
             child.set(10007, 10);
         },
         {},
         {}},
        {"seqLengthOneBecomesEightEvenUnderTheParents",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.routings = {{27, 3002, 0.2}};
             parent.set(10032, 50);
             parent.set(10033, -50);
             parent.set(10003, 1);
             parent.set(10007, 60);
             child = parent;
         },
         {"G17 seq length 1"},
         {{10003, 8}}},
        {"funcTimesHeldBetweenTwoMillisecondsAndTenSeconds",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(9000, 5);
             parent.set(9001, 5000);
             parent.set(9016, 1); // a parent at 1 ms lets the child keep 1 ms
             parent.set(9017, 100);
             parent.routings = {{23, 3002, 0.3}, {24, 3004, 0.3}};
             child = parent;
             child.set(9000, 0.5);
             child.set(9001, 15000);
         },
         {"G18 func time outside 2 ms .. 10 s", "G18 func time outside 2 ms .. 10 s"},
         {{9000, 2}, {9001, 10000}}},
        {"cyclingFuncUnderFortyMillisecondsGetsALongerFall",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(9016, 25);
             parent.set(9017, 25);
             parent.set(9019, 1);
             parent.routings = {{24, 3002, 0.3}};
             child = parent;
             child.set(9016, 10);
             child.set(9017, 10);
         },
         {"G18 cycling func under 40 ms period"},
         {{9017, 30}}},
        {"freeFuncThatNothingStartsGoesBackToTrig",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(9000, 10);
             parent.set(9001, 100);
             parent.set(9003, 0);
             parent.set(9004, 0);
             child = parent;
             child.routings = {{25, 3002, 0.3}};
             child.set(9004, 1);
         },
         {"G18 dead func feeding a row"},
         {{9004, 0}}},
        {"freeFuncWithATriggerRowIsFed",
         guardModulators,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(9000, 10);
             parent.set(9001, 100);
             parent.set(9003, 0);
             parent.set(9004, 0);
             child = parent;
             child.routings = {{23, 3002, 0.3}, {5, 9010, 1.0}};
             child.set(9004, 1);
         },
         {},
         {}},
        // Effect rules.
        {"twoEffectsSwitchedInTheLowerStays",
         guardEffects,
         [](Genome&, Genome&, Genome& child) {
             child.set(5064, 0);
             child.set(5032, 0);
             child.set(5040, -20); // a delay loop well under the cap
         },
         {"G15 more than one bypass flipped"},
         {{5064, 1}}},
        {"oneInOneOutKeepsOnlyTheLowerEffectsChange",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             child = parent;
             child.set(5032, 1);
             child.set(5000, 0);
         },
         {"G15 more than one bypass flipped"},
         {{5032, 0}}},
        {"twoNewcomersOverTwoEffectsBothGoBack",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5000, 0);
             parent.set(5032, 0);
             child = parent;
             child.set(5064, 0);
             child.set(5096, 0);
         },
         {"G15 more than one bypass flipped", "G15 too many effects active"},
         {{5096, 1}, {5064, 1}}},
        {"fiveEffectsAllowedWhereTheParentHadFive",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             for (int e = 0; e < 5; ++e)
                 parent.set(5000 + 32 * e, 0);
             parent.set(5130, 0); // the distortion on Thru
             child = parent;
             child.set(5160, 0);
         },
         {"G15 too many effects active"},
         {{5160, 1}}},
        {"hallReverbMixAndTimeCapped",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5064, 0);
             parent.set(5065, 30);
             parent.set(5066, 2);
             parent.set(5068, 5);
             child = parent;
             child.set(5065, 80);
             child.set(5068, 9);
         },
         {"G15 reverb mix over cap", "G15 reverb time over cap"},
         {{5065, 60}, {5068, 7}}},
        {"plateReverbKeepsItsTime",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5064, 0);
             parent.set(5065, 30);
             parent.set(5066, 0);
             parent.set(5068, 5);
             child = parent;
             child.set(5068, 9.9);
         },
         {},
         {}},
        // The delay's loop passes a quiet echo at 1.5 times the regen gain (the slope of its line
        // input's shaper), times the saturator's gain: 1 at no saturation, 2.6 near full. A bred
        // loop stays 4 dB under unity, or at its parent's gain where that is higher.
        {"delayMixAndRegenCapped",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             parent.set(5033, 20);
             parent.set(5040, -20);
             child = parent;
             child.set(5033, 90);
             child.set(5040, -1);
         },
         {"G15 delay mix over cap", "G15 delay regen over cap"},
         {{5033, 70}, {5040, -7.521825}}},
        {"delayKeepsTheRegenOfAParentWithAHotterLoop",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             parent.set(5040, -5);
             child = parent;
             child.set(5040, -4);
         },
         {"G15 delay regen over cap"},
         {{5040, -5}}},
        // A parent whose echoes hold for ever (a loop of 1.19 at -2 dB) is the user's own sound:
        // its child's loop stays 1 dB under unity.
        {"delayHoldsTheChildOfAParentThatRingsOnUnderUnity",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             parent.set(5040, -2);
             child = parent;
         },
         {"G15 delay regen over cap"},
         {{5040, -4.521825}}},
        // The regen of a delay the parent had switched out made no loop there: switched in, it is
        // held to the bred loop, not carried at 0 dB (a loop of 1.5).
        {"delaySwitchedInIsHeldToTheBredLoop",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5040, 0);
             child = parent;
             child.set(5032, 0);
         },
         {"G15 delay regen over cap"},
         {{5040, -7.521825}}},
        {"delaySaturationRaisedLowersTheRegen",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             parent.set(5040, -10);
             child = parent;
             child.set(5043, 100);
         },
         {"G15 delay regen over cap"},
         {{5040, -15.831242}}},
        {"delayRowsOntoSaturationCountWhereTheyPeak",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             parent.set(5040, -10);
             parent.set(5043, 60);
             child = parent;
             child.setRouting(3, 5043, 0.3); // LFO 1: 30 % to 90 %, near the saturator's peak
         },
         {"G15 delay regen over cap"},
         {{5040, -13.702914}}},
        {"delayRowsOntoRegenCountWhereTheyPeak",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5032, 0);
             parent.set(5040, -20);
             parent.setRouting(5, 5040, 0.2); // velocity: up to 6 dB over the knob
             child = parent;
             child.set(5040, -5);
         },
         {"G15 delay regen over cap"},
         {{5040, -13.521825}}},
        {"frequencyShiftCappedBothWays",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5117, 10);
             child = parent;
             child.set(5117, -50);
         },
         {"G15 frequency shift over cap"},
         {{5117, -30}}},
        // The shifter's loop: its regen gain (0.5 at 100 %) times the limiter's slope 2, the
        // differentiator's 2 / 1.995 at Nyquist and sqrt 2 where its all-pass pair falls out of
        // quadrature: unity at 70.5 %, and 4 dB under it at 44.5 %.
        {"shiftRegenHeldUnderUnityInFrequencyShiftMode",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5098, 3);
             parent.set(5118, 10);
             child = parent;
             child.set(5118, 100);
         },
         {"G15 shift regen over cap"},
         {{5118, 44.492781}}},
        {"shiftRegenOfAParentWithAHotterLoopKept",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5098, 3);
             parent.set(5118, 60);
             child = parent;
             child.set(5118, 100);
         },
         {"G15 shift regen over cap"},
         {{5118, 60}}},
        {"shiftRegenFreeInAnotherMode",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5098, 1);
             child = parent;
             child.set(5118, 100);
         },
         {},
         {}},
        // A new LFO row swinging the regen 30 % either way is cut first, to what the loop allows
        // over the regen the parent left.
        {"shiftRegenRowBreedingAddedCutFirst",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5098, 3);
             parent.set(5118, 30);
             child = parent;
             child.setRouting(3, 5118, 0.3);
         },
         {"G15 shift regen over cap"},
         {},
         std::vector<zorvalinth::ModRouting>{{3, 5118, 0.1449278139}}},
        // A row the parent holds stays; the regen comes down under it, and where even the
        // bottom is too high the held row is cut as well.
        {"shiftRegenLoweredUnderAHeldRow",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5098, 3);
             parent.set(5118, 10);
             parent.setRouting(7, 5118, 0.3); // the mod wheel: up to 40 %
             child = parent;
             child.set(5118, 40);
         },
         {"G15 shift regen over cap"},
         {{5118, 14.492781}},
         std::vector<zorvalinth::ModRouting>{{7, 5118, 0.3}}},
        // A parent whose wheel takes its loop over unity: the child keeps the row, cut to 1 dB
        // under unity (62.9 %).
        {"shiftRegenHeldRowCutWhereTheParentRingsOn",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5096, 0);
             parent.set(5098, 3);
             parent.set(5118, 0);
             parent.setRouting(7, 5118, 0.9);
             child = parent;
         },
         {"G15 shift regen over cap"},
         {},
         std::vector<zorvalinth::ModRouting>{{7, 5118, 0.6285597658}}},
        // Nerd Rage replays its recording at its decay's share of the last pass's gain: unity at
        // the knob's top; 4 dB under it at 39.3 %.
        {"rageDecayHeldUnderUnity",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5128, 0);
             parent.set(5130, 13);
             parent.set(5132, 20);
             parent.set(5133, 60);
             child = parent;
             child.set(5132, 100);
         },
         {"G15 rage decay over cap"},
         {{5132, 39.251119}}},
        {"degradeKnobsCappedWhateverTheParent",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5128, 0);
             parent.set(5130, 6);
             parent.set(5131, 95);
             parent.set(5132, 90);
             child = parent;
             child.set(5131, 90);
             child.set(5132, 75);
         },
         {"G15 degrade rate too low", "G15 degrade bits too few"},
         {{5131, 80}, {5132, 70}}},
        {"clipKnobsRaisedToTheirFloors",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5128, 0);
             parent.set(5130, 4);
             child = parent;
             child.set(5132, 20);
             child.set(5133, 40);
         },
         {"G15 Grindel knob under its algorithm's floor",
          "G15 Grindel knob under its algorithm's floor"},
         {{5132, 50}, {5133, 50}}},
        {"pressaTimeRaisedToItsFloor",
         guardEffects,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5000, 0);
             parent.set(5004, 50);
             child = parent;
             child.set(5004, 5);
         },
         {"G15 Pressa time under floor"},
         {{5004, 15}}},
        {"bypassedEffectsAreNotChecked",
         guardEffects,
         [](Genome&, Genome&, Genome& child) {
             child.set(5065, 100);
             child.set(5068, 9.9);
             child.set(5033, 100);
             child.set(5130, 6);
             child.set(5131, 100);
         },
         {},
         {}},
        // Voice rules.
        {"frozenParameterPutBackOneOnlyInTheChildLeft",
         guardFrozen,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(5002, 0);
             child = parent;
             child.set(5002, 6);
             child.set(6000, 3); // uncategorised and new: nothing to put back
         },
         {"G19 a frozen parameter moved"},
         {{5002, 0}}},
        {"portamentoCappedAtTheParentsOrFourHundred",
         guardFrozen,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(1003, 100);
             child = parent;
             child.set(1003, 900);
         },
         {"G20 portamento over cap"},
         {{1003, 400}}},
        {"lowPassGateWithALongReleaseUndone",
         guardFrozen,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3000, 0);
             parent.set(4003, 6000);
             child = parent;
             child.set(3000, 2);
         },
         {"G21 LPG with a release over 5 s"},
         {{3000, 0}}},
        // The level rule on a resonant band pass: the loudest moment is where a partial meets its
        // peak, and the child that moves off it gets back what moved.
        {"rangeGivenBackWhenTheVoiceDropsOffTheResonance",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             resonantBandPass(root, 220, 0.0);
             parent = root;
             child = root;
             child.set(2132, 1);
         },
         {"G23 level -17.170208 dB under the root's"},
         {{2132, 2}}},
        {"attackGivenBackWhenItMissesTheLfosSweepOverAPartial",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             resonantBandPass(root, 220, 0.2);
             parent = root;
             child = root;
             child.set(4000, 1400);
         },
         {"G23 level -20.237948 dB under the root's"},
         {{4000, 5}}},
        // Two carriers in unison peak together; a child that drops one and folds the other
        // keeps most of its peak reading but is heard far under: the fold goes back.
        {"foldGivenBackWhenTheHeardLevelFallsFarUnder",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             customGraph(root, 0, 0b1010);
             root.set(2017, 100);
             root.set(2049, 100);
             parent = root;
             child = root;
             child.set(2049, 0);
             child.set(2134, 57);
         },
         {"G23 heard level -11.741973 dB under the root's"},
         {{2134, 0}}},
        // Without a sweep the held note still finds its resonance, but a short note let go before
        // a slow attack is through is heard far under the root's: the attack goes back.
        {"slowAttackGivenBackForAShortNote",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             resonantBandPass(root, 220, 0.0);
             parent = root;
             child = root;
             child.set(4000, 1400);
         },
         {"G23 short note's level -11.694961 dB under the root's"},
         {{4000, 5}}},
        // A child that opens the filter over a bright voice is heard far over its root: the
        // filter goes back, as the loudness measure sees nothing of it.
        {"filterOpenedOverABrightVoiceGivenBack",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             customGraph(root, 0b000001, 0b0010); // 1 -> 2
             levels(root, 80, 100, 0, 0);
             root.set(2129, 60);
             root.set(3001, 1);
             root.set(3002, 300);
             parent = root;
             child = root;
             child.set(3001, 0);
         },
         {"G23 heard level 6.875568 dB over the root's"},
         {{3001, 1}}},
        // Three carriers moved into unison add as they stand: nothing the parent set carries the
        // rise, so the voice is turned down.
        {"carriersMovedIntoUnisonTurnedDown",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             customGraph(root, 0, 0b1110);
             levels(root, 0, 100, 100, 100);
             root.set(2016, 1);
             root.set(2032, 2);
             root.set(2048, 3);
             parent = root;
             child = root;
             child.set(2032, 1);
             child.set(2048, 1);
         },
         {"G23 heard level 4.771213 dB over the root's"},
         {{2017, 81.609818}, {2033, 81.609818}, {2049, 81.609818}}},
        // A mono voice carries a slow swell on from note to note, so a phrase of short notes
        // is heard far over the root's, where each note swells from nothing: the voice mode goes
        // back.
        {"monoSwellGivenBackForAPhrase",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             root.set(4000, 1500);
             parent = root;
             child = root;
             child.set(1002, 2);
         },
         {"G23 short note's level 9.239786 dB over the root's"},
         {{1002, 0}}},
        // A hiss turned into a crackle keeps its level setting but is heard far under: the
        // noise's type goes back.
        {"noiseTypeGivenBackWhenACrackleReplacesAHiss",
         guardLevel,
         [](Genome& root, Genome& parent, Genome& child) {
             levels(root, 0, 0, 0, 0);
             root.set(2147, 80);
             root.set(2149, 3);
             parent = root;
             child = root;
             child.set(2149, 4);
         },
         {"G23 heard level -23.600000 dB under the root's"},
         {{2149, 3}}},
        {"lowPassGateInheritedKeepsItsLongRelease",
         guardFrozen,
         [](Genome&, Genome& parent, Genome& child) {
             parent.set(3000, 1);
             child = parent;
             child.set(4003, 9000);
         },
         {},
         {}},
    };
}

struct GuardRules : testing::TestWithParam<RuleCase> {};

TEST_P(GuardRules, ReportAndRepairAsSpecified) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    Genome root = captureGenome(rig);
    Genome parent = root;
    Genome child = root;
    GetParam().build(root, parent, child);

    std::vector<std::string> reasons;
    GuardContext gc{child, parent, root, context, scalesFor(1), true, &reasons};
    GetParam().rule(gc);

    EXPECT_EQ(reasons, GetParam().reasons);
    const std::vector<Booked>& expected = GetParam().booked;
    ASSERT_EQ(child.changes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const Change& c = child.changes[i];
        EXPECT_EQ(c.kind, Change::Repair);
        EXPECT_EQ(c.id, expected[i].id) << i;
        EXPECT_NEAR(c.after, expected[i].after, 1e-6) << i;
        EXPECT_EQ(c.byMove, 0);
        if (c.id != 2128) {
            EXPECT_DOUBLE_EQ(child.get(c.id, 0), c.after);
        }
    }
    if (GetParam().rows) {
        const auto& rows = *GetParam().rows;
        ASSERT_EQ(child.routings.size(), rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(child.routings[i].source, rows[i].source) << i;
            EXPECT_EQ(child.routings[i].targetId, rows[i].targetId) << i;
            EXPECT_NEAR(child.routings[i].depth, rows[i].depth, 1e-9) << i;
        }
    }

    // Detection alone changes nothing and reports the same.
    Genome untouched = root;
    Genome again = root;
    parent = root;
    GetParam().build(root, parent, again);
    untouched = again;
    std::vector<std::string> detected;
    GuardContext dry{again, parent, root, context, scalesFor(1), false, &detected};
    GetParam().rule(dry);
    EXPECT_EQ(detected, GetParam().reasons);
    EXPECT_EQ(again.values, untouched.values);
    EXPECT_EQ(again.graphAudible, untouched.graphAudible);
    ASSERT_EQ(again.routings.size(), untouched.routings.size());
    for (size_t i = 0; i < again.routings.size(); ++i)
        EXPECT_EQ(again.routings[i].depth, untouched.routings[i].depth);
    EXPECT_TRUE(again.changes.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, GuardRules, testing::ValuesIn(ruleCases()),
                         [](const auto& info) { return info.param.name; });

TEST(GuardContext, RepairClampsBooksOnceAndSkipsWhatIsAlreadyThere) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    const Genome root = captureGenome(rig);
    Genome child = root;
    GuardContext gc{child, root, root, context, scalesFor(1)};

    EXPECT_FALSE(gc.repair(2001, 100.0 + 5e-13)); // within 1e-12 of what it holds
    EXPECT_TRUE(child.changes.empty());
    EXPECT_FALSE(gc.repair(2001, 250.0)); // clamped to the range: already there
    EXPECT_TRUE(child.changes.empty());

    EXPECT_TRUE(gc.repair(2017, 250.0));
    ASSERT_EQ(child.changes.size(), 1u);
    EXPECT_EQ(child.changes[0].before, 0.0);
    EXPECT_EQ(child.changes[0].after, 100.0);
    EXPECT_EQ(child.get(2017, -1), 100.0);

    EXPECT_TRUE(gc.repair(999999, 7.5)); // unknown to the rig: taken as given, and inserted
    EXPECT_EQ(child.get(999999, -1), 7.5);
    gc.report("dropped"); // no list: nothing to append to, nothing happens
}

TEST(GuardContext, FixedTextIsPrintfsDefault) {
    EXPECT_EQ(fixedText(9.424778), "9.424778");
    EXPECT_EQ(fixedText(6.21), "6.210000");
    EXPECT_EQ(fixedText(-0.5), "-0.500000");
    EXPECT_EQ(fixedText(1e20), "100000000000000000000.000000");
}

TEST(GuardPass, AChildEqualToItsParentIsLeftAloneWhenTheRootAgrees) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    Genome root = captureGenome(rig);
    Genome child = root;
    child.generation = 1;
    runGuards(child, root, root, context);
    EXPECT_TRUE(child.changes.empty());
    EXPECT_EQ(child.values, root.values);
}

TEST(GuardPass, LoudnessRepairThatSilencesEveryCarrierIsCaughtByTheSecondCarrierRun) {
    // A quiet root; the child adds a second carrier at the same level, so the loudness repair
    // lowers both under the audible level 15 and the second carrier run lifts one back.
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    Genome root = captureGenome(rig);
    levels(root, 15, 0, 0, 0);
    Genome child = root;
    child.generation = 1;
    levels(child, 15, 0, 0, 15);
    runGuards(child, root, root, context);

    ASSERT_EQ(child.changes.size(), 3u);
    EXPECT_EQ(child.changes[0].id, 2001u); // loudness: both carriers lowered
    EXPECT_LT(child.changes[0].after, 15.0);
    EXPECT_EQ(child.changes[1].id, 2049u);
    EXPECT_LT(child.changes[1].after, 15.0);
    EXPECT_EQ(child.changes[2].id, 2001u); // carriers: the first of the two raised to 30
    EXPECT_DOUBLE_EQ(child.changes[2].after, 30.0);
}

TEST(GuardModulators, AFlatLaneIsRefilledFromTheChildsOwnSeed) {
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    const Genome parent = captureGenome(rig); // no sequencer in use
    Genome child = parent;
    child.routings = {{27, 3002, 0.3}};
    child.set(10003, 16);
    child.set(10007, 60);
    child.set(10040, 0.5); // a step within -1..1 is flat
    child.set(10047, 50);  // one moving step is not enough
    const auto repaired = [&](uint64_t seed) {
        Genome c = child;
        c.seed = seed;
        std::vector<std::string> reasons;
        GuardContext gc{c, parent, parent, context, scalesFor(1), true, &reasons};
        guardModulators(gc);
        EXPECT_EQ(reasons, std::vector<std::string>{"G17 flat sequencer lane"});
        return c;
    };

    int zeros = 0;
    std::vector<double> first;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        const Genome c = repaired(seed);
        for (int step = 0; step < 8; ++step) {
            const double v = c.get(10032 + step, -1);
            zeros += v == 0.0;
            if (v != 0.0) {
                EXPECT_GE(std::fabs(v), 20.0) << step;
                EXPECT_LE(std::fabs(v), 100.0) << step;
            }
        }
        EXPECT_EQ(c.get(10040, -1), 0.5) << "steps 9 to 16 are left";
        EXPECT_EQ(c.get(10047, -1), 50);
        for (const Change& ch : c.changes) {
            EXPECT_EQ(ch.kind, Change::Repair);
            EXPECT_GE(ch.id, 10032u);
            EXPECT_LE(ch.id, 10039u);
        }
        if (seed == 1) first = {c.get(10032, 0), c.get(10033, 0), c.get(10034, 0)};
    }
    EXPECT_NEAR(zeros / 320.0, 0.3, 0.08) << "about three steps in ten stay at 0";
    const Genome again = repaired(1);
    EXPECT_EQ(first,
              (std::vector<double>{again.get(10032, 0), again.get(10033, 0), again.get(10034, 0)}));
    EXPECT_NE(repaired(1).values, repaired(2).values);
}

} // namespace
