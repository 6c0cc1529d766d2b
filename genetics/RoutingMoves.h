#pragma once

#include "genetics/Move.h"
#include "genetics/RoutingRules.h"
#include "genetics/Scales.h"

#include <cstdint>
#include <string>
#include <vector>

namespace zorvalinth {
class ParameterRig;
}

namespace zorvalinth::genetics {
struct Roles;
}

namespace zorvalinth::genetics::detail {

// The catalogue of routing moves of a child under mutation: routings to add (single ones and
// whole modulation set-ups), to rescale and to remove, appended to `out` in a fixed order that
// seeded children depend on. Every move is a Modulation move without a group. Only routings the
// rig accepts are offered.
void collectRoutingMoves(const Genome& g, const Roles& roles, const Context& ctx,
                         const Scales& scales, const Genome& parent, std::vector<Move>& out);

// A routing the catalogue offers to add, without its label and apply: breeding builds a few
// hundred of these for every pick and makes a Move only of the one it picks.
struct RoutingAdd {
    uint8_t source = 0;
    uint32_t target = 0;
    double weight = 0.0;
    bool flag = true;
    DepthRange range;
};

// The same catalogue with the single adds kept as RoutingAdds (in catalogue order, ahead of
// `others`), and `others` holding the compound, depth and removal moves in catalogue order.
// Both are cleared first.
void collectRoutingCatalogue(const Genome& g, const Roles& roles, const Context& ctx,
                             const Scales& scales, const Genome& parent,
                             std::vector<RoutingAdd>& adds, std::vector<Move>& others);
// The Move collectRoutingMoves makes of `add`; ctx must outlive it.
[[nodiscard]] Move addMove(const Context& ctx, const Scales& scales, const RoutingAdd& add);

struct WeightedSource {
    uint8_t source = 0;
    double weight = 0.0;
};
struct WeightedTarget {
    uint32_t id = 0;
    double weight = 0.0;
};

// Sources a routing may be added from, in catalogue order.
[[nodiscard]] std::vector<WeightedSource>
routingSources(const Genome& g, const Context& ctx, const Scales& scales, const Genome& parent);
// Targets a routing may be added to, in catalogue order.
[[nodiscard]] std::vector<WeightedTarget> routingTargets(const Genome& g, const Roles& roles,
                                                         const Context& ctx);

// Genetics' short names of sources and targets in move labels ("Wheel", "CC 74", "Op2 FM").
[[nodiscard]] std::string sourceName(const ParameterRig* rig, int source);
[[nodiscard]] std::string targetName(const ParameterRig* rig, uint32_t id);

// The key-tracked operators that take part in the sound, in order.
[[nodiscard]] std::vector<int> pitchOperators(const Roles& roles);
// The semitone patterns of the sequencer arpeggio.
[[nodiscard]] const std::vector<std::vector<int>>& arpeggioPatterns();

// The compound routing moves (vibratos, pitch blip, arpeggio, tremolos), in catalogue order.
void appendCompoundRoutingMoves(const Genome& g, const Roles& roles, const Context& ctx,
                                const Scales& scales, const Genome& parent, std::vector<Move>& out);

// Adds or overwrites the routing and books it as added, by a move.
void addRouting(Genome& g, uint8_t source, uint32_t target, double depth);
// The rig accepts every routing of `source` into `targets`.
[[nodiscard]] bool canRouteAll(const ParameterRig* rig, uint8_t source,
                               const std::vector<uint32_t>& targets);

} // namespace zorvalinth::genetics::detail
