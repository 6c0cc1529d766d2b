#include "genetics/Roles.h"

#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "genetics/Internal.h"
#include "genetics/WholeNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zorvalinth::genetics {
namespace {

namespace p = param;
using Pairs = std::vector<std::pair<uint32_t, uint32_t>>;

double unitLevel(double x) noexcept {
    return std::isnan(x) ? 0.0 : std::clamp(x, 0.0, 1.0);
}

double operatorRatio(const Genome& g, int op, bool& keyTracked) {
    const int mode =
        detail::nearestInRange(g.get(p::freqMode(op), 0.0), kFreqModeRatio, kFreqModeFixed);
    keyTracked = mode != kFreqModeFixed;
    const double pitch = std::exp2(g.get(p::pitch(op), 0.0) / 12.0);
    if (mode == kFreqModeRatio) {
        const int last = static_cast<int>(frequencyRatios().size()) - 1;
        const int index = detail::nearestInRange(g.get(p::freqRatio(op), 1.0), 0, last);
        return pitch * frequencyRatios()[static_cast<size_t>(index)];
    }
    if (mode == kFreqModeFree) return pitch * g.get(p::freqFree(op), 1.0);
    return std::numeric_limits<double>::quiet_NaN();
}

void measureChains(Roles& r, const Pairs& edges) {
    for (int op = 3; op >= 0; --op) {
        int32_t depth = 0;
        for (const auto& [a, b] : edges)
            if (static_cast<int>(a) == op && !r.carrier[b])
                depth = std::max(depth, r.chainDepth[b] + 1);
        r.chainDepth[static_cast<size_t>(op)] = depth;
    }
}

void findLoudestCarrier(Roles& r) {
    for (size_t op = 0; op < kOperatorCount; ++op) {
        const double w = r.carrierWeight[op];
        r.carrierWeightSum += w;
        if (!(w > 0.0)) continue;
        const int cur = r.loudestCarrier;
        if (cur < 0) {
            r.loudestCarrier = static_cast<int32_t>(op);
            continue;
        }
        const auto c = static_cast<size_t>(cur);
        if (w > r.carrierWeight[c] || (w == r.carrierWeight[c] && r.ratio[c] > r.ratio[op]))
            r.loudestCarrier = static_cast<int32_t>(op);
    }
}

void findPitchAnchor(Roles& r) {
    if (r.loudestCarrier < 0) return;
    const double threshold = 0.25 * r.carrierWeight[static_cast<size_t>(r.loudestCarrier)];
    for (size_t op = 0; op < kOperatorCount; ++op) {
        if (!(r.carrierWeight[op] >= threshold) || !r.keyTracked[op] || !std::isfinite(r.ratio[op]))
            continue;
        if (r.pitchAnchor < 0 || r.ratio[op] < r.ratio[static_cast<size_t>(r.pitchAnchor)])
            r.pitchAnchor = static_cast<int32_t>(op);
    }
}

} // namespace

double fmDepth(double scale, double level) noexcept {
    return scale * 2.0 * std::numbers::pi * std::pow(unitLevel(level), detail::kLoudnessExponent);
}

double levelForDepth(double depth, double scale) noexcept {
    if (!(depth > 0.0) || !(scale > 0.0)) return 0.0;
    return unitLevel(
        std::pow(depth / (scale * 2.0 * std::numbers::pi), 1.0 / detail::kLoudnessExponent));
}

int ratioIndexOf(double ratio) {
    const std::vector<double>& list = frequencyRatios();
    for (size_t i = 0; i < list.size(); ++i)
        if (std::fabs(list[i] - ratio) <= 1e-6) return static_cast<int>(i);
    return -1;
}

double ratioAt(int index) {
    const std::vector<double>& list = frequencyRatios();
    return index >= 0 && static_cast<size_t>(index) < list.size() ? list[static_cast<size_t>(index)]
                                                                  : 1.0;
}

Roles analyseRoles(const Genome& g) {
    Roles r;
    r.graphEdges = g.graphEdges;
    r.graphAudible = g.graphAudible;
    r.xmod = g.get(p::kXmod, 0.0) / 100.0;
    r.regen = g.get(p::kRegen, 0.0) / 100.0;
    const Pairs edges = customGraphEdges(g.graphEdges);

    for (size_t op = 0; op < kOperatorCount; ++op) {
        const int o = static_cast<int>(op);
        r.carrier[op] = (g.graphAudible >> op) & 1u;
        r.modulator[op] = hasOutgoingEdge(g.graphEdges, o);
        r.isolated[op] = !r.carrier[op] && !r.modulator[op];
        r.level[op] = unitLevel(g.get(p::level(o), 0.0) / 100.0);
        const double loudness = std::pow(r.level[op], detail::kLoudnessExponent);
        r.carrierWeight[op] = r.carrier[op] ? loudness : 0.0;
        r.fmOut[op] = r.modulator[op] ? fmDepth(r.xmod, r.level[op]) : 0.0;
        bool tracked = true;
        r.ratio[op] = operatorRatio(g, o, tracked);
        r.keyTracked[op] = tracked;
    }

    for (const auto& [a, b] : edges)
        r.fmIn[b] += r.fmOut[a];
    r.fmIn[3] += fmDepth(r.regen, r.level[3]); // the fourth operator's feedback

    measureChains(r, edges);
    findLoudestCarrier(r);
    findPitchAnchor(r);
    return r;
}

} // namespace zorvalinth::genetics
