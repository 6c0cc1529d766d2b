#include "genetics/Move.h"

#include "genetics/RigQueries.h"

namespace zorvalinth::genetics::detail {

void writeValue(Genome& genome, const ParameterRig* rig, uint32_t id, double x) {
    const double old = genome.get(id, 0.0);
    const double value = clampFor(rig, id, x);
    genome.set(id, value);
    genome.changes.push_back({Change::Value, id, 0, old, value, 1, {}});
}

} // namespace zorvalinth::genetics::detail
