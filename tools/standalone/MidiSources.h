#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zvstandalone {

// Which MIDI sources the standalone listens to while sources come and go: every one, or the one
// chosen. JACK's connections and RtMidi's ports both follow this plan.

// Whether `source` is the input `chosen` names: the same name, or the same but for ALSA's
// trailing client and port numbers ("Keys:Keys MIDI 1 24:0"), which change when a device is
// plugged in again or a program started again.
[[nodiscard]] bool sameMidiSource(std::string_view source, std::string_view chosen);

// The sources of `present` to listen to: all of them when `chosen` is empty; else the one of that
// exact name or, failing that, the first that is the same but for its numbers.
[[nodiscard]] std::vector<std::string> chosenMidiSources(const std::vector<std::string>& present,
                                                         const std::string& chosen);

struct MidiPlan {
    std::vector<std::string> open;  // to listen to from now on
    std::vector<std::string> close; // listened to, but gone or no longer chosen
    bool chosenMissing = false;     // an input is chosen and none present is it
};
// What to change to go from `listening` to what `present` and `chosen` ask for.
[[nodiscard]] MidiPlan planMidiSources(const std::vector<std::string>& present,
                                       const std::vector<std::string>& listening,
                                       const std::string& chosen);

} // namespace zvstandalone
