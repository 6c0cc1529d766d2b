#pragma once

#include "platform/ovsp/ovsp_convert.h"

#include <array>

// One cycle of a sine in 512 steps, sin(2 pi i / 512), shared by the library's slow modulators
// (delay-time LFOs and modulated all-passes). Built once on first use and never written again.
inline constexpr int kOvspSineSize = 512;

[[nodiscard]] const std::array<float, kOvspSineSize>& ovsp_sine_table() noexcept;

// Linear interpolation in the table at `position` in [0, 512); the step after 511 wraps to 0.
// Any other position (a phase wrap that rounded up to 512, a negative or non-finite rate)
// still reads inside the table. Owners keep the table reference from construction so the
// audio path skips the static guard.
[[nodiscard]] inline float ovsp_sine_at(const std::array<float, kOvspSineSize>& table,
                                        float position) noexcept {
    const int i = position >= 0.0f && position < static_cast<float>(kOvspSineSize)
                      ? static_cast<int>(position)
                      : ovsp_to_int(position);
    const float f = position - static_cast<float>(i);
    const int k = i & (kOvspSineSize - 1);
    return (1.0f - f) * table[k] + f * table[(k + 1) & (kOvspSineSize - 1)];
}
