// The guard rules on the modulators a child routes: no square LFO and no unsmoothed sequencer
// steps on operator levels and pitches, a sequencer that still moves and is heard, and function
// generators that run at playable times and can start.

#include "core/ParameterIds.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RoutingRules.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr uint64_t kLaneSeedSalt = 0x5EED;

bool feedsLevelOrPitch(const Genome& g, uint8_t s) {
    return std::any_of(g.routings.begin(), g.routings.end(), [s](const ModRouting& row) {
        return row.source == s && (isOperatorLevel(row.targetId) || isOperatorPitch(row.targetId));
    });
}

bool playerDrives(const Genome& g, uint32_t target) {
    return std::any_of(g.routings.begin(), g.routings.end(), [target](const ModRouting& row) {
        return row.targetId == target && isPlayerSource(row.source);
    });
}

bool hasRowInto(const Genome& g, std::initializer_list<uint32_t> targets) {
    return std::any_of(g.routings.begin(), g.routings.end(), [targets](const ModRouting& row) {
        return std::find(targets.begin(), targets.end(), row.targetId) != targets.end();
    });
}

// A hard-edged shape moving a level or a pitch clicks; the parent's own shape is kept.
void guardLfoShapes(GuardContext& gc) {
    for (int k = 0; k < 2; ++k) {
        if (!feedsLevelOrPitch(gc.child, static_cast<uint8_t>(source::kLfo1 + k))) continue;
        const uint32_t shape = idOf(p::lfoParam(k, p::kLfoShape1));
        const double cap = std::max(gc.parent.get(shape, 0.0), 80.0);
        if (gc.child.get(shape, 0.0) <= cap + kGuardTolerance) continue;
        gc.report("G16 square LFO on level or pitch");
        gc.repair(shape, cap);
    }
}

// Eight fresh steps from the child's own seed, so the same child is refilled the same way.
void fillLane(GuardContext& gc) {
    Rng rng(mixSeed(gc.child.seed ^ kLaneSeedSalt));
    for (int step = 0; step < 8; ++step) {
        double value = 0.0;
        if (unitDraw(rng) >= 0.3) {
            const double magnitude = unitDraw(rng);
            const double sign = unitDraw(rng) < 0.5 ? 1.0 : -1.0;
            value = (20.0 + 80.0 * magnitude) * sign;
        }
        gc.repair(idOf(p::sqStep(step)), value);
    }
}

void guardSequencer(GuardContext& gc) {
    const Genome& child = gc.child;
    const bool steps = child.usesSource(source::kSeq);
    if (!steps && !child.usesSource(source::kSeqGate)) return;

    // A gate of 100 ties every step into the next: the rhythm vanishes.
    if (child.get(p::kSqGate, 0.0) >= 99.999999 && gc.parent.get(p::kSqGate, 0.0) < 99.999999) {
        gc.report("G17 seq gate at the tie cliff");
        gc.repair(idOf(p::kSqGate), 98.0);
    }
    if (feedsLevelOrPitch(child, source::kSeq) && child.get(p::kSqSlew, 0.0) < 1.999999 &&
        gc.parent.get(p::kSqSlew, 0.0) >= 1.999999) {
        gc.report("G17 seq slew under 2 ms on level or pitch");
        gc.repair(idOf(p::kSqSlew), 2.0);
    }
    if (steps) {
        int moving = 0;
        for (int step = 0; step < p::kStepCount; ++step)
            moving += std::fabs(child.get(idOf(p::sqStep(step)), 0.0)) > 1.0;
        if (moving < 2 && !gc.parent.usesSource(source::kSeq)) {
            gc.report("G17 flat sequencer lane");
            if (gc.repairEnabled) fillLane(gc);
        }
        if (child.get(p::kSqLevel, 0.0) < 20.0 && !playerDrives(child, idOf(p::kSqLevel)) &&
            gc.parent.get(p::kSqLevel, 0.0) >= 20.0) {
            gc.report("G17 seq level under floor");
            gc.repair(idOf(p::kSqLevel), 60.0);
        }
    }
    if (roundedValue(child, idOf(p::kSqLength)) < 2) {
        gc.report("G17 seq length 1");
        gc.repair(idOf(p::kSqLength), 8.0);
    }
}

void guardFunction(GuardContext& gc, int g) {
    const Genome& child = gc.child;
    if (!child.usesSource(static_cast<uint8_t>(source::kFunc1 + g)) &&
        !child.usesSource(static_cast<uint8_t>(source::kFunc1Eor + g)))
        return;
    const auto id = [g](p::ParamId first) { return idOf(p::functionParam(g, first)); };
    for (const uint32_t time : {id(p::kFnRise1), id(p::kFnFall1)}) {
        const double parentTime = gc.parent.get(time, 0.0);
        const double lower = std::min(parentTime, 2.0);
        const double upper = std::max(parentTime, 10000.0);
        const double v = child.get(time, 0.0);
        if (v >= lower - kGuardTolerance && v <= upper + kGuardTolerance) continue;
        gc.report("G18 func time outside 2 ms .. 10 s");
        gc.repair(time, std::clamp(v, lower, upper));
    }

    const uint32_t rise = id(p::kFnRise1);
    const uint32_t fall = id(p::kFnFall1);
    const uint32_t cycle = id(p::kFnCycle1);
    // A cycle faster than 40 ms is an audio-rate buzz, not a modulation.
    if (child.get(cycle, 0.0) >= 0.5 && child.get(rise, 0.0) + child.get(fall, 0.0) < 40.0 &&
        gc.parent.get(rise, 0.0) + gc.parent.get(fall, 0.0) >= 40.0) {
        gc.report("G18 cycling func under 40 ms period");
        gc.repair(fall, 40.0 - child.get(rise, 0.0));
    }

    // Free-running without cycling and with nothing to start it, it never moves.
    const uint32_t mode = id(p::kFnMode1);
    const auto dead = [&](const Genome& genome) {
        return roundedValue(genome, mode) == 1 && genome.get(cycle, 0.0) < 0.5;
    };
    const bool fed = hasRowInto(child, {id(p::kFnTrig1), cycle, id(p::kFnIn1)});
    if (dead(child) && !fed && !dead(gc.parent)) {
        gc.report("G18 dead func feeding a row");
        gc.repair(mode, 0.0);
    }
}

} // namespace

void guardModulators(GuardContext& gc) {
    guardLfoShapes(gc);
    guardSequencer(gc);
    guardFunction(gc, 0);
    guardFunction(gc, 1);
}

} // namespace zorvalinth::genetics::detail
