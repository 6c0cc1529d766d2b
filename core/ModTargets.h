#pragma once

#include <cstdint>

namespace zorvalinth {

// The engine modulation-target table: 40 parameters modulated inside the voice engine. Every
// other modulatable parameter is a generic target, modulated through its routedOffset.
inline constexpr int kModTargetCount = 40;
inline constexpr uint8_t kNoModTarget = 40;

struct ModTarget {
    int32_t paramId;
    float depthRange; // routing depth 1 = this many engine units
    float unitScale;  // engine units per plain unit; 0 = no linear conversion
};

// Table index whose parameter id is `id`, else 40.
[[nodiscard]] uint8_t modTargetIndex(int32_t id) noexcept;
// Parameter id of target `index`, or -1 above 39.
[[nodiscard]] int32_t modTargetParamId(uint8_t index) noexcept;
// depth x depth range; 0 above 39.
[[nodiscard]] float modTargetRange(uint8_t index, double depth) noexcept;
// value x unit scale; 0 above 39.
[[nodiscard]] float modTargetToUnits(uint8_t index, double value) noexcept;
// value / unit scale; 0 above 39 or where the scale is 0.
[[nodiscard]] double modTargetFromUnits(uint8_t index, double value) noexcept;

} // namespace zorvalinth
