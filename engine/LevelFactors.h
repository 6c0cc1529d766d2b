#pragma once

#include "core/Operators.h"
#include "engine/Memo.h"

#include <array>
#include <cstdint>

namespace zorvalinth::dsp {

// The powers and pans of the voices' level modulation, kept across voices: voices that play
// together under the same modulators ask for the same ones. Each is a function of its inputs
// alone, so whoever asks first, the bits are the same.
class LevelFactors {
public:
    struct CarrierPans {
        float left[kOperatorCount];
        float right[kOperatorCount];
    };
    // What the pans are a function of.
    struct PanInputs {
        std::uint32_t carriers;
        float spread;
    };

    // Operator op's amplitude from its level, level^exponent.
    [[nodiscard]] float amplitude(int op, const std::array<float, 2>& levelAndExponent) noexcept;
    // Equal power pans of the carriers (bit i: operator i + 1) spread across the stereo field,
    // in operator order.
    [[nodiscard]] const CarrierPans& pans(std::uint32_t carriers, float spread) noexcept;

private:
    [[nodiscard]] static CarrierPans carrierPans(std::uint32_t carriers, float spread) noexcept;

    Memo<std::array<float, 2>, float> amplitudeMemo_[kOperatorCount];
    Memo<PanInputs, CarrierPans> panMemo_;
};

} // namespace zorvalinth::dsp
