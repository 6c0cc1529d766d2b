#pragma once

#include "core/ParameterRig.h"

#include <string>

namespace zvbreed {

// The sentence a bred sound's notes end with when a sequencer or an envelope moves a carrier's
// pitch by more than a semitone as a note is held, or an LFO by more than a quarter tone either
// way (a vibrato), ("Its pitch steps with the sequencer."): a listener hears the note move, and
// its words say so. A modulator's pitch moves the colour, not the note. Empty when nothing moves
// it that far.
[[nodiscard]] std::string pitchMoverWords(const zorvalinth::ParameterRig& rig);

} // namespace zvbreed
