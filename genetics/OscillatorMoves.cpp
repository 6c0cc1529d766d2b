// The oscillator moves of the value-move catalogue: FM depth, feedback, fold, detune, range,
// the stock algorithm and the custom operator graph.

#include "core/ModRouting.h"
#include "core/ParameterIds.h"
#include "genetics/GraphMoves.h"
#include "genetics/Internal.h"
#include "genetics/MoveBuilder.h"
#include "genetics/ParameterClasses.h"
#include "genetics/Roles.h"
#include "genetics/ValueMoves.h"

#include <cmath>
#include <string>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr int kEdgeCount = 6;

bool heardCarrier(const Roles& r) {
    for (size_t op = 0; op < kOperatorCount; ++op)
        if (r.carrier[op] && r.level[op] >= kAudibleLevel) return true;
    return false;
}

bool loudModulator(const Roles& r) {
    for (size_t op = 0; op < kOperatorCount; ++op)
        if (r.modulator[op] && r.level[op] >= kAudibleLevel) return true;
    return false;
}

int keyTrackedCarriers(const Roles& r) {
    int n = 0;
    for (size_t op = 0; op < kOperatorCount; ++op)
        n += r.carrier[op] && r.level[op] >= kAudibleLevel && r.keyTracked[op];
    return n;
}

void appendDepthAndFold(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const Roles& r = b.roles();
    const double k = f.k;
    if (r.graphEdges != 0 && r.xmod >= 0.1) {
        b.param(Oscillator, 2, idOf(p::kXmod), "FM deeper", stepScale(true, k), kFlagged,
                kGroupNone);
        b.param(Oscillator, 1.5, idOf(p::kXmod), "FM shallower", stepScale(false, k), kFlagged,
                kGroupNone);
    } else if (r.graphEdges != 0 && loudModulator(r)) {
        b.param(Oscillator, 2, idOf(p::kXmod), "FM on", stepUniform(25, 45), kFlagged, kGroupNone);
    }
    if (!isIdle(g, r, idOf(p::kRegen))) {
        if (g.get(idOf(p::kRegen), 0.0) < 5.0)
            b.param(Oscillator, 1.2, idOf(p::kRegen), "Regen on", stepUniform(12, 25), kFlagged,
                    kGroupNone);
        else
            b.param(Oscillator, 1.5, idOf(p::kRegen), "Regen", stepRatio(1.3, 1.6, k), kFlagged,
                    kGroupNone);
    }
    const double fold = g.get(idOf(p::kFold), 0.0);
    if (heardCarrier(r)) {
        if (fold <= 0.0) {
            b.param(Oscillator, 2.5, idOf(p::kFold), "Fold on", stepUniform(15, 35, k), kFlagged,
                    kGroupNone);
        } else {
            b.param(Oscillator, 3, idOf(p::kFold), "Fold", stepAdd(10, 20, k), kFlagged,
                    kGroupNone);
            if (fold < 10.0)
                b.param(Oscillator, 0.8, idOf(p::kFold), "Fold off", stepConst(0), kFlagged,
                        kGroupNone);
        }
    }
    if (b.scales().structural && fold >= 15.0)
        b.param(Oscillator, 1, idOf(p::kFoldMode), "Fold mode", stepOther3(), kFlagged, kGroupNone);
}

void appendAlgorithmMove(Builder& b, int a) {
    if (a < 0 || a > 9) return;
    const AlgorithmNeighbours& n = algorithmNeighbours(a);
    if (n.near.empty() && n.far.empty()) return;
    std::vector<int> alternatives;
    std::vector<double> weights;
    for (const int x : n.near) {
        alternatives.push_back(x);
        weights.push_back(2);
    }
    for (const int x : n.far) {
        alternatives.push_back(x);
        weights.push_back(1);
    }
    b.compound(Oscillator, 1,
               {idOf(p::kAlgorithm), idOf(p::kXmod), idOf(p::level(0)), idOf(p::level(1)),
                idOf(p::level(2)), idOf(p::level(3))},
               "Algorithm " + std::to_string(a + 1) + " -> ?",
               algorithmStep(b.context().rig, std::move(alternatives), std::move(weights)),
               kFlagged, kGroupGraph);
}

