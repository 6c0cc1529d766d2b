#pragma once

// The delay's feedback loop, as small templates over float and double: the processor
// ovsp_Murkline runs them on floats, and breeding reads them on doubles to keep a bred delay's
// loop under unity, where its echoes would hold for ever. Their constants are floats, so that
// the processor's arithmetic is exactly what is written here and the double forms follow it.
namespace ovsp_murkline {

// The line-input shaper on an input limited to -1..1: shaperSlope a - shaperCurve a^3, which
// reaches +-1 with zero slope there and has its steepest slope, shaperSlope, at 0.
inline constexpr float kShaperSlope = 1.5f;
inline constexpr float kShaperCurve = 0.5f;
template <class T> [[nodiscard]] constexpr T shape(T a) noexcept {
    return (kShaperSlope - kShaperCurve * a * a) * a;
}

// The saturator on the fed-back signal at a Saturation of 0..1: the signal times the regen gain
// is held within +-limit, then driven by the gain.
template <class T> [[nodiscard]] constexpr T saturationLimit(T saturation) noexcept {
    return 1.0f - 0.98f * saturation;
}
template <class T> [[nodiscard]] constexpr T saturationGain(T saturation) noexcept {
    const T s = 0.98f * saturation;
    return (10.0f * s * s * s + 1.0f) * (1.0f - 0.75f * saturation);
}

// The most one pass round the loop can amplify a signal small enough to pass the saturator's
// limit and the shaper's curve untouched: the regen gain, the saturator's gain and the shaper's
// slope. The rest of the loop only takes away: the lo and hi cuts are Butterworth sections, which
// never rise over unity, the line writes the mean of two inputs and reads between two samples,
// and a moving read head (the wow, a new time) bends the pitch, not the level. Under 1 every
// echo dies away; at 1 or over, the quietest echo holds or grows until the saturator and the
// shaper hold it.
template <class T> [[nodiscard]] constexpr T loopGainAtMost(T regenGain, T saturation) noexcept {
    return regenGain * saturationGain(saturation) * kShaperSlope;
}

// In Loop mode (sound on sound) the line writes each input over what it read there, within +-1,
// and the regen is off: a loop at unity by design, which holds what it recorded for ever.
inline constexpr float kSoundOnSoundGain = 1.0f;

} // namespace ovsp_murkline
