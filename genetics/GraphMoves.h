#pragma once

#include "genetics/Move.h"

#include <cstdint>
#include <vector>

namespace zorvalinth::genetics::detail {

// Changes the FM graph of a child: writes both graph bytes and the Algorithm parameter that
// matches them (a stock algorithm, else Custom), books the graph Change, then repairs levels so
// that the loudness of carriers that stop being heard passes to those that start, FM has some
// amount when there are edges, and at least one edge is an audible FM path.
void setGraph(Genome& genome, const ParameterRig* rig, uint8_t edges, uint8_t audible, Rng& rng);

// Stock algorithm `algorithms[weightedPick(weights)]`.
[[nodiscard]] MoveApply algorithmStep(const ParameterRig* rig, std::vector<int> algorithms,
                                      std::vector<double> weights);
// Operator `op` heard as well.
[[nodiscard]] MoveApply makeAudibleStep(const ParameterRig* rig, int op);
// Edge `edge` (0..5) added; its modulating operator `from` brought to a moderate level.
[[nodiscard]] MoveApply addEdgeStep(const ParameterRig* rig, int edge, int from);
// The graph bytes as they were at build time minus the removed edge.
[[nodiscard]] MoveApply removeEdgeStep(const ParameterRig* rig, uint8_t edges, uint8_t audible);

} // namespace zorvalinth::genetics::detail
