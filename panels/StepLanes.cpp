/*
 * Reads and writes the sequencer's per-step value and gate parameters through the rig. A press
 * picks the kind of drag, and each later step the pointer crosses is written the same way. The
 * first write to a parameter during a drag opens its gesture and records its id in open_, so
 * endDrag can close every one at once. Values map a height f in -1..1 onto the parameter's range;
 * gates are all set to the one state chosen at the press.
 */
#include "panels/StepLanes.h"

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "panels/ParameterEdits.h"

#include <algorithm>

namespace zorvalinth {

namespace {
bool isStep(int step) {
    return step >= 0 && step < StepLanes::kSteps;
}
} // namespace

double StepLanes::value(int step) const {
    // An out-of-range step or a parameter the rig does not find reads as 0.
    const ParameterState* s = isStep(step) ? rig_.find(param::sqStep(step)) : nullptr;
    return s ? s->plain() : 0.0;
}

bool StepLanes::gate(int step) const {
    const ParameterState* s = isStep(step) ? rig_.find(param::sqGate(step)) : nullptr;
    // A gate counts as on from a plain value of 0.5 upwards.
    return s && s->plain() >= 0.5;
}

void StepLanes::startValues(int step, double f) {
    drag_ = Drag::Values;
    setValue(step, f);
}

void StepLanes::startGates(int step) {
    drag_ = Drag::Gates;
    // The paint state is taken from the pressed gate before it is written, so that gate always
    // flips and every step crossed later is set to the same state.
    gatePaint_ = !gate(step);
    setGate(step);
}

void StepLanes::dragOver(int step, double f) {
    if (drag_ == Drag::Values) setValue(step, f);
    if (drag_ == Drag::Gates) setGate(step);
}

void StepLanes::endDrag() {
    drag_ = Drag::None;
    for (uint32_t id : open_)
        rig_.endGesture(id);
    open_.clear();
}

void StepLanes::resetValue(int step) {
    if (isStep(step)) setInOneGesture(rig_, param::sqStep(step), 0.0);
}

// The linear search skips ids already open, so each parameter gets one begin and one end per drag
// however often it is crossed.
void StepLanes::beginOnce(uint32_t id) {
    if (std::find(open_.begin(), open_.end(), id) != open_.end()) return;
    open_.push_back(id);
    rig_.beginGesture(id);
}

void StepLanes::setValue(int step, double f) {
    ParameterState* s = isStep(step) ? rig_.find(param::sqStep(step)) : nullptr;
    if (!s) return;
    const ParameterDescriptor& d = *s->descriptor;
    // The height is clamped to -1..1 and scaled by the maximum, then kept in range by the
    // descriptor; with maxValue 12, f = 0.5 gives 6 and f = 1.5 gives 12.
    const double value = d.clamp(std::clamp(f, -1.0, 1.0) * d.maxValue);
    beginOnce(param::sqStep(step));
    rig_.setValue(param::sqStep(step), value);
    s->bumpChangeCount();
}

// Gates already in the painted state are not written and open no gesture.
void StepLanes::setGate(int step) {
    ParameterState* s = isStep(step) ? rig_.find(param::sqGate(step)) : nullptr;
    const double target = gatePaint_ ? 1.0 : 0.0;
    // A missing parameter, or a gate already at the target, returns before any gesture is opened.
    if (!s || s->plain() == target) return;
    beginOnce(param::sqGate(step));
    rig_.setValue(param::sqGate(step), target);
    s->bumpChangeCount();
}

} // namespace zorvalinth
