#include "genetics/GraphMoves.h"

#include "core/AlgorithmTable.h"
#include "core/ModRouting.h"
#include "core/ParameterIds.h"
#include "genetics/Internal.h"
#include "genetics/Roles.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

int algorithmOf(uint8_t edges, uint8_t audible) {
    for (int a = 0; a < dsp::kAlgorithmCount; ++a) {
        const uint16_t word = dsp::algorithmRouting(a);
        if ((word & 0xFF) == edges && (word >> 8) == audible) return a;
    }
    return kCustomAlgorithm;
}

// Operators that stop being heard hand their loudness to the next (in index order) that starts
// being heard while almost silent; a former carrier that now only modulates is tamed.
void handOverCarriers(Genome& g, const ParameterRig* rig, Rng& rng, const Roles& before,
                      const Roles& after) {
    double carried = 0.0;
    for (int op = 0; op < kOperatorCount; ++op) {
        const auto o = static_cast<size_t>(op);
        const uint32_t id = p::level(op);
        const double level = g.get(id, 0.0);
        if (before.carrier[o] && !after.carrier[o]) {
            carried += before.carrierWeight[o];
            if (after.modulator[o] && level > 50.0)
                writeValue(g, rig, id, uniformReal(rng, 35.0, 50.0));
        } else if (!before.carrier[o] && after.carrier[o] && level < 100.0 * kAudibleLevel) {
            if (carried > 0.0) {
                writeValue(g, rig, id, 100.0 * std::pow(carried, 1.0 / kLoudnessExponent));
                carried = 0.0;
            } else {
                writeValue(g, rig, id, uniformReal(rng, 30.0, 50.0));
            }
        }
    }
}

// Makes sure one edge carries audible FM: a loud enough modulator into a loud enough carrier.
void ensureAudiblePath(Genome& g, const ParameterRig* rig, Rng& rng, uint8_t edges) {
    const Roles final = analyseRoles(g);
    int chosen = -1;
    int raise = -1;
    const auto pairs = customGraphEdges(edges);
    for (const auto& [from, to] : pairs) {
        const bool carrierTo = final.carrier[to];
        if (carrierTo && final.level[to] >= kAudibleLevel && final.level[from] >= kAudibleLevel)
            return; // a live path exists
        if (chosen < 0 && carrierTo) {
            chosen = static_cast<int>(from);
            raise = final.level[to] < kAudibleLevel ? static_cast<int>(to) : -1;
        }
    }
    if (pairs.empty()) return;
    if (chosen < 0) chosen = static_cast<int>(pairs.front().first);
    if (final.level[static_cast<size_t>(chosen)] < kAudibleLevel)
        writeValue(g, rig, p::level(chosen), uniformReal(rng, 25.0, 40.0));
    if (raise >= 0) writeValue(g, rig, p::level(raise), uniformReal(rng, 30.0, 50.0));
}

} // namespace

void setGraph(Genome& g, const ParameterRig* rig, uint8_t edges, uint8_t audible, Rng& rng) {
    const Roles before = analyseRoles(g);
    const int algorithm = algorithmOf(edges, audible);
    g.graphEdges = edges;
    g.graphAudible = audible;
    writeValue(g, rig, p::kAlgorithm, algorithm);
    g.changes.push_back({Change::Graph,
                         static_cast<uint32_t>(p::kAlgorithm),
                         0,
                         before.graphEdges * 256.0 + before.graphAudible,
                         edges * 256.0 + audible,
                         1,
                         {}});

    handOverCarriers(g, rig, rng, before, analyseRoles(g));
    if (edges != 0 && g.get(p::kXmod, 0.0) < 10.0)
        writeValue(g, rig, p::kXmod, uniformReal(rng, 25.0, 45.0));
    ensureAudiblePath(g, rig, rng, edges);
}

MoveApply algorithmStep(const ParameterRig* rig, std::vector<int> algorithms,
                        std::vector<double> weights) {
    return [rig, algorithms = std::move(algorithms), weights = std::move(weights)](Genome& g,
                                                                                   Rng& rng) {
        const auto i = static_cast<size_t>(std::max(weightedPick(rng, weights), 0));
        if (i >= algorithms.size()) return;
        const uint16_t word = dsp::algorithmRouting(algorithms[i]);
        setGraph(g, rig, static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8), rng);
    };
}

MoveApply makeAudibleStep(const ParameterRig* rig, int op) {
    return [=](Genome& g, Rng& rng) {
        setGraph(g, rig, g.graphEdges, static_cast<uint8_t>(g.graphAudible | (1u << op)), rng);
    };
}

MoveApply addEdgeStep(const ParameterRig* rig, int edge, int from) {
    return [=](Genome& g, Rng& rng) {
        setGraph(g, rig, static_cast<uint8_t>(g.graphEdges | (1u << edge)), g.graphAudible, rng);
        const uint32_t id = p::level(from);
        const double level = g.get(id, 0.0);
        if (level > 50.0)
            writeValue(g, rig, id, uniformReal(rng, 30.0, 50.0));
        else if (level < 100.0 * kAudibleLevel)
            writeValue(g, rig, id, uniformReal(rng, 25.0, 40.0));
    };
}

MoveApply removeEdgeStep(const ParameterRig* rig, uint8_t edges, uint8_t audible) {
    return [=](Genome& g, Rng& rng) { setGraph(g, rig, edges, audible, rng); };
}

} // namespace zorvalinth::genetics::detail
