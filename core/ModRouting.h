#pragma once

#include "core/EngineRoutes.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace zorvalinth {

struct ParameterState;

// One modulation routing: a ModSource number 1..29 onto a parameter with a depth in -1..1.
struct ModRouting {
    uint8_t source = 0;
    uint32_t targetId = 0;
    double depth = 1.0;
};

// A compiled routing onto a parameter outside the engine's target table; the engine controller
// turns it into the parameter's routedOffset every control block.
struct GenericRouteRow {
    uint8_t source = 0;
    ParameterState* target = nullptr;
    float depth = 0.0f; // the routing's depth, unscaled
    float offset = 0.0f;
};

struct GenericRoutes {
    static constexpr int kMaxRows = 64;
    GenericRouteRow rows[kMaxRows];
    int32_t count = 0;
};

// One compiled copy of the routing list, read whole by the audio thread.
struct RoutingSnapshot {
    dsp::EngineRoutes engine;
    GenericRoutes generic;
};

inline constexpr uint8_t kFirstModSource = 1;
inline constexpr uint8_t kLastModSource = 29;
// Rows a state chunk can hold, and so the most the routing list keeps.
inline constexpr size_t kMaxRoutings = 4096;

// False when a source would modulate its own module (an envelope or LFO onto its own
// parameters); true otherwise.
[[nodiscard]] bool sourceMayTarget(uint8_t source, uint32_t id) noexcept;

// The custom FM graph: bit i of an edge mask is operator pair i of (0,1), (0,2), (0,3), (1,2),
// (1,3), (2,3), the first operator modulating the second.
[[nodiscard]] std::vector<std::pair<uint32_t, uint32_t>> customGraphEdges(uint8_t edges);
[[nodiscard]] bool hasOutgoingEdge(uint8_t edges, int op) noexcept;

} // namespace zorvalinth
