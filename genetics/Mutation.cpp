#include "genetics/Mutation.h"

#include "core/ParameterIds.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/RoutingMoves.h"
#include "genetics/ValueMoves.h"
#include "presets/VoiceModeWords.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <span>
#include <string>
#include <utility>

namespace zorvalinth::genetics {
namespace detail {
namespace {

// The ids the child and its parent moved, as every candidate of a pick asks about them: a table
// for the parameter ids, the sets themselves beyond it.
class TouchedIds {
public:
    void mark(const Genome& child, const Genome& parent) {
        for (const uint32_t id : marked_)
            marks_[id] = 0;
        marked_.clear();
        child_ = &child;
        parent_ = &parent;
        const auto markAll = [this](const std::set<uint32_t>& ids, uint8_t bit) {
            for (const uint32_t id : ids)
                if (id < kTableSize) {
                    marks_[id] |= bit;
                    marked_.push_back(id);
                }
        };
        markAll(parent.touched, kParent);
        markAll(child.touched, kChild);
    }
    [[nodiscard]] bool byChild(uint32_t id) const {
        return id < kTableSize ? (marks_[id] & kChild) != 0 : child_->touched.count(id) != 0;
    }
    [[nodiscard]] bool byParent(uint32_t id) const {
        return id < kTableSize ? (marks_[id] & kParent) != 0 : parent_->touched.count(id) != 0;
    }

private:
    static constexpr uint32_t kTableSize = 16384;
    static constexpr uint8_t kChild = 1;
    static constexpr uint8_t kParent = 2;
    std::vector<uint8_t> marks_ = std::vector<uint8_t>(kTableSize, 0);
    std::vector<uint32_t> marked_;
    const Genome* child_ = nullptr;
    const Genome* parent_ = nullptr;
};

double candidateWeight(Category category, double weight, std::span<const uint32_t> ids,
                       MoveGroup group, const Genome& child, const Context& context,
                       const Scales& scales, const TouchedIds& touched) {
    if (category < 0 || category >= kCategoryCount ||
        !context.categoryEnabled[static_cast<size_t>(category)])
        return 0.0;
    double w = weight;
    for (const uint32_t id : ids) {
        if (touched.byChild(id)) return 0.0;
        if (touched.byParent(id)) w *= 0.5;
    }
    if (group != kGroupNone) {
        w *= scales.groupFactor;
        const auto used = child.groupUses.find(group);
        if (used != child.groupUses.end() && used->second >= scales.gen) return 0.0;
    }
    return w;
}

double candidateWeight(const Move& m, const Genome& child, const Context& context,
                       const Scales& scales, const TouchedIds& touched) {
    return candidateWeight(m.category, m.weight, m.ids, m.group, child, context, scales, touched);
}

// Every candidate move of the child in catalogue order, weighted as collectMoves weighs them:
// the value moves, the single routing adds (kept light until one is picked), then the other
// routing moves. Its buffers are reused from pick to pick.
class Catalogue {
public:
    void collect(const Genome& child, const Roles& roles, const Context& context,
                 const Scales& scales, const Genome& parent) {
        values_.clear();
        collectValueMoves(child, roles, context, scales, parent, values_);
        collectRoutingCatalogue(child, roles, context, scales, parent, adds_, routings_);
        touched_.mark(child, parent);
        for (Move& m : values_)
            m.weight = candidateWeight(m, child, context, scales, touched_);
        for (RoutingAdd& a : adds_)
            a.weight = candidateWeight(Modulation, a.weight, std::span(&a.target, 1), kGroupNone,
                                       child, context, scales, touched_);
        for (Move& m : routings_)
            m.weight = candidateWeight(m, child, context, scales, touched_);
    }

    // Calls f(category, weight, flag) for every move in catalogue order.
    template <class F> void forEach(F f) const {
        for (const Move& m : values_)
            f(m.category, m.weight, m.flag);
        for (const RoutingAdd& a : adds_)
            f(Modulation, a.weight, a.flag);
        for (const Move& m : routings_)
            f(m.category, m.weight, m.flag);
    }

