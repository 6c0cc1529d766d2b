// Parameter edits and readings the modulator modules share. Main thread only.
#pragma once

#include <cstdint>

namespace zorvalinth {

class ParameterRig;
struct ParameterState;

// Writes `value` (clamped to the range) as one complete host gesture and raises the change
// counter, so that every other view of the parameter repaints on the next tick. Nothing for an
// unknown id.
void setInOneGesture(ParameterRig& rig, uint32_t id, double value);

// Sets a stepped parameter to its minimum + `index` in one complete gesture.
void setChoiceInOneGesture(ParameterRig& rig, uint32_t id, int index);

// Flips an on/off parameter (on at 0.5 and above) to its minimum or its minimum + 1 in one
// complete gesture.
void toggleInOneGesture(ParameterRig& rig, uint32_t id);

// The value the engine plays: stored value plus host modulation, gesture override and routed
// modulation, clamped to the range. 0 for a null state.
[[nodiscard]] double modulatedValue(const ParameterState* state) noexcept;

// The modulated value as a 0..1 position along the parameter's taper; 0 for a null state.
[[nodiscard]] double modulatedPosition(const ParameterState* state) noexcept;

// Writes, inside a gesture the caller holds open, the value whose modulated position is
// `position`: the current modulation offset stays, so a dragged handle lands under the pointer.
// Raises the change counter.
void setModulatedPosition(ParameterRig& rig, ParameterState& state, double position);

} // namespace zorvalinth
