#include "genetics/Guards.h"

#include "genetics/Internal.h"
#include "genetics/RigQueries.h"
#include "genetics/Scales.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace zorvalinth::genetics::detail {

bool GuardContext::repair(uint32_t id, double value) {
    const double old = child.get(id, 0.0);
    const double target = clampFor(context.rig, id, value);
    if (std::fabs(old - target) < 1e-12) return false;
    if (!repairEnabled) return true;
    child.set(id, target);
    child.changes.push_back(Change{Change::Repair, id, 0, old, target, 0, {}});
    return true;
}

void GuardContext::report(const std::string& text) const {
    if (reasons) reasons->push_back(text);
}

void capAt(GuardContext& gc, param::ParamId id, double cap, const char* text) {
    if (gc.child.get(idOf(id), 0.0) <= cap + kGuardTolerance) return;
    gc.report(text);
    gc.repair(idOf(id), cap);
}

void capAtParentOr(GuardContext& gc, param::ParamId id, double fixedCap, const char* text) {
    capAt(gc, id, std::max(gc.parent.get(idOf(id), 0.0), fixedCap), text);
}

std::string fixedText(double x) {
    const int n = std::snprintf(nullptr, 0, "%f", x);
    std::string text(static_cast<size_t>(n > 0 ? n : 0), '\0');
    std::snprintf(text.data(), text.size() + 1, "%f", x);
    return text;
}

void runGuards(Genome& child, const Genome& parent, const Genome& root, const Context& context) {
    GuardContext gc{child, parent, root, context, scalesFor(child.generation)};
    guardFrozen(gc);
    guardPitchAnchor(gc);
    guardCarriers(gc);
    guardFanIn(gc);
    guardCaps(gc);
    guardFilter(gc);
    guardEnvelopes(gc);
    guardRows(gc);
    guardEffects(gc);
    guardModulators(gc);
    guardLoudness(gc);
    guardEffectGains(gc);
    guardLevel(gc);
    guardLoops(gc);
    // A loudness repair may have pulled every carrier under the audible level.
    guardCarriers(gc);
}

} // namespace zorvalinth::genetics::detail
