#pragma once

// How the voice filter ovsp_morla_filters turns its resonance (0..1) and drive (0..1) into the
// gains of its loops and saturators: its processor runs them on floats, the analogue prototypes
// (ovsp_morla_response.h) on doubles. Their constants are floats, so that the processor's
// arithmetic is exactly what is written here and the double forms follow it.
namespace ovsp_morla {

// The state variable cores' damping (types 0-2): 2 (no resonance) down to 0.02.
template <class T> [[nodiscard]] constexpr T svfDamping(T resonance) noexcept {
    return 2.0f - 1.98f * resonance;
}

// The ladder's feedback around its four poles (types 3-5), 0 to 4: self-oscillation at 4.
template <class T> [[nodiscard]] constexpr T ladderFeedback(T resonance) noexcept {
    return 4.0f * resonance;
}

// The diode ladder's feedback (type 6), 0 to 17: its coupled stages lose more around the loop.
template <class T> [[nodiscard]] constexpr T diodeFeedback(T resonance) noexcept {
    return 17.0f * resonance;
}

// The diode ladder's output gain, which makes up for the passband its feedback takes. Also on
// the filter's vectors of lanes, always inlined into their steps: no vector crosses a call
// between code built for different targets, so the note that their calling convention depends
// on AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
template <class T> [[nodiscard, gnu::always_inline]] constexpr T diodeMakeup(T resonance) noexcept {
    return 1.0f + 0.5f * resonance;
}
#pragma GCC diagnostic pop

// The diode ladder drives its saturator this much harder than the drive says.
inline constexpr float kDiodeDrive = 1.5f;

// The Sallen-Key cores' feedback around their two poles (types 7, 8), 0 to 1.98.
template <class T> [[nodiscard]] constexpr T sallenKeyFeedback(T resonance) noexcept {
    return 1.98f * resonance;
}

// The Korg-35 cores' feedback (types 9, 10), 0 to 1.95.
template <class T> [[nodiscard]] constexpr T korg35Feedback(T resonance) noexcept {
    return 1.95f * resonance;
}

// The gain into the saturators, 1 to 6 (their outputs are divided by it again).
template <class T> [[nodiscard]] constexpr T driveGain(T drive) noexcept {
    return 5.0f * drive + 1.0f;
}

} // namespace ovsp_morla
