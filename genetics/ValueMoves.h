#pragma once

#include "genetics/Move.h"
#include "genetics/Scales.h"

#include <vector>

namespace zorvalinth::genetics {
struct Roles;
}

namespace zorvalinth::genetics::detail {

// The catalogue of value moves of a child under mutation: appends to `out`, in a fixed order
// that seeded children depend on, one labelled, weighted Move for every musically meaningful
// change of one parameter or a small set of them. g is the child as changed so far, roles its
// analysis, scales those of its generation; parent is read by the effect moves. Keeps no state.
void collectValueMoves(const Genome& g, const Roles& roles, const Context& ctx,
                       const Scales& scales, const Genome& parent, std::vector<Move>& out);

// Shared values of the catalogue.
struct CatalogueFrame {
    double k = 1.5;          // step factor of the generation
    int audibleCarriers = 0; // carriers at level >= 0.15
    bool subActive = false;  // Sub Level >= 10, or the sub level is modulated
};

// g.get(id, 0) rounded, halves away from zero; 0 for NaN, infinite and out-of-range values.
[[nodiscard]] int roundedValue(const Genome& g, uint32_t id);
// Carriers at level >= 0.15.
[[nodiscard]] int audibleCarrierCount(const Roles& roles);
// The first carrier reached from op along the edges (depth-first in edge order, at most five
// links), -1 when none.
[[nodiscard]] int firstCarrierFrom(const Roles& roles, int op, int depth = 0);
// log2(x) within 0.02 of a whole number (x finite and positive).
[[nodiscard]] bool isNearPowerOfTwo(double x);
[[nodiscard]] bool isNearThreeTimesPowerOfTwo(double x);

class Builder;
// The operator moves, operator by operator, then the operator pair moves.
void appendOperatorMoves(Builder& b, const CatalogueFrame& frame);
// The oscillator block: FM depth, feedback, fold, detune, range, algorithm and custom graph.
void appendOscillatorMoves(Builder& b, const CatalogueFrame& frame);

// The sub oscillator and noise, the filter, the envelopes, and (last in the catalogue) the voice.
void appendSubNoiseMoves(Builder& b, const CatalogueFrame& frame);
void appendFilterMoves(Builder& b, const CatalogueFrame& frame);
void appendEnvelopeMoves(Builder& b, const CatalogueFrame& frame);
// The LFOs, function generators and sequencer that some routing uses.
void appendModulatorMoves(Builder& b, const CatalogueFrame& frame);
// The effects, by identity; some ranges are bounded by the parent's values.
void appendEffectMoves(Builder& b, const CatalogueFrame& frame, const Genome& parent);
void appendVoiceMoves(Builder& b, const CatalogueFrame& frame);
// Other filter types of the same response family and build as `type`, ascending.
[[nodiscard]] std::vector<int> filterFlavours(int type);

// Stock algorithms close to and far from algorithm a (0..9); both empty for any other index.
struct AlgorithmNeighbours {
    std::vector<int> near;
    std::vector<int> far;
};
[[nodiscard]] const AlgorithmNeighbours& algorithmNeighbours(int a);

} // namespace zorvalinth::genetics::detail