    // The move at catalogue position i, made now when it is a routing add.
    [[nodiscard]] Move take(size_t i, const Context& context, const Scales& scales) {
        if (i < values_.size()) return std::move(values_[i]);
        i -= values_.size();
        if (i < adds_.size()) return addMove(context, scales, adds_[i]);
        return std::move(routings_[i - adds_.size()]);
    }

private:
    std::vector<Move> values_;
    std::vector<RoutingAdd> adds_;
    std::vector<Move> routings_;
    TouchedIds touched_;
};

// Reflects a position stepped past either end of 0..1 back inside.
double reflectUnit(double n) {
    if (n > 1.0) n = 2.0 - n;
    if (n < 0.0) n = std::max(-n, 0.0);
    return std::min(n, 1.0);
}

// The working state of one child while its moves are picked and applied.
class Breeding {
public:
    Breeding(Genome& child, const Genome& parent, const Context& context, const Scales& scales,
             Rng& rng)
        : child_(child), parent_(parent), context_(context), scales_(scales), rng_(rng) {}

    bool pickFocusMove(Category focus) {
        return pick([focus](Category category, bool) { return category == focus; });
    }
    bool pickAnyMove() {
        return pick([](int32_t, bool) { return true; });
    }
    bool pickFlaggedMove() {
        return pick([](int32_t, bool flag) { return flag; });
    }

    [[nodiscard]] bool flagged() const noexcept { return flagged_; }
    // The first five labels, leaving out a voice mode the child does not play in the end (a
    // later move or the level rule may have taken it back).
    [[nodiscard]] std::string description() const {
        const int mode = roundedValue(child_, idOf(param::kVoiceMode));
        std::string text;
        int told = 0;
        for (const std::string& label : labels_) {
            if (told == 5) break;
            if (!wordsTrueOfVoiceMode(label, mode)) continue;
            text += (told++ ? ", " : "") + label;
        }
        return text;
    }

private:
    // Candidates and Roles are rebuilt for every pick, so each move sees the ones before it.
    template <class Filter> bool pick(Filter passes) {
        const Roles roles = analyseRoles(child_);
        catalogue_.collect(child_, roles, context_, scales_, parent_);
        std::array<double, kCategoryCount> usesFactor{};
        for (size_t c = 0; c < usesFactor.size(); ++c)
            usesFactor[c] = std::pow(0.5, categoryUses_[c]);
        weights_.clear();
        catalogue_.forEach([&](Category category, double weight, bool flag) {
            // A positive weight means a valid category.
            weights_.push_back(weight > 0.0 && passes(category, flag)
                                   ? weight * usesFactor[static_cast<size_t>(category)]
                                   : 0.0);
        });
        const int chosen = weightedPick(rng_, weights_);
        if (chosen < 0) return false;
        applyMove(catalogue_.take(static_cast<size_t>(chosen), context_, scales_));
        return true;
    }

    void applyMove(const Move& m) {
        m.apply(child_, rng_);
        child_.touched.insert(m.ids.begin(), m.ids.end());
        if (m.group != kGroupNone) ++child_.groupUses[m.group];
        ++categoryUses_[static_cast<size_t>(m.category)];
        flagged_ = flagged_ || m.flag;
        if (!m.label.empty()) labels_.push_back(m.label);
    }

