#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace zorvalinth::dsp {

// The engine part of a compiled routing snapshot, copied whole into VoiceParams every sub-block.
struct EngineRouteRow {
    std::uint8_t source = 0;
    std::uint8_t target = 40; // engine target 0..39; 40 = empty
    float depth = 0.0f;       // already scaled by the target's depth range
    float offset = 0.0f;
};

struct EngineRoutes {
    static constexpr int kMaxRows = 64;

    EngineRouteRow rows[kMaxRows];
    std::int32_t count = 0;
    std::uint32_t sequence = 0;
    std::uint8_t hasNonMacroSource = 0;
    std::uint8_t fnInputRouted = 0; // bit k: function generator k's In is targeted
    std::uint8_t sqClockRouted = 0;
    std::uint32_t sourceMask = 0; // voice source slots used by routings outside the engine

    // The rows in use; a count outside 0..kMaxRows is taken as the nearest bound.
    [[nodiscard]] std::span<const EngineRouteRow> used() const noexcept {
        return {rows, static_cast<std::size_t>(std::clamp(count, 0, kMaxRows))};
    }
};

} // namespace zorvalinth::dsp
