#include "genetics/Scales.h"

#include <algorithm>

namespace zorvalinth::genetics::detail {

Scales scalesFor(int generation) noexcept {
    const int b = std::max(1, generation);
    const int c = b - 1;
    const double cd = c;
    Scales s;
    s.gen = b;
    s.stepScale = 1.5 + 0.5 * cd;
    s.movesMin = 4 * b + 5;
    s.movesMax = 5 * b + 6;
    s.jitterMin = 2 * b + 2;
    s.jitterMax = 3 * b + 3;
    s.groupFactor = 1.8 + 0.7 * cd;
    s.boldness = 1.0 + 0.5 * cd;
    s.maxRoutingAdds = 2 * b + 1;
    s.maxDepthChanges = b + 2;
    s.maxRoutingRemovals = b + 1;
    s.structural = true;
    s.indexScale = 1.35 + 0.3 * cd;
    s.regenCap = std::min(50.0 + 10.0 * cd, 70.0);
    s.foldCap = std::min(75.0 + 10.0 * cd, 95.0);
    s.foldCapSoftClip = std::min(90.0 + 10.0 * cd, 100.0);
    s.resonanceCap = std::min(90.0 + 5.0 * cd, 100.0);
    s.detuneCapHigh = std::min(25.0 + 10.0 * cd, 50.0);
    s.detuneCapLow = std::min(15.0 + 5.0 * cd, 30.0);
    s.lfoPitchDepth = 0.02 + 0.015 * cd;
    s.envelopeStretch = cd + 1.0;
    return s;
}

} // namespace zorvalinth::genetics::detail
