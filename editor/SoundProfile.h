// A rough description of the current sound, from which the browser suggests preset names.
#pragma once

#include "presets/PresetNameGenerator.h"

namespace zorvalinth {

class ParameterRig;

// Reads brightness, drive, envelope length, register, space, motion, noise and voice mode from
// the parameters; a missing parameter counts with its usual default. Main thread.
[[nodiscard]] SoundProfile soundProfile(const ParameterRig& rig);

} // namespace zorvalinth
