#pragma once

#include "genetics/Genome.h"
#include "genetics/Move.h"
#include "genetics/Scales.h"

#include <vector>

namespace zorvalinth::genetics {

struct Roles;

// Breeds child `index` of `parent`: labelled moves picked by weight (the first ones from the
// focus category), a little jitter, then the guard pass against the parent and the tree's root.
// The same parent, index, focus, root and toggles always give the same child.
void mutate(Genome& child, const Genome& parent, const Genome& root, int index, Category focus,
            const Context& context);

struct CategoryWeight {
    Category category = Operators;
    double weight = 0.0;
};

// The categories a child of `genome` could be focused on, each with its focus weight; empty
// when no move is possible.
[[nodiscard]] std::vector<CategoryWeight> categoryWeights(const Genome& genome,
                                                          const Context& context);

namespace detail {

// Every candidate move of the child, weighted for this pick: disabled categories and ids the
// child already moved weigh 0, ids the parent moved count half, group moves are boosted and then
// capped by their uses along the lineage.
[[nodiscard]] std::vector<Move> collectMoves(const Genome& child, const Roles& roles,
                                             const Context& context, const Scales& scales,
                                             const Genome& parent);

// Nudges `count` untouched, jitterable parameters of the child by a small random step along
// their taper, booking each nudge.
void jitter(Genome& child, const Roles& roles, const Context& context, const Scales& scales,
            int count, Rng& rng);

} // namespace detail
} // namespace zorvalinth::genetics
