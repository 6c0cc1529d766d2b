#include "genetics/ValueMoves.h"

#include "core/ParameterIds.h"
#include "genetics/Internal.h"
#include "genetics/MoveBuilder.h"
#include "genetics/Roles.h"
#include "genetics/WholeNumbers.h"

#include <climits>
#include <cmath>

namespace zorvalinth::genetics::detail {

int roundedValue(const Genome& g, uint32_t id) {
    const double x = g.get(id, 0.0);
    if (!std::isfinite(x) || x < INT_MIN || x > INT_MAX) return 0;
    return nearestInRange(x, INT_MIN, INT_MAX);
}

int audibleCarrierCount(const Roles& roles) {
    int n = 0;
    for (size_t op = 0; op < kOperatorCount; ++op)
        if (roles.carrier[op] && roles.level[op] >= kAudibleLevel) ++n;
    return n;
}

int firstCarrierFrom(const Roles& roles, int op, int depth) {
    if (depth > kOperatorCount) return -1; // no path visits an operator twice
    for (const auto& [from, to] : customGraphEdges(roles.graphEdges)) {
        if (static_cast<int>(from) != op) continue;
        if ((roles.graphAudible >> to) & 1u) return static_cast<int>(to);
        const int found = firstCarrierFrom(roles, static_cast<int>(to), depth + 1);
        if (found != -1) return found;
    }
    return -1;
}

bool isNearPowerOfTwo(double x) {
    if (!std::isfinite(x) || x <= 0.0) return false;
    const double l = std::log2(x);
    return std::fabs(l - std::round(l)) < 0.02;
}

bool isNearThreeTimesPowerOfTwo(double x) {
    return isNearPowerOfTwo(x / 3.0);
}

void collectValueMoves(const Genome& g, const Roles& roles, const Context& ctx,
                       const Scales& scales, const Genome& parent, std::vector<Move>& out) {
    Builder b(g, roles, ctx, scales, out);
    CatalogueFrame frame;
    frame.k = scales.stepScale;
    frame.audibleCarriers = audibleCarrierCount(roles);
    frame.subActive = g.get(param::kSubLevel, 0.0) >= 10.0 || g.countTo(param::kSubLevel) > 0;
    appendOperatorMoves(b, frame);
    appendOscillatorMoves(b, frame);
    appendSubNoiseMoves(b, frame);
    appendFilterMoves(b, frame);
    appendEnvelopeMoves(b, frame);
    appendModulatorMoves(b, frame);
    appendEffectMoves(b, frame, parent);
    appendVoiceMoves(b, frame);
}

} // namespace zorvalinth::genetics::detail
