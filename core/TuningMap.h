#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace zorvalinth {

// Pitch of every MIDI key in semitones relative to A4 (key 69), and whether the key is mapped.
// Default-constructed it is twelve-tone equal temperament with every key playable.
struct TuningMap {
    TuningMap() noexcept {
        for (int k = 0; k < 128; ++k) {
            semitones[k] = k - 69;
            valid[k] = 1;
        }
    }
    std::array<double, 128> semitones;
    std::array<uint8_t, 128> valid;
};

// An external tuning as loaded from a tuning file: its shown name, its file and its map.
struct TuningFile {
    std::string name;
    std::string path;
    TuningMap map;
};

// The longest tuning name and path kept, in bytes.
inline constexpr size_t kMaxTuningNameBytes = 256;
inline constexpr size_t kMaxTuningPathBytes = 4096;

// Makes a tuning safe to hand to the engine: a key without a finite pitch becomes its equal-
// tempered pitch and unplayable, pitches are limited to -128..128 semitones, valid flags become
// 0 or 1; a name is cut to 256 bytes on a UTF-8 boundary and an over-long path is dropped.
void normalizeTuning(TuningFile& tuning) noexcept;

} // namespace zorvalinth
