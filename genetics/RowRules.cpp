// The guard rules on modulation rows: legality and duplicates, depth caps, crowding, and how far
// rows can pull a carrier's level or a low-pass cutoff down.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/RoutingRules.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr size_t kMaxRows = 40;
constexpr int kMaxCountPasses = 64;

bool holds(const Genome& parent, const ModRouting& row) {
    return parent.findRouting(row.source, row.targetId) != nullptr;
}

// Inputs that start, cycle or clock a modulator: a new row there changes what the sound does.
bool isForbiddenNewTarget(uint32_t t) {
    for (const p::ParamId id :
         {p::kFnCycle1, p::kFnCycle2, p::kFnIn1, p::kFnIn2, p::kSqClock, p::kSqReset})
        if (t == idOf(id)) return true;
    return false;
}

void dropIllegalRows(GuardContext& gc) {
    const ParameterRig* rig = gc.context.rig;
    std::vector<ModRouting> accepted;
    bool dropped = false;
    for (const ModRouting& row : gc.child.routings) {
        const bool duplicate =
            std::any_of(accepted.begin(), accepted.end(), [&](const ModRouting& a) {
                return a.source == row.source && a.targetId == row.targetId;
            });
        const bool routable = rig && rig->canRoute(row.source, row.targetId);
        const bool forbidden = isForbiddenNewTarget(row.targetId) && !holds(gc.parent, row);
        if (duplicate || !routable || forbidden) {
            gc.report("G12 illegal or duplicate row");
            dropped = true;
        } else {
            accepted.push_back(row);
        }
    }
    if (dropped && gc.repairEnabled) gc.child.routings = std::move(accepted);
}

void removeRowsWhere(Genome& g, bool (*condition)(const ModRouting&)) {
    g.routings.erase(std::remove_if(g.routings.begin(), g.routings.end(), condition),
                     g.routings.end());
}

void capDepths(GuardContext& gc, const Roles& roles) {
    for (ModRouting& row : gc.child.routings) {
        const double cap = maxRoutingDepth(gc.child, roles, row.source, row.targetId);
        const ModRouting* held = gc.parent.findRouting(row.source, row.targetId);
        const bool excused = held && std::fabs(held->depth) >= std::fabs(row.depth) - 1e-9;
        if (std::fabs(row.depth) <= cap + 1e-9 || excused) continue;
        gc.report("G11 row depth over its cap");
        if (gc.repairEnabled) row.depth = cap <= 0.0 ? 0.0 : std::clamp(row.depth, -cap, cap);
    }
    if (gc.repairEnabled)
        removeRowsWhere(gc.child, [](const ModRouting& r) { return r.depth == 0.0; });
}

bool tooManyRows(const Genome& child, const Genome& parent) {
    if (child.routings.size() > kMaxRows) return true;
    const uint32_t cutoff = idOf(p::kFilterFreq);
    for (const ModRouting& row : child.routings) {
        const int into = child.countTo(row.targetId);
        if (into > (row.targetId == cutoff ? 4 : 3) && into > parent.countTo(row.targetId))
            return true;
        const int from = child.countFrom(row.source);
        if (from > kMaxRowsFromSource && from > parent.countFrom(row.source)) return true;
    }
    return false;
}

// Removes the newest rows the parent does not hold while the child routes too much.
void thinRows(GuardContext& gc) {
    std::vector<ModRouting>& rows = gc.child.routings;
    for (int pass = 0; pass < kMaxCountPasses; ++pass) {
        if (!tooManyRows(gc.child, gc.parent)) return;
        gc.report("G12 too many rows");
        if (!gc.repairEnabled) return;
        auto newest = std::find_if(rows.rbegin(), rows.rend(),
                                   [&](const ModRouting& r) { return !holds(gc.parent, r); });
        if (newest == rows.rend()) return;
        rows.erase(std::next(newest).base());
    }
}

