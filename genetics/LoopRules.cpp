// The loop rule: no feedback loop a bred child runs reaches unity, where what it feeds back would
// hold for ever. Each capped setting is held where its loop, with every row at its peak, stays
// under what the child may reach (EffectLoops.h).

#include "genetics/EffectLoops.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/RigQueries.h"
#include "genetics/RoutingRules.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

bool lifts(const ModRouting& row) {
    return isBipolarSource(row.source) || row.depth > 0.0;
}

// Cuts the child's rows into `id` that lift it and that the parent holds or not (`held`), the
// newest first, until their upward swing is `excess` (positions) less; what is left to cut.
double cutLiftingRows(GuardContext& gc, uint32_t id, double excess, bool held) {
    for (auto row = gc.child.routings.rbegin();
         row != gc.child.routings.rend() && excess > kGuardTolerance; ++row) {
        if (row->targetId != id || !lifts(*row)) continue;
        if ((gc.parent.findRouting(row->source, row->targetId) != nullptr) != held) continue;
        const double cut = std::min(excess, std::fabs(row->depth));
        row->depth = std::copysign(std::fabs(row->depth) - cut, row->depth);
        excess -= cut;
    }
    return excess;
}

} // namespace

void guardLoop(GuardContext& gc, const EffectLoop& loop) {
    if (loop.capped == 0 || !loopRuns(loop, gc.child)) return;
    const ParameterRig* rig = gc.context.rig;
    const uint32_t id = idOf(loop.capped);
    const double limit = loopReachCap(loop, gc.child, gc.parent, rig);
    const double at = normalizedOf(rig, id, gc.child.get(id, 0.0));
    double excess = at + upwardSwing(gc.child, id) - limit;
    if (limit >= 1.0 || excess <= kGuardTolerance) return;
    gc.report(loop.capText);
    if (!gc.repairEnabled) return;
    // As the swing rules do: the rows breeding added go first, then the setting comes down, and
    // only then the rows the parent had.
    excess = cutLiftingRows(gc, id, excess, false);
    if (excess > kGuardTolerance) {
        const double lowered = std::max(at - excess, 0.0);
        gc.repair(id, valueAt(rig, id, lowered));
        cutLiftingRows(gc, id, excess - (at - lowered), true);
    }
    std::erase_if(gc.child.routings, [id](const ModRouting& row) {
        return row.targetId == id && std::fabs(row.depth) < 1e-9;
    });
}

void guardLoops(GuardContext& gc) {
    for (const EffectLoop& loop : effectLoops())
        guardLoop(gc, loop);
}

} // namespace zorvalinth::genetics::detail