void appendAudibleMoves(Builder& b) {
    const Roles& r = b.roles();
    for (int op = 0; op < kOperatorCount; ++op) {
        const auto o = static_cast<size_t>(op);
        const double ratio = r.ratio[o];
        if (!r.modulator[o] || r.carrier[o] || r.level[o] < kAudibleLevel || !r.keyTracked[o] ||
            !std::isfinite(ratio) ||
            !(isNearPowerOfTwo(ratio) || isNearThreeTimesPowerOfTwo(ratio)))
            continue;
        b.compound(Oscillator, 0.6, {idOf(p::kAlgorithm), idOf(p::level(op))},
                   operatorName(op) + " audible", makeAudibleStep(b.context().rig, op), kFlagged,
                   kGroupGraph);
    }
}

void appendEdgeMoves(Builder& b) {
    const Roles& r = b.roles();
    const uint8_t edges = r.graphEdges;
    const uint8_t audible = r.graphAudible;
    for (int e = 0; e < kEdgeCount; ++e) {
        if (edges & (1u << e)) continue;
        const auto [s, d] = customGraphEdges(static_cast<uint8_t>(1u << e)).front();
        if (!r.carrier[d] && !r.modulator[d]) continue;
        const int from = static_cast<int>(s);
        b.compound(Oscillator, 0.7, {idOf(p::kAlgorithm), idOf(p::level(from)), idOf(p::kXmod)},
                   operatorName(from) + " -> " + operatorName(static_cast<int>(d)),
                   addEdgeStep(b.context().rig, e, from), kFlagged, kGroupGraph);
    }
    for (int e = 0; e < kEdgeCount; ++e) {
        if (!(edges & (1u << e))) continue;
        const auto [s, d] = customGraphEdges(static_cast<uint8_t>(1u << e)).front();
        const auto without = static_cast<uint8_t>(edges & ~(1u << e));
        const int from = static_cast<int>(s);
        // Removing the edge must not leave its first operator doing nothing.
        if (!((audible >> s) & 1u) && !hasOutgoingEdge(without, from)) continue;
        b.compound(Oscillator, 0.5, {idOf(p::kAlgorithm), idOf(p::level(from))},
                   "no " + operatorName(from) + " -> " + operatorName(static_cast<int>(d)),
                   removeEdgeStep(b.context().rig, without, audible), kFlagged, kGroupGraph);
    }
}

} // namespace

const AlgorithmNeighbours& algorithmNeighbours(int a) {
    static const std::vector<AlgorithmNeighbours> table{
        {{1}, {3}},       {{0, 2, 3, 4}, {}}, {{1, 7, 9}, {8, 3, 6}}, {{1}, {0, 5, 2}},
        {{1, 7, 9}, {5}}, {{}, {3, 4, 6, 8}}, {{7}, {5, 2}},          {{2, 4, 6, 9}, {}},
        {{9}, {2, 5}},    {{2, 4, 7, 8}, {}},
    };
    static const AlgorithmNeighbours none;
    return a >= 0 && a < static_cast<int>(table.size()) ? table[static_cast<size_t>(a)] : none;
}

void appendOscillatorMoves(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const Roles& r = b.roles();
    appendDepthAndFold(b, f);
    const int n = keyTrackedCarriers(r);
    if (n >= 1)
        b.param(Oscillator, n >= 2 ? 1.5 : 1.0, idOf(p::kDetune), "Detune", stepAdd(3, 8, f.k, 0.0),
                kFlagged, kGroupNone);
    if (!b.scales().structural) return;
    b.param(Oscillator, 1, idOf(p::kRange), "Range", stepWalk(4), kFlagged, kGroupNone);
    const int a = roundedValue(g, idOf(p::kAlgorithm));
    appendAlgorithmMove(b, a);
    appendAudibleMoves(b);
    if (a == kCustomAlgorithm) appendEdgeMoves(b);
}

} // namespace zorvalinth::genetics::detail
