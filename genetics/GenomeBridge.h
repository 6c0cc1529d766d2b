#pragma once

#include "genetics/Genome.h"

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics {

// The two bridges between the live parameter store and genetics' copies. Main thread only.

// The live sound as a Genome of generation 0 and seed 0: the plain value of every parameter
// breeding may touch (no hidden, global, frozen or uncategorised ones), the routing rows in
// order, the graph of the algorithm in force and the effect order.
[[nodiscard]] Genome captureGenome(const ParameterRig& rig);

// Makes the rig sound like the Genome through host-visible edits: the custom graph masks when
// its algorithm is "Custom", the algorithm, every other value in id order, then the routings in
// the Genome's order. Values equal to the stored ones and matching rows cause no event, so
// applying the same Genome twice is quiet the second time. The effect order is never written.
void applyGenome(ParameterRig& rig, const Genome& genome);

// One edit of one parameter: clamped, and when it differs from the stored value bracketed by a
// gesture and followed by a change-counter raise so that the editor redraws it.
void applyValue(ParameterRig& rig, uint32_t id, double value);

} // namespace zorvalinth::genetics
