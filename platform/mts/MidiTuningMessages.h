#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace mts {

// Retuning of every key on every MIDI channel, in semitones relative to equal temperament,
// kept up to date from MIDI Tuning Standard system-exclusive messages. Fixed-size and
// allocation-free: it is fed and read on the audio thread.
class MidiTuningMessages {
public:
    static constexpr int kChannelCount = 16;
    static constexpr int kKeyCount = 128;

    // Applies one message (with or without its leading 0xF0). Understood: bulk tuning dumps
    // (plain and with bank), single-note tuning changes (plain and with bank), and scale/octave
    // tuning in the one- and two-byte forms. Returns whether it was one of them and well formed;
    // anything else, truncated data included, changes nothing.
    bool apply(const std::uint8_t* data, std::size_t size) noexcept;

    [[nodiscard]] double retuning(int key, int channel) const noexcept;

private:
    bool applyKeyData(const std::uint8_t* keyData, int keyCount, bool withKeyNumbers) noexcept;
    bool applyOctave(const std::uint8_t* data, std::size_t size, bool twoBytes) noexcept;
    void setKey(int key, double semitones) noexcept;

    std::array<std::array<double, kKeyCount>, kChannelCount> semitones_{};
};

} // namespace mts
