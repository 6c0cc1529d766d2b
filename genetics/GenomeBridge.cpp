#include "genetics/GenomeBridge.h"

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/WholeNumbers.h"

#include <cmath>

namespace zorvalinth::genetics {
namespace {

constexpr uint32_t kAlgorithm = param::kAlgorithm;

bool sameRows(const std::vector<ModRouting>& a, const std::vector<ModRouting>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].source != b[i].source || a[i].targetId != b[i].targetId) return false;
    return true;
}

const ModRouting* lastMatch(const std::vector<ModRouting>& rows, const ModRouting& r) {
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        if (it->source == r.source && it->targetId == r.targetId) return &*it;
    return nullptr;
}

void writeCustomGraph(ParameterRig& rig, const Genome& genome) {
    const double algorithm = genome.get(kAlgorithm, 0.0);
    if (detail::nearestInRange(algorithm, 0, detail::kCustomAlgorithm) != detail::kCustomAlgorithm)
        return;
    if (rig.customEdges.load(std::memory_order_relaxed) == genome.graphEdges &&
        rig.customAudible.load(std::memory_order_relaxed) == genome.graphAudible)
        return;
    rig.customEdges.store(genome.graphEdges, std::memory_order_relaxed);
    rig.customAudible.store(genome.graphAudible, std::memory_order_relaxed);
}

void addRow(ParameterRig& rig, const ModRouting& r) {
    if (rig.addRouting(r.source, r.targetId)) rig.setRoutingDepth(r.source, r.targetId, r.depth);
}

void applyRoutings(ParameterRig& rig, const Genome& genome) {
    const std::vector<ModRouting> snapshot = rig.routings();
    for (const ModRouting& r : snapshot)
        if (!genome.hasRouting(r.source, r.targetId)) rig.removeRouting(r.source, r.targetId);

    for (const ModRouting& r : genome.routings) {
        if (const ModRouting* old = lastMatch(snapshot, r)) {
            if (old->depth != r.depth) rig.setRoutingDepth(r.source, r.targetId, r.depth);
        } else if (rig.canRoute(r.source, r.targetId)) {
            addRow(rig, r);
        }
    }

    if (sameRows(rig.routings(), genome.routings)) return;
    // Same rows in another order, or rows the rig refused: rebuild in the Genome's order. The
    // removal is bounded by the rows present now, so nothing added below is visited.
    for (size_t n = rig.routings().size(); n > 0; --n) {
        const ModRouting first = rig.routings().front();
        rig.removeRouting(first.source, first.targetId);
    }
    for (const ModRouting& r : genome.routings)
        addRow(rig, r);
}

} // namespace

Genome captureGenome(const ParameterRig& rig) {
    Genome g;
    for (size_t i = 0; i < rig.size(); ++i) {
        const ParameterState* s = rig.at(i);
        if (!s) continue;
        const ParameterDescriptor& d = *s->descriptor;
        const auto id = static_cast<uint32_t>(d.id);
        if (d.hidden || d.isGlobal || categoryOf(id) < 0) continue;
        g.values[id] = s->plain();
    }
    g.routings = rig.routings();
    const std::array<uint8_t, 2> graph = rig.algorithmGraph();
    g.graphEdges = graph[0];
    g.graphAudible = graph[1];
    const std::array<int, 6> order = rig.effectOrderArray();
    for (size_t p = 0; p < order.size(); ++p)
        g.effectOrder[p] = order[p];
    return g;
}

void applyValue(ParameterRig& rig, uint32_t id, double value) {
    ParameterState* s = rig.find(id);
    if (!s) return;
    const double clamped = s->descriptor->clamp(value);
    // The rig stores no non-finite value, so such a value could only produce empty gestures.
    if (!std::isfinite(clamped) || clamped == s->plain()) return;
    rig.beginGesture(id);
    rig.setValue(id, clamped);
    rig.endGesture(id);
    s->bumpChangeCount();
}

void applyGenome(ParameterRig& rig, const Genome& genome) {
    writeCustomGraph(rig, genome);
    if (const auto it = genome.values.find(kAlgorithm); it != genome.values.end())
        applyValue(rig, kAlgorithm, it->second);
    for (const auto& [id, value] : genome.values)
        if (id != kAlgorithm) applyValue(rig, id, value);
    applyRoutings(rig, genome);
}

} // namespace zorvalinth::genetics
