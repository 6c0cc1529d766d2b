// The delay's feedback loop as breeding sees it: the processor's own loop gain, read where a
// genome's settings and the rows onto them can take it.

#include "core/ParameterDescriptor.h"
#include "core/ParameterIds.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/RigQueries.h"
#include "platform/ovsp/ovsp_murkline_loop.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

// Positions 0..1 along a parameter's taper.
struct RowReach {
    double low, high;
};

// Where the genome's rows can move a parameter: from its position less the rows' downward swing
// to its position plus their upward swing, as the engine adds them along the taper.
RowReach rowReachOf(const Genome& g, const ParameterRig* rig, uint32_t id) {
    const double at = normalizedOf(rig, id, g.get(id, 0.0));
    return {std::max(at - downwardSwing(g, id), 0.0), std::min(at + upwardSwing(g, id), 1.0)};
}

// The loop's largest gain at unity regen over a reach of the Saturation (percent): the
// saturator's curve dips under 1 and rises again towards full saturation, so the whole reach is
// read, in steps far finer than the curve bends.
double unityRegenLoopGain(const Genome& g, const ParameterRig* rig) {
    const uint32_t id = idOf(p::kMurlSaturation);
    const ParameterDescriptor* d = descriptorOf(rig, id);
    const RowReach reach = rowReachOf(g, rig, id);
    const int steps = reach.high > reach.low ? 1000 : 0;
    double most = 0.0;
    for (int i = 0; i <= steps; ++i) {
        const double position = reach.low + (reach.high - reach.low) * i / std::max(steps, 1);
        const double percent = d ? d->fromNormalized(position) : 0.0;
        most = std::max(most, ovsp_murkline::loopGainAtMost(1.0, percent / 100.0));
    }
    return most;
}

double gainOf(double db) {
    return std::pow(10.0, db / 20.0);
}

} // namespace

double delayLoopGain(const Genome& genome, const ParameterRig* rig) {
    const uint32_t regen = idOf(p::kMurlRegen);
    return gainOf(valueAt(rig, regen, rowReachOf(genome, rig, regen).high)) *
           unityRegenLoopGain(genome, rig);
}

double delayRegenCap(const Genome& child, const Genome& parent, const ParameterRig* rig) {
    const double allowed = std::max(delayLoopGain(parent, rig), gainOf(kBredDelayLoopDb));
    // The regen that takes the child's loop to the allowed gain, less what its rows add to it.
    const double highestDb = 20.0 * std::log10(allowed / unityRegenLoopGain(child, rig));
    const uint32_t regen = idOf(p::kMurlRegen);
    const double position = normalizedOf(rig, regen, highestDb);
    // Over the knob's top every setting is allowed: the engine holds the regen there.
    if (position >= 1.0) return valueAt(rig, regen, 1.0);
    return valueAt(rig, regen, position - upwardSwing(child, regen));
}

} // namespace zorvalinth::genetics::detail