// Shortens a row's depth by `amount`, keeping its sign and not going past 0.
void shorten(ModRouting& row, double amount) {
    const double magnitude = std::max(std::fabs(row.depth) - amount, 0.0);
    row.depth = row.depth < 0.0 ? -magnitude : magnitude;
}

void keepCarriersAudible(GuardContext& gc) {
    const Roles r = analyseRoles(gc.child);
    for (size_t i = 0; i < kOperatorCount; ++i) {
        if (!r.carrier[i] || r.modulator[i]) continue;
        bool otherHeard = false;
        for (size_t j = 0; j < kOperatorCount; ++j)
            otherHeard = otherHeard || (j != i && r.carrier[j] && r.level[j] >= 0.25);
        if (otherHeard) continue;

        const int op = static_cast<int>(i);
        const uint32_t id = idOf(p::level(op));
        const double lowest = r.level[i] - downwardSwing(gc.child, id);
        const double floor =
            std::min(gc.parent.get(id, 0.0) / 100.0 - downwardSwing(gc.parent, id), 0.1);
        if (lowest >= floor - 1e-9) continue;
        gc.report("G13 " + operatorName(op) + " can swing to silence");
        if (!gc.repairEnabled) continue;
        if (ModRouting* row = lastNewRowInto(gc, id)) {
            shorten(*row, floor - lowest);
            if (r.level[i] - downwardSwing(gc.child, id) >= floor - 1e-9) continue;
        }
        gc.repair(id, 100.0 * std::clamp(downwardSwing(gc.child, id) + floor, 0.0, 1.0));
    }
}

} // namespace

double downwardSwing(const Genome& g, uint32_t target) {
    double swing = 0.0;
    for (const ModRouting& row : g.routings)
        if (row.targetId == target && (isBipolarSource(row.source) || row.depth < 0.0))
            swing += std::fabs(row.depth);
    return swing;
}

double upwardSwing(const Genome& g, uint32_t target) {
    double swing = 0.0;
    for (const ModRouting& row : g.routings)
        if (row.targetId == target && (isBipolarSource(row.source) || row.depth > 0.0))
            swing += std::fabs(row.depth);
    return swing;
}

ModRouting* lastNewRowInto(GuardContext& gc, uint32_t target) {
    for (auto row = gc.child.routings.rbegin(); row != gc.child.routings.rend(); ++row)
        if (row->targetId == target && !holds(gc.parent, *row)) return &*row;
    return nullptr;
}

void enforceSwingFloor(GuardContext& gc, uint32_t id, double pos, double parentPos, double cap,
                       const std::string& text) {
    const double floor = std::min(parentPos - downwardSwing(gc.parent, id), cap);
    const double lowest = pos - downwardSwing(gc.child, id);
    if (lowest >= floor - 1e-9) return;
    gc.report(text);
    if (!gc.repairEnabled) return;
    if (ModRouting* row = lastNewRowInto(gc, id)) {
        shorten(*row, floor - lowest);
        if (pos - downwardSwing(gc.child, id) >= floor - 1e-9) return;
    }
    gc.repair(
        id, valueAt(gc.context.rig, id, std::clamp(downwardSwing(gc.child, id) + floor, 0.0, 1.0)));
}

void guardRows(GuardContext& gc) {
    const Roles roles = analyseRoles(gc.child);
    dropIllegalRows(gc);
    capDepths(gc, roles);
    thinRows(gc);
    keepCarriersAudible(gc);
    if (isLowPassType(roundedValue(gc.child, idOf(p::kFilterType)))) {
        const uint32_t freq = idOf(p::kFilterFreq);
        const ParameterRig* rig = gc.context.rig;
        enforceSwingFloor(gc, freq, normalizedOf(rig, freq, gc.child.get(freq, 0.0)),
                          normalizedOf(rig, freq, gc.parent.get(freq, 0.0)), 0.2,
                          "G14 cutoff can swing shut");
    }
    if (gc.repairEnabled)
        removeRowsWhere(gc.child, [](const ModRouting& r) { return std::fabs(r.depth) < 1e-9; });
}

} // namespace zorvalinth::genetics::detail
