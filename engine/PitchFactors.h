#pragma once

#include "core/Operators.h"
#include "engine/Memo.h"

#include <array>

namespace zorvalinth::dsp {

// The exponentials of the voices' pitch modulation, kept across operators and voices: a route
// onto every operator's pitch gives each the same amount, and a global modulator every voice.
// Each factor is a function of its inputs alone, so whoever asks first, the bits are the same.
class PitchFactors {
public:
    struct DetuneInputs {
        double amount; // the modulation, a float: exact in a double, and no padding to compare
        double detune;
    };

    // 2^(semitones / 12).
    [[nodiscard]] double ofSemitones(float semitones) noexcept;
    // Each operator's factor under a modulated detune, against the unmodulated detune's
    // (operator 1's is 1).
    [[nodiscard]] const std::array<double, kOperatorCount>&
    ofDetune(const DetuneInputs& in) noexcept;

private:
    // Each operator's pitch factor from a detune (operator 1's is 1).
    [[nodiscard]] static std::array<double, kOperatorCount> detuneShares(double detune) noexcept;

    Memo<float, double> semitoneMemo_;
    Memo<DetuneInputs, std::array<double, kOperatorCount>> detuneMemo_;
    Memo<double, std::array<double, kOperatorCount>>
        detuneBaseMemo_; // the detune's shares without modulation
};

} // namespace zorvalinth::dsp
