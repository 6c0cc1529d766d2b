#pragma once

#include "genetics/Genome.h"
#include "genetics/Random.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics::detail {

// Performs a move on a child Genome, drawing from the child's generator.
using MoveApply = std::function<void(Genome&, Rng&)>;

// One candidate change of a child: labelled, weighted, and carrying its own apply callable that
// holds copies of everything it captured when the catalogue built it.
struct Move {
    int32_t category = Operators;
    double weight = 0.0;
    bool flag = true;  // counts for "every child gets at least one flagged move"
    int32_t group = 0; // 0: none; else a family whose uses are counted and capped
    std::vector<uint32_t> ids;
    std::string label;
    MoveApply apply;
};

// The write of every multi-parameter move: clamps x to the parameter's range (x unchanged for
// an id the rig does not know), stores it and books a value Change from the old value (0 when
// missing), also when nothing changed.
void writeValue(Genome& genome, const ParameterRig* rig, uint32_t id, double x);

} // namespace zorvalinth::genetics::detail
