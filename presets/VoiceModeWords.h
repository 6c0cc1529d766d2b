#pragma once

#include <string_view>

namespace zorvalinth {

// The words a sound's name or notes may use for how it plays its notes, each true of some of the
// "Voice Mode" choices (0 Poly, 1 Mono, 2 Retrig): "Mono" and "Monophonic" of Mono and Retrig,
// which play one note at a time; "Legato" of Mono, which does not restart the envelopes; "Retrig"
// of Retrig; "Poly" and "Polyphonic" of Poly. Letter case does not matter. ("Retrigger" is left
// to the LFOs, whose notes use it.)

// Whether every word of `text` (its runs of ASCII letters) is true of `voiceMode`: false only
// where one names a voice mode it does not play.
[[nodiscard]] bool wordsTrueOfVoiceMode(std::string_view text, int voiceMode);

} // namespace zorvalinth
