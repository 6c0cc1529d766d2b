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

double ParameterState::modulatedValue(double v, double routed) const noexcept {
    return descriptor->clamp(v + modulationOffset() + routed);
}

} // namespace zorvalinth
