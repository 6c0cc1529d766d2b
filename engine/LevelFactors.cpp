/*
 * Computes the operators' level powers and the carriers' stereo pans, each getter handing its
 * inputs and a computing lambda to a memo.
 */
#include "engine/LevelFactors.h"

#include <bit>
#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

float LevelFactors::amplitude(int op, const std::array<float, 2>& levelAndExponent) noexcept {
    return amplitudeMemo_[op].get(levelAndExponent, [&levelAndExponent] {
        return std::pow(levelAndExponent[0], levelAndExponent[1]);
    });
}

const LevelFactors::CarrierPans& LevelFactors::pans(std::uint32_t carriers, float spread) noexcept {
    return panMemo_.get({carriers, spread}, [=] { return carrierPans(carriers, spread); });
}

LevelFactors::CarrierPans LevelFactors::carrierPans(std::uint32_t carriers, float spread) noexcept {
    CarrierPans pans{{1.0f, 1.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
    const int m = std::popcount(carriers & 0xFu);
    // Fewer than two carriers, or a spread that is zero, negative or NaN, leaves every pan at
    // unity.
    if (m <= 1 || !(spread > 0.0f)) return pans;
    int position = 0;
    for (int i = 0; i < kOperatorCount; ++i) {
        if (!(carriers & (1u << i))) continue;
        // Carriers spread evenly over angles (1 - spread) to (1 + spread) x pi/4; cos and sin
        // times sqrt 2 give 1 on both sides at the centre. Two carriers at spread 1: the first
        // 1.414 left, 0 right, the second the reverse.
        const float a = ((2.0f * position / (m - 1) - 1.0f) * spread + 1.0f) *
                        (std::numbers::pi_v<float> / 4.0f);
        pans.left[i] = std::cos(a) * 1.4142135f;
        pans.right[i] = std::sin(a) * 1.4142135f;
        ++position;
    }
    return pans;
}

} // namespace zorvalinth::dsp
