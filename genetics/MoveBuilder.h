#pragma once

#include "genetics/Move.h"
#include "genetics/Scales.h"
#include "genetics/ValueSteps.h"

#include <string>
#include <utility>
#include <vector>

namespace zorvalinth::genetics {
struct Roles;
}

namespace zorvalinth::genetics::detail {

// Wraps the steps of the value-move catalogue into Moves and keeps those with a positive weight.
// Lives for one run of the catalogue; holds its arguments by reference.
class Builder {
public:
    Builder(const Genome& genome, const Roles& roles, const Context& context, const Scales& scales,
            std::vector<Move>& out)
        : genome_(genome), roles_(roles), context_(context), scales_(scales), out_(out) {}

    // A move on one parameter: read the child's value, step it, clamp, store, book the Change.
    // The step is called as step(genome, rng, old) and returns the proposed value.
    template <class F>
    void param(Category category, double weight, uint32_t id, std::string label, F step, bool flag,
               MoveGroup group) {
        Move m = makeMove(category, weight, {id}, std::move(label), flag, group);
        m.apply = [id, step = std::move(step), rig = context_.rig](Genome& g, Rng& rng) {
            // Steps never write the Genome, so writeValue books the same old value.
            writeValue(g, rig, id, step(g, rng, g.get(id, 0.0)));
        };
        push(std::move(m));
    }

    // A move on several parameters whose callable is its own apply (it writes through
    // writeValue and captures its own rig pointer).
    template <class F>
    void compound(Category category, double weight, std::vector<uint32_t> ids, std::string label,
                  F apply, bool flag, MoveGroup group) {
        Move m = makeMove(category, weight, std::move(ids), std::move(label), flag, group);
        m.apply = std::move(apply);
        push(std::move(m));
    }

    // Keeps the move when its weight is above 0 (NaN is not).
    void push(Move&& move);

    // The effect adders: nothing for an idle parameter, else a flagged, ungrouped Effects move
    // with a bounded additive step over [a, b) or a bounded ratio step over [a, b], both scaled
    // by the generation's step factor and clamped to [lo, hi].
    void addEffectStep(double weight, uint32_t id, const std::string& label, double a, double b,
                       double lo, double hi);
    void addEffectRatioStep(double weight, uint32_t id, const std::string& label, double a,
                            double b, double lo, double hi);

    [[nodiscard]] const Genome& genome() const noexcept { return genome_; }
    [[nodiscard]] const Roles& roles() const noexcept { return roles_; }
    [[nodiscard]] const Context& context() const noexcept { return context_; }
    [[nodiscard]] const Scales& scales() const noexcept { return scales_; }

private:
    static Move makeMove(Category category, double weight, std::vector<uint32_t> ids,
                         std::string label, bool flag, MoveGroup group);

    const Genome& genome_;
    const Roles& roles_;
    const Context& context_;
    const Scales& scales_;
    std::vector<Move>& out_;
};

} // namespace zorvalinth::genetics::detail
