#pragma once

#include <string>
#include <vector>

namespace zvcheck {

// A figure a preset's note states about how the sound behaves while held: "swells in over
// 2.6 s", "falls 20 dB in 1.2 s" (or "within"), "pulses about 7 times a second".
struct NoteClaim {
    enum Kind { Swell, Fall, Pulse };
    Kind kind = Swell;
    double value = 0.0; // seconds; times a second for a pulse
    double fallDb = 0.0;
    std::string text; // the words that state it
};

// Every figure the note states, in the order it states them.
[[nodiscard]] std::vector<NoteClaim> noteClaims(const std::string& notes);

} // namespace zvcheck
