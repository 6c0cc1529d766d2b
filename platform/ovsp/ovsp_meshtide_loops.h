#pragma once

// The feedback loops of the modulation effect's four modes, as small templates over float and
// double: the kernels run them on floats, and breeding reads them on doubles to keep a bred loop
// under unity, where what it feeds back would hold for ever. A gain in dB reaches them as its
// amplitude factor (ovsp_db_to_gain). Their constants are floats, so that the kernels' arithmetic
// is exactly what is written here and the double forms follow it.
//
// Each "...LoopGainAtMost" is the most one pass round its loop can amplify a signal: the gains
// the loop multiplies by, its filters and interpolating lines taken at their peak (never over
// unity: one-pole filters, all-pass and linear interpolation).
namespace ovsp_meshtide {

template <class T> [[nodiscard]] constexpr T magnitude(T x) noexcept {
    return x < 0.0f ? -x : x;
}

// Flanger: a channel's two opposed lines are summed and fed back at the regen gain (negative when
// inverted), through the 80 Hz high-pass and 10 kHz low-pass. Where the two lines' delays line
// up for a frequency, the sum doubles it.
inline constexpr float kFlangeLinesPerChannel = 2.0f;
template <class T> [[nodiscard]] constexpr T flangeLoopGainAtMost(T regenGain) noexcept {
    return kFlangeLinesPerChannel * magnitude(regenGain);
}

// Chorus, "Fluid": four lines in a ring, each written with its channel plus the regen gain times
// the tapped output of the line before it; a signal goes round all four, and through the regen
// four times, before it comes back.
inline constexpr int kFluidRingLines = 4;
template <class T> [[nodiscard]] constexpr T fluidLoopGainAtMost(T regenGain) noexcept {
    T gain = 1.0f;
    for (int k = 0; k < kFluidRingLines; ++k)
        gain *= magnitude(regenGain);
    return gain;
}

// Chorus, "Ensemble": a channel's three lines, summed and held within +-1, are fed back into its
// input at this share of the regen gain, through the input's band-limiting filters.
inline constexpr float kEnsembleFeedbackShare = 0.4f;
inline constexpr float kEnsembleLinesPerChannel = 3.0f;
template <class T> [[nodiscard]] constexpr T ensembleFeedbackGain(T regenGain) noexcept {
    return kEnsembleFeedbackShare * regenGain;
}
template <class T> [[nodiscard]] constexpr T ensembleLoopGainAtMost(T regenGain) noexcept {
    return kEnsembleLinesPerChannel * magnitude(ensembleFeedbackGain(regenGain));
}

// Diffusor: each of its stages is an all-pass whose line's output returns to its input at this
// coefficient (0..1 of the diffusion, negated); the stages run in series, with no loop round them.
inline constexpr float kDiffusionCoefficient = 0.6f;
template <class T> [[nodiscard]] constexpr T diffusorStageCoefficient(T diffusion) noexcept {
    return -kDiffusionCoefficient * diffusion;
}
template <class T> [[nodiscard]] constexpr T diffusorLoopGainAtMost(T diffusion) noexcept {
    return magnitude(diffusorStageCoefficient(diffusion));
}

// Freq Shift: the regen (0..1) as the feedback gain; at 0 a little still feeds back.
template <class T> [[nodiscard]] constexpr T shiftRegenGain(T regen) noexcept {
    return regen * 0.4999f + 0.0001f;
}
// The shifter's output is differentiated: y less (1 - pole) times its leaky sum, which passes
// Nyquist at 2 / (1 + pole), a little over unity.
inline constexpr float kShiftBlockerPole = 0.995f;
// The differentiated output d, held within +-1, through a soft parabolic limiter whose slope is 2
// at rest.
template <class T> [[nodiscard]] constexpr T shiftLimit(T d) noexcept {
    return 2.0f * d - magnitude(d) * d;
}
inline constexpr float kShiftLimiterSlope = 2.0f;
// The output mixes the two all-pass chains by the oscillator's cosine and sine. Each chain passes
// a signal whole; where they are 90 degrees apart the mix does too, but toward DC and Nyquist
// they fall into phase, and there a slow shift's cosine and sine add them up to sqrt 2 (no more:
// c I + s Q is at most sqrt(I^2 + Q^2) when c^2 + s^2 = 1). A slow shift does find it: at 75 %
// regen the shifter holds its feedback, where its gain in the chains' band is only 0.75.
inline constexpr float kQuadratureMixPeak = 1.41421356f;
template <class T> [[nodiscard]] constexpr T shiftLoopGainAtMost(T regen) noexcept {
    const T blockerPeak = 2.0f / (1.0f + T(kShiftBlockerPole));
    return shiftRegenGain(regen) * kShiftLimiterSlope * blockerPeak * kQuadratureMixPeak;
}

} // namespace ovsp_meshtide
