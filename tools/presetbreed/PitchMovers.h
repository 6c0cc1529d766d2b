#pragma once

#include "core/ParameterRig.h"

#include <string>

namespace zvbreed {

// The sentence a bred sound's notes end with when a sequencer, an LFO or an envelope moves a
// carrier's pitch by more than a semitone as a note is held ("Its pitch steps with the
// sequencer."): a listener hears the note move, and the preset check asks its words to say so.
// A modulator's pitch moves the colour, not the note. Empty when nothing moves it that far.
[[nodiscard]] std::string pitchMoverWords(const zorvalinth::ParameterRig& rig);

} // namespace zvbreed
