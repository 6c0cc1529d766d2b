#pragma once

#include <cstdint>

namespace zorvalinth::genetics::detail {

// How bold breeding is in one generation: move and jitter counts, step and weight factors, caps
// of the guards and limits of the routing moves. Later generations change more, in larger steps.
struct Scales {
    int32_t gen = 1;
    double stepScale = 1.5;
    int32_t movesMin = 9;
    int32_t movesMax = 11;
    int32_t jitterMin = 4;
    int32_t jitterMax = 6;
    double groupFactor = 1.8;
    double boldness = 1.0;
    int32_t maxRoutingAdds = 3;
    int32_t maxDepthChanges = 3;
    int32_t maxRoutingRemovals = 2;
    bool structural = true;
    double indexScale = 1.35;
    double regenCap = 50.0;
    double foldCap = 75.0;
    double foldCapSoftClip = 90.0;
    double resonanceCap = 90.0;
    double detuneCapHigh = 25.0;
    double detuneCapLow = 15.0;
    double lfoPitchDepth = 0.02;
    double envelopeStretch = 1.0;
};

// Generations below 1 count as 1.
[[nodiscard]] Scales scalesFor(int generation) noexcept;

} // namespace zorvalinth::genetics::detail
