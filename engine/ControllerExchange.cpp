/*
 * Brings the rig's routing, custom-routing and tuning exchanges into the engine controller.
 * copyRoutes takes the front routing snapshot, and only when it is a new one does it copy the
 * engine rows and derive the routed groups and the LFOs read. updateGenericTargets then sums the
 * generic rows for each target parameter and writes each offset. It keeps the list of targets it
 * wrote, so its next call can reset those that lost their rows; it reads snapshot_, so copyRoutes
 * must run first.
 */
#include "engine/EngineController.h"

#include "core/ParameterRig.h"
#include "engine/VoiceEngine.h"

#include <algorithm>
#include <functional>
#include <span>

namespace zorvalinth::dsp {

void EngineController::copyRoutes() noexcept {
    // A newer snapshot always arrives in another slot, and the front slot never changes while
    // it is taken: the same address means the same rows, already copied.
    const RoutingSnapshot* taken = &rig_.acquireRoutings();
    if (taken != snapshot_) {
        params_.routes = taken->engine;
        routedGroups_ = groupsMovedBy(taken->generic);
        lfosRead_ = lfosReadBy(params_.routes);
    }
    snapshot_ = taken;
}

unsigned EngineController::groupsMovedBy(const GenericRoutes& routes) const noexcept {
    // readStates_ must be sorted by state pointer for lower_bound; a target not in it adds no
    // groups, and the row count is clamped to 0 through kMaxRows.
    const int count = std::clamp(routes.count, 0, GenericRoutes::kMaxRows);
    unsigned groups = 0;
    for (const GenericRouteRow& row : std::span(routes.rows, static_cast<std::size_t>(count))) {
        const auto at =
            std::lower_bound(readStates_.begin(), readStates_.end(), row.target,
                             [](const ReadState& r, State s) { return std::less<>()(r.state, s); });
        if (at != readStates_.end() && at->state == row.target) groups |= at->groups;
    }
    return groups;
}

unsigned EngineController::lfosReadBy(const EngineRoutes& routes) noexcept {
    unsigned read = 0;
    for (int k = 0; k < 2; ++k) {
        const auto source = static_cast<std::uint8_t>(static_cast<int>(ModSource::Lfo1) + k);
        const bool engineRow =
            std::any_of(routes.used().begin(), routes.used().end(),
                        [source](const EngineRouteRow& row) { return row.source == source; });
        const int slotIndex = modSourceIndex(static_cast<ModSource>(source));
        // Bit k is set for Lfo1 + k when an engine row reads that LFO or its bit is set in
        // sourceMask: only Lfo2 in the mask gives 0b10.
        if (engineRow || (routes.sourceMask >> slotIndex & 1u)) read |= 1u << k;
    }
    return read;
}

int EngineController::genericRouteCount() const noexcept {
    return snapshot_ != nullptr ? std::clamp(snapshot_->generic.count, 0, GenericRoutes::kMaxRows)
                                : 0;
}

std::uint16_t EngineController::customRoutingWord() const noexcept {
    const std::uint8_t edges = rig_.customEdges.load(std::memory_order_relaxed);
    const std::uint8_t audible = rig_.customAudible.load(std::memory_order_relaxed);
    // Edges go in bits 0 to 5 and audible carriers in bits 8 to 11: edges 0x25 with audible 0x3
    // give 0x0325.
    return static_cast<std::uint16_t>((edges & 0x3F) | (audible & 0x0F) << 8);
}

void EngineController::updateGenericTargets() noexcept {
    const int count = genericRouteCount();
    if (count == 0 && modulatedCount_ == 0) return; // nothing routed, nothing left to clear
    // Each offset is written once, with its final value: one that stands raises no write, so the
    // effects need not look at their parameters again.
    ParameterState* targets[kMaxModulated];
    int targetCount = 0;
    double sums[kMaxModulated] = {};
    for (int r = 0; r < count; ++r) {
        const GenericRouteRow& row = snapshot_->generic.rows[r];
        if (row.target == nullptr) continue;
        ParameterState** const end = targets + targetCount;
        // Rows to the same target add up: source values 1.0 and 0.5 at depths 0.25 and -0.1 give
        // 0.2. Null targets are skipped, and so are new targets once kMaxModulated is reached.
        const auto index = std::find(targets, end, row.target) - targets;
        if (index == targetCount) {
            if (targetCount == kMaxModulated) continue;
            targets[targetCount++] = row.target;
        }
        sums[index] += static_cast<double>(rowValue(row.source)) * row.depth;
    }
    // A target written last time that has no rows now is reset to 0, once.
    for (ParameterState* s : std::span(modulated_, static_cast<std::size_t>(modulatedCount_)))
        if (std::find(targets, targets + targetCount, s) == targets + targetCount)
            ownWrites_ += s->setRoutedOffset(0.0);
    for (int i = 0; i < targetCount; ++i) {
        ParameterState& s = *targets[i];
        const ParameterDescriptor& d = *s.descriptor; // the state's own, fixed
        const double v = s.plain();
        double offset;
        // With Linear taper, the sum scales the range, so 0 to 200 with 0.2 gives 40. Otherwise
        // the sum moves the normalized position, memoised per slot for the same state and value,
        // and the offset is the plain distance from the current value.
        if (d.taper == Linear) {
            offset = (d.maxValue - d.minValue) * sums[i];
        } else {
            const double position =
                positionMemo_[i].get({&s, v}, [&d, v] { return d.toNormalized(v); });
            offset = d.fromNormalized(position + sums[i]) - v;
        }
        ownWrites_ += s.setRoutedOffset(offset);
    }
    std::copy_n(targets, targetCount, modulated_);
    modulatedCount_ = targetCount;
}

void EngineController::readTuningExchange() noexcept {
    // A null slot means nothing new has arrived, and the current tuning stays.
    if (const ParameterRig::TuningSlot* slot = rig_.takeTuning()) {
        tableTuning_.active = slot->active;
        tableTuning_.map = slot->map;
    }
}

} // namespace zorvalinth::dsp
