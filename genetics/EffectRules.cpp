// The guard rules on the effect chain and on the voice: a child keeps its parent's chain close
// (one effect switched per generation, no crowding, wet mixes, long tails and harsh settings
// held near the parent's), never moves what breeding must leave alone, and keeps glides and
// gated releases playable.

#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "genetics/EffectLoops.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/ValueMoves.h"
#include "platform/ovsp/ovsp_grindel_vocabulary.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

// At most one effect switched in or out per generation, and no more running than the parent
// had (three are always allowed). Both counts are taken before either repair.
void guardSwitches(GuardContext& gc) {
    std::array<bool, kEffectCount> childActive{};
    int childCount = 0;
    int parentCount = 0;
    int flips = 0;
    for (int e = 0; e < kEffectCount; ++e) {
        const auto i = static_cast<size_t>(e);
        childActive[i] = isEffectActive(gc.child, e);
        childCount += childActive[i];
        parentCount += isEffectActive(gc.parent, e);
        flips += childActive[i] != isEffectActive(gc.parent, e);
    }
    if (flips > 1) {
        gc.report("G15 more than one bypass flipped");
        if (gc.repairEnabled) {
            bool first = true;
            for (int e = 0; e < kEffectCount; ++e) {
                if (childActive[static_cast<size_t>(e)] == isEffectActive(gc.parent, e)) continue;
                if (!first) {
                    const uint32_t bypass = idOf(p::effectBypass(e));
                    gc.repair(bypass, gc.parent.get(bypass, 0.0));
                }
                first = false;
            }
        }
    }
    const int limit = std::max(parentCount, 3);
    if (childCount <= limit) return;
    gc.report("G15 too many effects active");
    if (!gc.repairEnabled) return;
    for (int e = 0; e < kEffectCount && childCount > limit; ++e) {
        if (!isEffectActive(gc.child, e) || isEffectActive(gc.parent, e)) continue;
        gc.repair(idOf(p::effectBypass(e)), 1.0);
        --childCount;
    }
}

void guardReverb(GuardContext& gc) {
    capAtParentOr(gc, p::kHalvaneMix, 60.0, "G15 reverb mix over cap");
    // The plate keeps its whole range.
    if (roundedValue(gc.child, idOf(p::kVerbAlgorithm)) != ovsp_halvane::kPlate)
        capAtParentOr(gc, p::kVerbTime, 7.0, "G15 reverb time over cap");
}

// The regen is held where the loop it runs, with the child's saturation and rows, is no hotter
// than its parent's or the bred cap: over unity an echo never dies away.
void guardDelay(GuardContext& gc) {
    capAtParentOr(gc, p::kMurklineMix, 70.0, "G15 delay mix over cap");
    guardLoop(gc, effectLoop(kDelayEchoes));
}

// The shift held near the parent's, and in "Freq Shift" mode its feedback under unity.
void guardShift(GuardContext& gc) {
    const double cap = std::max(std::fabs(gc.parent.get(idOf(p::kShiftAmount), 0.0)), 30.0);
    const double v = gc.child.get(idOf(p::kShiftAmount), 0.0);
    if (std::fabs(v) > cap + kGuardTolerance) {
        gc.report("G15 frequency shift over cap");
        gc.repair(idOf(p::kShiftAmount), std::clamp(v, -cap, cap));
    }
    guardLoop(gc, effectLoop(kShifterLoop));
}

// Degrade's knobs sample down and cut bits: past these settings it is only noise. Fixed caps,
// whatever the parent had.
void capDegradeKnob(GuardContext& gc, p::ParamId id, double cap, const char* text) {
    if (gc.child.get(idOf(id), 0.0) <= cap) return;
    gc.report(text);
    gc.repair(idOf(id), cap);
}

// Floors and caps of the knobs by distortion type; the knobs mean something else in each.
void guardGrindel(GuardContext& gc) {
    using enum ovsp_grindel::Algorithm;
    switch (static_cast<ovsp_grindel::Algorithm>(roundedValue(gc.child, idOf(p::kGrelAlgorithm)))) {
    case kClip:
        guardGrindelFloor(gc, idOf(p::kGrelKnob2), 50.0);
        guardGrindelFloor(gc, idOf(p::kGrelKnob3), 50.0);
        return;
    case kDegrade:
        capDegradeKnob(gc, p::kGrelKnob1, 80.0, "G15 degrade rate too low");
        capDegradeKnob(gc, p::kGrelKnob2, 70.0, "G15 degrade bits too few");
        return;
    case kOctaver:
        guardGrindelFloor(gc, idOf(p::kGrelKnob1), 50.0);
        return;
    case kTubeClip:
        guardGrindelFloor(gc, idOf(p::kGrelKnob3), 30.0);
        return;
    case kNerdRage:
        guardGrindelFloor(gc, idOf(p::kGrelKnob3), 50.0);
        guardLoop(gc, effectLoop(kRageLoop)); // its replay's decay under unity
        return;
    case kThru:
    case kFuzz:
    case kSaturate:
    case kDistort:
    case kWarp:
    case kRingmod:
    case kXNoise:
    case kWavy:
    case kRectify:
        return;
    }
}

void guardPressa(GuardContext& gc) {
    const double floor = std::min(gc.parent.get(idOf(p::kPressaTime), 0.0), 15.0);
    if (gc.child.get(idOf(p::kPressaTime), 0.0) >= floor - kGuardTolerance) return;
    gc.report("G15 Pressa time under floor");
    gc.repair(idOf(p::kPressaTime), floor);
}

} // namespace

void guardGrindelFloor(GuardContext& gc, uint32_t id, double floor) {
    if (gc.child.get(id, 0.0) >= floor - kGuardTolerance) return;
    gc.report("G15 Grindel knob under its algorithm's floor");
    gc.repair(id, floor);
}

void guardEffects(GuardContext& gc) {
    guardSwitches(gc);
    if (isEffectActive(gc.child, kHalvane)) guardReverb(gc);
    if (isEffectActive(gc.child, kMurkline)) guardDelay(gc);
    if (isEffectActive(gc.child, kMeshtide)) guardShift(gc);
    if (isEffectActive(gc.child, kGrindel)) guardGrindel(gc);
    if (isEffectActive(gc.child, kPressa)) guardPressa(gc);
}

void guardFrozen(GuardContext& gc) {
    // Ids are gathered first: a repair writes into the map being walked.
    std::vector<uint32_t> ids;
    for (const auto& [id, value] : gc.child.values)
        if (isFrozen(id) || categoryOf(id) < 0) ids.push_back(id);
    for (const uint32_t id : ids) {
        const double v = gc.child.get(id, 0.0);
        const double reference = gc.parent.get(id, v);
        if (!(std::fabs(v - reference) > 1e-12)) continue;
        gc.report("G19 a frozen parameter moved");
        gc.repair(id, reference);
    }

    capAtParentOr(gc, p::kPortamento, 400.0, "G20 portamento over cap");

    // A low-pass gate closes with the release; a release this long leaves notes droning.
    const uint32_t stage = idOf(p::kOutputStage);
    if (roundedValue(gc.child, stage) != 0 && roundedValue(gc.parent, stage) == 0 &&
        gc.child.get(idOf(p::kEgRelease1), 0.0) > 5000.0) {
        gc.report("G21 LPG with a release over 5 s");
        gc.repair(stage, gc.parent.get(stage, 0.0));
    }
}

} // namespace zorvalinth::genetics::detail
