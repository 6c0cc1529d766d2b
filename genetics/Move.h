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

// The families of moves a Move counts in: the uses of each in one child are counted and capped
// (the generation's cap on each family, Mutation). A new family takes the next free number.
enum MoveGroup : int32_t {
    kGroupNone = 0, // counted in no family
    kGroupGraph = 1,
    kGroupFilterSwitch = 2,
    kGroupEffectSwitch = 3,
    kGroupEffectMode = 4,
    kGroupOutputStage = 5,
    kGroupVoiceMode = 6,
    kGroupFrequencyMode = 7,
    kGroupModulatorMode = 8,
};

// Performs a move on a child Genome, drawing from the child's generator.
using MoveApply = std::function<void(Genome&, Rng&)>;

// One candidate change of a child: labelled, weighted, and carrying its own apply callable that
// holds copies of everything it captured when the catalogue built it.
struct Move {
    Category category = Operators;
    double weight = 0.0;
    bool flag = true; // counts for "every child gets at least one flagged move"
    MoveGroup group = kGroupNone;
    std::vector<uint32_t> ids;
    std::string label;
    MoveApply apply;
};

// The write of every multi-parameter move: clamps x to the parameter's range (x unchanged for
// an id the rig does not know), stores it and books a value Change from the old value (0 when
// missing), also when nothing changed.
void writeValue(Genome& genome, const ParameterRig* rig, uint32_t id, double x);

} // namespace zorvalinth::genetics::detail