    Genome& child_;
    const Genome& parent_;
    const Context& context_;
    const Scales& scales_;
    Rng& rng_;
    std::array<int32_t, kCategoryCount> categoryUses_{};
    Catalogue catalogue_;
    std::vector<double> weights_;
    bool flagged_ = false;
    std::vector<std::string> labels_;
};

} // namespace

std::vector<Move> collectMoves(const Genome& child, const Roles& roles, const Context& context,
                               const Scales& scales, const Genome& parent) {
    std::vector<Move> moves;
    moves.reserve(1024); // a busy sound's catalogue: no regrowth while it is built
    collectValueMoves(child, roles, context, scales, parent, moves);
    collectRoutingMoves(child, roles, context, scales, parent, moves);
    TouchedIds touched;
    touched.mark(child, parent);
    for (Move& m : moves)
        m.weight = candidateWeight(m, child, context, scales, touched);
    return moves;
}

void jitter(Genome& child, const Roles& roles, const Context& context, const Scales& scales,
            int count, Rng& rng) {
    std::vector<uint32_t> ids;
    for (const auto& [id, value] : child.values)
        if (!child.touched.count(id) && isJitterable(child, roles, context, id)) ids.push_back(id);

    // Fisher-Yates from the last index down, j = uniformInt(0, i), one draw for each i >= 1:
    // the shuffle is fixed here so that a seed means one child on every machine.
    for (size_t i = ids.size(); i-- > 1;)
        std::swap(ids[i], ids[static_cast<size_t>(uniformInt(rng, 0, static_cast<int>(i)))]);

    const size_t n = std::min(ids.size(), static_cast<size_t>(std::max(count, 0)));
    for (size_t i = 0; i < n; ++i) {
        const uint32_t id = ids[i];
        const double old = child.get(id, 0.0);
        const double u1 = unitDraw(rng);
        const double u2 = unitDraw(rng);
        const double sign = u1 < 0.5 ? 1.0 : -1.0;
        const double delta = (0.01 + 0.02 * u2) * sign * scales.stepScale;
        const double n01 = reflectUnit(normalizedOf(context.rig, id, old) + delta);
        const double value = valueAt(context.rig, id, n01);
        child.set(id, value);
        child.changes.push_back(Change{Change::Value, id, 0, old, value, 0, {}});
    }
}

} // namespace detail

void mutate(Genome& child, const Genome& parent, const Genome& root, int index, Category focus,
            const Context& context) {
    child = parent;
    child.generation = parent.generation + 1;
    child.changes.clear();
    child.touched.clear();
    child.description.clear();
    child.seed = detail::childSeed(parent.seed, index);
    detail::Rng rng(child.seed);
    const detail::Scales scales = detail::scalesFor(child.generation);

    const int moves = detail::uniformInt(rng, scales.movesMin, scales.movesMax);
    const int jitterCount = detail::uniformInt(rng, scales.jitterMin, scales.jitterMax);

    detail::Breeding breeding(child, parent, context, scales, rng);
    int i = 0;
    for (int focused = 0; i < moves && focused < 2 && breeding.pickFocusMove(focus); ++focused)
        ++i;
    while (i < moves && breeding.pickAnyMove())
        ++i;
    if (!breeding.flagged()) (void)breeding.pickFlaggedMove();

    detail::jitter(child, analyseRoles(child), context, scales, jitterCount, rng);
    detail::runGuards(child, parent, root, context);
    child.description = breeding.description();
}

std::vector<CategoryWeight> categoryWeights(const Genome& genome, const Context& context) {
    static constexpr std::array<double, kCategoryCount> kFocusWeights{5, 3, 1.5, 3, 3, 4, 2, 0.6};
    const detail::Scales scales = detail::scalesFor(genome.generation + 1);
    detail::Catalogue catalogue;
    catalogue.collect(genome, analyseRoles(genome), context, scales, genome);
    std::array<double, kCategoryCount> sums{};
    catalogue.forEach([&sums](Category category, double weight, bool) {
        if (weight > 0.0) sums[static_cast<size_t>(category)] += weight;
    });
    std::vector<CategoryWeight> out;
    for (int c = 0; c < kCategoryCount; ++c)
        if (sums[static_cast<size_t>(c)] > 0.0)
            out.push_back({static_cast<Category>(c), kFocusWeights[static_cast<size_t>(c)]});
    return out;
}

} // namespace zorvalinth::genetics
