#pragma once

#include <atomic>
#include <cstdint>

namespace zorvalinth {

// MIDI input channel chosen in the settings: 0 = all channels, 1..16 = only that channel while
// MPE is off. Written by the main thread, read by the audio thread.
struct MidiFilter {
    std::atomic<int32_t> channel{0};
};

} // namespace zorvalinth
