// ParameterRig: the routing list, its compilation and hand-over to the audio thread, and the
// FM operator graph.

#include "core/AlgorithmTable.h"
#include "core/ModSource.h"
#include "core/ModTargets.h"
#include "core/ParameterRig.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

bool isModSource(uint8_t source) {
    return source >= kFirstModSource && source <= kLastModSource;
}

// Macro slots 8..15 are the same for every voice; every other source is not.
bool isNonMacroSource(uint8_t source) {
    return source <= 7 || source >= 16;
}

auto findRouting(std::vector<ModRouting>& list, uint8_t source, uint32_t targetId) {
    return std::find_if(list.begin(), list.end(), [&](const ModRouting& r) {
        return r.source == source && r.targetId == targetId;
    });
}

} // namespace

bool ParameterRig::canRoute(uint8_t source, uint32_t targetId) const noexcept {
    const ParameterState* target = find(targetId);
    return target && target->descriptor->modulatable && isModSource(source) &&
           sourceMayTarget(source, targetId);
}

bool ParameterRig::addRouting(uint8_t source, uint32_t targetId) {
    if (!canRoute(source, targetId) || routings_.size() >= kMaxRoutings ||
        findRouting(routings_, source, targetId) != routings_.end())
        return false;
    routings_.push_back({source, targetId, 1.0});
    publishRoutings();
    return true;
}

void ParameterRig::removeRouting(uint8_t source, uint32_t targetId) noexcept {
    const auto it = findRouting(routings_, source, targetId);
    if (it == routings_.end()) return;
    routings_.erase(it);
    publishRoutings();
}

void ParameterRig::setRoutingDepth(uint8_t source, uint32_t targetId, double depth) noexcept {
    const auto it = findRouting(routings_, source, targetId);
    if (it == routings_.end()) return;
    it->depth = std::isnan(depth) ? 0.0 : std::clamp(depth, -1.0, 1.0);
    publishRoutings();
}

void ParameterRig::publishRoutings() noexcept {
    RoutingSnapshot& s = snapshots_.back();
    dsp::EngineRoutes& engine = s.engine;
    engine.count = 0;
    engine.hasNonMacroSource = 0;
    engine.fnInputRouted = 0;
    engine.sqClockRouted = 0;
    engine.sourceMask = 0;
    engine.sequence = ++routingSequence_;
    s.generic.count = 0;

    for (const ModRouting& r : routings_) {
        const uint8_t t = modTargetIndex(static_cast<int32_t>(r.targetId));
        if (t < kModTargetCount) {
            if (engine.count >= dsp::EngineRoutes::kMaxRows || !isModSource(r.source)) continue;
            engine.rows[engine.count++] = {r.source, t, modTargetRange(t, r.depth), 0.0f};
            if (isNonMacroSource(r.source)) engine.hasNonMacroSource = 1;
            if (t == 23) engine.fnInputRouted |= 1;
            if (t == 29) engine.fnInputRouted |= 2;
            if (t == 35) engine.sqClockRouted = 1;
            continue;
        }
        ParameterState* target = find(r.targetId);
        if (!target || s.generic.count >= GenericRoutes::kMaxRows) continue;
        s.generic.rows[s.generic.count++] = {r.source, target, static_cast<float>(r.depth), 0.0f};
        const int slot = dsp::modSourceIndex(static_cast<dsp::ModSource>(r.source));
        if (slot >= 0) engine.sourceMask |= 1u << slot;
    }

    snapshots_.publish();
}

const RoutingSnapshot& ParameterRig::acquireRoutings() noexcept {
    snapshots_.take();
    return snapshots_.front();
}

std::array<uint8_t, 2> ParameterRig::algorithmGraph() const noexcept {
    const double choice = algorithm_ ? std::round(algorithm_->plain()) : -1.0;
    if (choice >= 0.0 && choice < dsp::kAlgorithmCount) {
        const uint16_t word = dsp::algorithmRouting(static_cast<int>(choice));
        return {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8)};
    }
    return {customEdges.load(std::memory_order_relaxed),
            customAudible.load(std::memory_order_relaxed)};
}

} // namespace zorvalinth
