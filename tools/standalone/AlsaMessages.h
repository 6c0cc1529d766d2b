#pragma once

#include <string>

namespace zvstandalone {

// The ALSA library prints every step of a failure on stderr ("ALSA lib ..."), a dozen lines where
// no sound card is. From routeAlsaMessages() on they are kept instead, the last one per thread,
// and our own messages say each failure once, in a line of their own that may quote it.
void routeAlsaMessages();
// The last message ALSA gave on this thread; empty when none.
[[nodiscard]] std::string lastAlsaMessage();

// Whether ALSA's sequencer (RtMidi's way to MIDI) can be opened; false with `why` saying why.
// RtMidi would print its own failure on stderr before it throws.
[[nodiscard]] bool alsaSequencerOpens(std::string& why);

} // namespace zvstandalone
