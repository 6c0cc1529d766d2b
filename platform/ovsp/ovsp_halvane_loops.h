#pragma once

#include <algorithm>
#include <cmath>

// The reverb's feedback loops, as small templates over float and double: the processor
// ovsp_Halvane runs them on floats, and breeding reads them on doubles. None reaches unity at any
// setting: each algorithm sets its gains for a decay.
namespace ovsp_halvane {

// Plate: the tank's decay factor for a reverb time of 0.1..9.9 s, 0 to 0.57.
template <class T> [[nodiscard]] constexpr T plateDecayFactor(T seconds) noexcept {
    return (seconds - 0.1f) / 9.8f * 0.57f;
}
// The most the low contour lifts what passes it: its top step's 6 dB at DC. (Its bottom step,
// whose zero sits under its pole, rises a little over unity toward Nyquist, far short of this.)
// The high contour only cuts, and the tank's all-passes, damping and decay diffusers take away.
inline constexpr float kLowContourPeak = 2.0f;
// Each half of the plate passes its input through the contours and an all-pass, then through the
// decay factor into its second line, and from that line again into the other half: a signal is
// back after both halves. At most (2 x 0.57^2)^2 = 0.42, 7.5 dB under unity.
template <class T> [[nodiscard]] constexpr T plateLoopGainAtMost(T seconds) noexcept {
    const T decay = plateDecayFactor(seconds);
    const T half = kLowContourPeak * decay * decay;
    return half * half;
}

// Ambience and Hall: each tank line's gain falls 60 dB over the reverb time along its nominal
// length (seconds), held at this at most; the Householder matrix mixing the lines back passes
// energy whole, and the damping and the ambience's 90 Hz high-pass only take away. So no pass
// round a tank gains more than the ceiling, whatever the time and size.
inline constexpr float kTankGainCeiling = 0.997f;
template <class T> [[nodiscard]] T tankGain(T nominalSeconds, T decaySeconds) noexcept {
    return std::min(T(kTankGainCeiling), std::pow(T(10), T(-3) * nominalSeconds / decaySeconds));
}
template <class T> [[nodiscard]] constexpr T tankLoopGainAtMost() noexcept {
    return kTankGainCeiling;
}

} // namespace ovsp_halvane
