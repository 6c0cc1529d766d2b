#pragma once

#include <atomic>
#include <cstdint>

namespace zorvalinth {

// MIDI activity for the editor's displays: counters that only grow (readers take differences
// between two polls) and the keys held per MIDI channel. Written by the audio thread.
struct MidiActivity {
    std::atomic<int32_t> noteOnCount{0};
    std::atomic<int32_t> wheelCount{0};
    std::atomic<int32_t> pressureCount{0};
    std::atomic<int32_t> bendCount{0};
    std::atomic<int32_t> ccCounts[128]{};
    // Per key, bit c set while a note on MIDI channel c is held (bit 0 for other channels).
    std::atomic<uint16_t> heldKeyChannels[128]{};

    static void count(std::atomic<int32_t>& counter) noexcept {
        counter.fetch_add(1, std::memory_order_relaxed);
    }
    // Marks a key held on a channel; keys outside 0..127 are not tracked.
    void holdKey(int key, int channel) noexcept;
    // A key above 127 changes nothing, a key below 0 means every key; a channel below 0 clears
    // every channel of the selected keys.
    void releaseHeldKey(int key, int channel) noexcept;
    void clearHeldKeys() noexcept { releaseHeldKey(-1, -1); }
};

} // namespace zorvalinth
