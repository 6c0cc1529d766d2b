#pragma once

// A phaser section's feedback loop, as small templates over float and double: the processor
// ovsp_Swirlane runs them on floats, and breeding reads them on doubles. The section feeds its
// all-pass chain's output back into its input at its regen, through an 11 kHz Butterworth
// low-pass. The all-pass stages pass every frequency whole and the low-pass never rises over
// unity, so the regen is the loop's gain: 0.9 at the knob's top, under unity wherever it is set.
namespace ovsp_swirlane {

// The feedback gain per unit of the regen knob (0..10).
inline constexpr float kRegenPerKnob = 0.09f;
template <class T> [[nodiscard]] constexpr T sectionRegen(T knob) noexcept {
    return knob * kRegenPerKnob;
}
template <class T> [[nodiscard]] constexpr T sectionLoopGainAtMost(T knob) noexcept {
    const T regen = sectionRegen(knob);
    return regen < 0.0f ? -regen : regen;
}

} // namespace ovsp_swirlane
