#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace zorvalinth {

// The gesture recorder's loop as presets store it: what GestureLoop::snapshot hands the preset
// writer and what the preset reader hands GestureLoop::restore. Plain value, main thread.
struct GestureSnapshot {
    int32_t measures = 2; // loop length in bars
    // One lane per macro; points 0..1 every 1/24 beat, NaN where nothing was recorded. A lane
    // without any point is empty.
    std::array<std::vector<float>, 4> lanes;
    std::array<int32_t, 4> targetIds{}; // parameter id driven by each lane; 0 = none
};

} // namespace zorvalinth
