#pragma once

#include "core/Operators.h"
#include "genetics/Genome.h"

#include <array>
#include <cstdint>

namespace zorvalinth::genetics {

// What each of the FM operators does in a Genome's sound. Arrays are indexed by operator.
struct Roles {
    uint8_t graphEdges = 0;
    uint8_t graphAudible = 0;
    std::array<bool, kOperatorCount> carrier{};   // heard directly
    std::array<bool, kOperatorCount> modulator{}; // first operator of an enabled edge
    std::array<bool, kOperatorCount> isolated{};  // neither
    // Links from the operator through non-carriers before its modulation reaches a carrier.
    std::array<int32_t, kOperatorCount> chainDepth{};
    std::array<double, kOperatorCount> level{}; // Level / 100, 0..1
    std::array<double, kOperatorCount>
        carrierWeight{};                        // level^1.4 of a carrier: its loudness measure
    std::array<double, kOperatorCount> fmOut{}; // modulation index it sends
    std::array<double, kOperatorCount> fmIn{};  // modulation index it receives, feedback included
    std::array<double, kOperatorCount> ratio{}; // effective frequency ratio; NaN when fixed
    std::array<bool, kOperatorCount> keyTracked{};
    double xmod = 0.0;
    double regen = 0.0;
    double carrierWeightSum = 0.0;
    int32_t loudestCarrier = -1;
    int32_t pitchAnchor = -1; // the carrier that sets the perceived pitch
};

[[nodiscard]] Roles analyseRoles(const Genome& genome);

// Modulation index sent at `level` (0..1) with modulation scale `scale`: scale x 2 pi x level^1.4.
[[nodiscard]] double fmDepth(double scale, double level) noexcept;
// The level that sends `depth`, 0..1; 0 when depth or scale is not positive.
[[nodiscard]] double levelForDepth(double depth, double scale) noexcept;
// Position of `ratio` in the frequency-ratio list (within 1e-6), -1 when absent.
[[nodiscard]] int ratioIndexOf(double ratio);
// Entry `index` of the frequency-ratio list, 1 outside it.
[[nodiscard]] double ratioAt(int index);

} // namespace zorvalinth::genetics
