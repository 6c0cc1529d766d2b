#include "core/ParameterState.h"

namespace zorvalinth {

double ParameterState::modulationOffset() const noexcept {
    const ParameterDescriptor& d = *descriptor;
    const double v = plain();
    double m = modulation.load(std::memory_order_relaxed);
    if (!std::isfinite(m)) m = 0.0;
    // Tapered parameters take host modulation along their taper, like their host value.
    if (m != 0.0 && d.taper != Linear && !d.stepped) m = d.fromHostValue(d.toHostValue(v) + m) - v;
    const float override = gestureOverride.load(std::memory_order_relaxed);
    const double g = std::isnan(override) ? 0.0 : d.fromNormalized(override) - v;
    return g + m;
}

double ParameterState::effectiveValue() const noexcept {
    const double v = plain();
    const double routed = genericModTarget ? routedOffset.load(std::memory_order_relaxed) : 0.0;
    // Most parameters most of the time: no host modulation and no gesture, so the offset is +0
    // (the same sum as below, without the taper and the NaN checks).
    if (modulation.load(std::memory_order_relaxed) == 0.0 &&
        std::isnan(gestureOverride.load(std::memory_order_relaxed)))
        return descriptor->clamp(v + 0.0 + routed);
    return descriptor->clamp(v + modulationOffset() + routed);
}

} // namespace zorvalinth
