/*
 * Wraps single ParameterRig writes in a begin/end gesture pair and raises the change counter. It
 * also works out the value and normalized position the engine plays from the stored value and its
 * offsets. setModulatedPosition is the drag path: it keeps the current modulation offset so the
 * written value lands where the pointer is.
 */
#include "panels/ParameterEdits.h"

#include "core/ParameterRig.h"
#include "core/ParameterState.h"

namespace zorvalinth {

void setInOneGesture(ParameterRig& rig, uint32_t id, double value) {
    ParameterState* state = rig.find(id);
    if (!state) return;
    rig.beginGesture(id);
    // The value is clamped before the write. The change count is raised only after the gesture has
    // ended.
    rig.setValue(id, state->descriptor->clamp(value));
    rig.endGesture(id);
    state->bumpChangeCount();
}

void setChoiceInOneGesture(ParameterRig& rig, uint32_t id, int index) {
    if (const ParameterState* state = rig.find(id))
        setInOneGesture(rig, id, state->descriptor->minValue + index);
}

void toggleInOneGesture(ParameterRig& rig, uint32_t id) {
    if (const ParameterState* state = rig.find(id))
        setChoiceInOneGesture(rig, id, state->plain() >= 0.5 ? 0 : 1);
}

double modulatedValue(const ParameterState* state) noexcept {
    if (!state) return 0.0;
    const double routed = state->routedOffset.load(std::memory_order_relaxed);
    return state->descriptor->clamp(state->plain() + state->modulationOffset() + routed);
}

double modulatedPosition(const ParameterState* state) noexcept {
    return state ? state->descriptor->toNormalized(modulatedValue(state)) : 0.0;
}

void setModulatedPosition(ParameterRig& rig, ParameterState& state, double position) {
    const ParameterDescriptor& d = *state.descriptor;
    // The offset is measured in normalized space. For example, plain at 0.4 and modulated at 0.55
    // give an offset of 0.15, so position 0.7 writes fromNormalized(0.55). No gesture is opened
    // here.
    const double offset = d.toNormalized(modulatedValue(&state)) - d.toNormalized(state.plain());
    rig.setValue(static_cast<uint32_t>(d.id), d.fromNormalized(position - offset));
    state.bumpChangeCount();
}

} // namespace zorvalinth
