#pragma once

#include <cstdint>

namespace zorvalinth::dsp {

// Modulation source numbers as stored in routings, presets and the state chunk. 0 and anything
// above 29 are invalid; the underlying byte may hold any value read from a file.
enum class ModSource : std::uint8_t {
    Env1 = 1,
    Env2 = 2,
    Lfo1 = 3,
    Lfo2 = 4,
    Velocity = 5,
    Note = 6,
    Wheel = 7,
    Macro1 = 8,
    Macro2 = 9,
    Macro3 = 10,
    Macro4 = 11,
    Macro5 = 12,
    Macro6 = 13,
    Macro7 = 14,
    Macro8 = 15,
    Pressure = 16,
    Bend = 17,
    Cc1 = 18,
    Cc2 = 19,
    Cc3 = 20,
    Cc4 = 21,
    Cc5 = 22,
    Function1 = 23,
    Function2 = 24,
    Function1Eor = 25,
    Function2Eor = 26,
    Seq = 27,
    SeqGate = 28,
    Slide = 29,
};

// Number of sources whose value can differ between voices (the voice's source slots).
inline constexpr int kVoiceSourceSlots = 19;

// Per-voice slot of a source: the index into a voice's source values and the bit of a route
// mask; -1 for sources that are the same for every voice (macros), constant per note (velocity,
// note) or invalid.
[[nodiscard]] constexpr int modSourceIndex(ModSource source) noexcept {
    const int n = static_cast<int>(source);
    if (n >= 1 && n <= 4) return n - 1;
    if (n >= 23 && n <= 28) return n - 19;
    if (n >= 18 && n <= 22) return n - 4;
    switch (source) {
    case ModSource::Bend:
        return 10;
    case ModSource::Pressure:
        return 11;
    case ModSource::Slide:
        return 12;
    case ModSource::Wheel:
        return 13;
    default:
        return -1;
    }
}

[[nodiscard]] constexpr bool isMacroSource(int source) noexcept {
    return source >= static_cast<int>(ModSource::Macro1) &&
           source <= static_cast<int>(ModSource::Macro8);
}

} // namespace zorvalinth::dsp
