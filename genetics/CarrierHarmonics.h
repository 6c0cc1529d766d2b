#pragma once

#include <array>

namespace zorvalinth::genetics::detail {

// The harmonics of one carrier's wave over a cycle, before its level: a sine, or with
// feedback the wave operator 4 makes (feedbackPhase, `feedback` radians per unit of output), run
// through the voice's wavefolder (dsp::foldCarrier) at `fold` (0..1) in `mode` (a dsp::FoldMode).
// Under frequency modulation from other operators the harmonics keep their amplitudes: harmonic
// k of the wave is then harmonic k of the modulated phase, which carries the modulation k times
// deeper.
struct CarrierHarmonics {
    static constexpr int kCount = 32; // harmonics 1..31; index 0 is unused (the DC is blocked)
    std::array<double, kCount> amplitude{}; // of harmonic k, a unit sine's fundamental being 1
    std::array<bool, kCount> inverted{};    // harmonic k's sine part opposes the sine's phase
    double power = 1.0; // the wave's power without its offset, a unit sine's being 1
};

[[nodiscard]] CarrierHarmonics carrierHarmonics(double fold, int mode, double feedback);

} // namespace zorvalinth::genetics::detail
