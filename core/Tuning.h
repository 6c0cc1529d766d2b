#pragma once

namespace zorvalinth::dsp {

// A microtuning as the voices see it. Called on the audio thread for every note start and,
// with continuous retuning, once per sub-block for every sounding voice.
class Tuning {
public:
    virtual ~Tuning() = default;
    // Pitch of a MIDI key in semitones relative to A4 (key 69); channel -1 means any channel.
    [[nodiscard]] virtual double semitones(int key, int channel) const noexcept = 0;
    // False for keys the tuning maps to nothing.
    [[nodiscard]] virtual bool isPlayable(int key, int channel) const noexcept = 0;
};

// A tuning supplied from outside the patch (a tuning master), which may come and go.
class ExternalTuning : public Tuning {
public:
    [[nodiscard]] virtual bool isActive() const noexcept = 0;
};

} // namespace zorvalinth::dsp
