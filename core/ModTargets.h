#pragma once

#include "core/EngineTargets.h"

#include <cstdint>

namespace zorvalinth {

// The engine modulation-target table: the parameters modulated inside the voice engine, indexed
// by the engine targets (dsp::target). Every other modulatable parameter is a generic target,
// modulated through its routedOffset.
inline constexpr int kModTargetCount = dsp::target::kCount;
inline constexpr uint8_t kNoModTarget = dsp::target::kCount;

struct ModTarget {
    int32_t paramId;
    float depthRange; // routing depth 1 = this many engine units
    float unitScale;  // engine units per plain unit; 0 = no linear conversion
};

// Table index whose parameter id is `id`, else kNoModTarget.
[[nodiscard]] uint8_t modTargetIndex(int32_t id) noexcept;
// Parameter id of target `index`, or -1 past the table.
[[nodiscard]] int32_t modTargetParamId(uint8_t index) noexcept;
// depth x depth range; 0 past the table.
[[nodiscard]] float modTargetRange(uint8_t index, double depth) noexcept;
// value x unit scale; 0 past the table.
[[nodiscard]] float modTargetToUnits(uint8_t index, double value) noexcept;
// value / unit scale; 0 past the table or where the scale is 0.
[[nodiscard]] double modTargetFromUnits(uint8_t index, double value) noexcept;

} // namespace zorvalinth
