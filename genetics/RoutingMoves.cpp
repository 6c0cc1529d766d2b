// The routing-move catalogue: sources and targets of added routings, the add, depth and
// removal moves, and the labels they carry.

#include "genetics/RoutingMoves.h"
#include "genetics/Internal.h"

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/RoutingRules.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr size_t kMaxRowsForAdds = 40;
constexpr bool kByMove = true;

bool categoryEnabled(const Context& ctx, uint32_t id) {
    const int c = categoryOf(id);
    return c >= 0 && ctx.categoryEnabled[static_cast<size_t>(c)];
}

Move routingMove(double weight, bool flag, uint32_t target, std::string label) {
    Move m;
    m.category = Modulation;
    m.weight = weight;
    m.flag = flag;
    m.ids = {target};
    m.label = std::move(label);
    return m;
}

std::string pairLabel(const ParameterRig* rig, uint8_t s, uint32_t t) {
    return sourceName(rig, s) + " -> " + targetName(rig, t);
}

// Offers the pair when breeding may route it, the cheapest refusals first. A target an earlier
// move of this child touched is never offered (such a pair would weigh nothing).
void offerAdd(const Genome& g, const Roles& roles, const Context& ctx, const WeightedSource& ws,
              const WeightedTarget& wt, std::vector<RoutingAdd>& adds) {
    const uint8_t s = ws.source;
    const uint32_t t = wt.id;
    if (g.hasRouting(s, t)) return;
    const DepthRange r = depthRange(g, roles, ctx, s, t);
    if (!r.valid || !(maxRoutingDepth(g, roles, s, t) > 0.0) || !ctx.rig->canRoute(s, t)) return;
    adds.push_back(
        {s, t, ws.weight * 0.25 * wt.weight * routingAffinity(s, t, roles), !isPlayerSource(s), r});
}

bool isTriggerInput(uint32_t t) {
    for (const p::ParamId id : {p::kFnCycle1, p::kFnIn1, p::kFnTrig1, p::kFnCycle2, p::kFnIn2,
                                p::kFnTrig2, p::kSqClock, p::kSqReset})
        if (t == idOf(id)) return true;
    return false;
}

void appendDepthMoves(const Genome& g, const Context& ctx, std::vector<Move>& out) {
    for (const ModRouting& row : g.routings) {
        const uint8_t s = row.source;
        const uint32_t t = row.targetId;
        if (std::fabs(std::fabs(row.depth) - 1.0) < 1e-9 || isTriggerInput(t) ||
            !categoryEnabled(ctx, t))
            continue;
        Move m = routingMove(1.0, !isControllerSource(s), t, pairLabel(ctx.rig, s, t) + " depth");
        m.apply = [s, t](Genome& h, Rng& rng) {
            const ModRouting* found = h.findRouting(s, t);
            if (!found) return;
            const double old = found->depth;
            const double x = (0.7 + 0.7 * unitDraw(rng)) * old;
            const double cap = maxRoutingDepth(h, analyseRoles(h), s, t);
            const double y = x < -cap ? -cap : std::min(cap, x);
            if (std::fabs(y) < 0.02) {
                h.removeRouting(s, t);
                h.changes.push_back(Change{Change::RoutingRemoved, t, s, old, 0.0, 1, {}});
                return;
            }
            for (ModRouting& r : h.routings) // the row findRouting found: the first of the pair
                if (r.source == s && r.targetId == t) {
                    r.depth = y;
                    break;
                }
            h.changes.push_back(Change{Change::RoutingDepth, t, s, old, y, 1, {}});
        };
        out.push_back(std::move(m));
    }
}

void appendRemovalMoves(const Genome& g, const Context& ctx, std::vector<Move>& out) {
    const uint32_t cutoff = idOf(p::kFilterFreq);
    const bool lowCutoff = normalizedOf(ctx.rig, cutoff, g.get(cutoff, 0.0)) < 0.4;
    for (const ModRouting& row : g.routings) {
        const uint8_t s = row.source;
        const uint32_t t = row.targetId;
        if (s == source::kVelocity || s == source::kNote || !categoryEnabled(ctx, t)) continue;
        if (t == cutoff && row.depth > 0.0 && lowCutoff) continue; // it holds a low filter open
        Move m = routingMove(0.5, !isControllerSource(s), t, "no " + pairLabel(ctx.rig, s, t));
        m.apply = [s, t](Genome& h, Rng&) {
            const ModRouting* found = h.findRouting(s, t);
            const double old = found ? found->depth : 0.0;
            h.removeRouting(s, t);
            h.changes.push_back(Change{Change::RoutingRemoved, t, s, old, 0.0, 1, {}});
        };
        out.push_back(std::move(m));
    }
}

uint8_t leastUsedMacro(const Genome& g) {
    uint8_t best = source::kMacro1;
    for (uint8_t s = source::kMacro1 + 1; s <= source::kMacro4; ++s)
        if (g.countFrom(s) < g.countFrom(best)) best = s;
    return best;
}

bool usesAnyCc(const Genome& g) {
    for (uint8_t s = source::kCc1; s <= source::kCc5; ++s)
        if (g.usesSource(s)) return true;
    return false;
}

void appendEffectTargets(const Genome& g, const Roles& roles, const Context& ctx,
                         const std::function<void(uint32_t, double)>& add) {
    for (int k = 0; k < 6; ++k) {
        const uint32_t b = idOf(p::effectBypass(k));
        if (g.get(b, 0.0) >= 0.5) continue;
        add(b + 1, 1.5);
        for (uint32_t id = b + 2; id <= b + 31; ++id) {
            const ParameterDescriptor* d = descriptorOf(ctx.rig, id);
            if (d && !d->stepped && d->modulatable && !isFrozen(id) && !isIdle(g, roles, id))
                add(id, 0.5);
        }
    }
}

} // namespace

void addRouting(Genome& g, uint8_t source, uint32_t target, double depth) {
    g.setRouting(source, target, depth);
    g.changes.push_back(Change{Change::RoutingAdded, target, source, 0.0, depth, 1, {}});
}

bool canRouteAll(const ParameterRig* rig, uint8_t source, const std::vector<uint32_t>& targets) {
    return rig && std::all_of(targets.begin(), targets.end(),
                              [&](uint32_t t) { return rig->canRoute(source, t); });
}

std::vector<WeightedSource> routingSources(const Genome& g, const Context&, const Scales& scales,
                                           const Genome& parent) {
    using namespace source;
    std::vector<WeightedSource> out;
    const auto add = [&](uint8_t s, double w) {
        if (g.countFrom(s) < kMaxRowsFromSource) out.push_back({s, w});
    };
    const auto u = [&](uint8_t s) { return parent.usesSource(s) ? 1.5 : 1.0; };
    add(kEnv2, 5 * u(kEnv2));
    add(kVelocity, 5 * u(kVelocity));
    add(leastUsedMacro(g), 4);
    add(kLfo1, 3 * u(kLfo1));
    add(kLfo2, 2 * u(kLfo2));
    add(kNote, 3 * u(kNote));
    add(kWheel, 3 * u(kWheel));
    add(kEnv1, 2);
    add(kFunc1, 2 * u(kFunc1));
    add(kFunc2, u(kFunc2));
    add(kSeq, (scales.boldness + 1) * u(kSeq));
    add(kPressure, parent.usesSource(kPressure) || parent.usesSource(kSlide) ? 3 : 1);
    if (usesAnyCc(parent))
        for (uint8_t s = kCc1; s <= kCc5; ++s)
            add(s, parent.usesSource(s) ? 1.5 : 0.5);
    return out;
}

std::vector<WeightedTarget> routingTargets(const Genome& g, const Roles& roles,
                                           const Context& ctx) {
    std::vector<WeightedTarget> out;
    const uint32_t cutoff = idOf(p::kFilterFreq);
    const auto add = [&](uint32_t id, double w) {
        const int limit = id == cutoff ? 4 : 3;
        if (categoryEnabled(ctx, id) && g.countTo(id) < limit) out.push_back({id, w});
    };
    const auto addId = [&](p::ParamId id, double w) { add(idOf(id), w); };

    if (roundedValue(g, idOf(p::kFilterType)) != 0) {
        addId(p::kFilterFreq, 5);
        addId(p::kFilterQ, 1.5);
        addId(p::kFilterDrive, 1.5);
    }
    for (int op = 0; op < kOperatorCount; ++op) {
        const auto o = static_cast<size_t>(op);
        if (roles.isolated[o]) continue;
        if (roles.modulator[o] && roles.xmod >= 0.1 && 1.0 - roles.level[o] >= 0.08)
            addId(p::level(op), 4);
        else if (roles.carrier[o])
            addId(p::level(op), 2);
        addId(p::warp(op), 3);
    }
    bool heardCarrier = false;
    for (size_t o = 0; o < kOperatorCount; ++o)
        heardCarrier = heardCarrier || (roles.carrier[o] && roles.level[o] >= kAudibleLevel);
    if (heardCarrier) addId(p::kFold, 3);
    if (roles.graphEdges != 0) addId(p::kXmod, 3);
    if (!isIdle(g, roles, idOf(p::kRegen))) addId(p::kRegen, 1.5);
    addId(p::kDetune, 1);
    if (g.get(idOf(p::kSubLevel), 0.0) >= 10.0 ||
        (roles.keyTracked[0] && isNearPowerOfTwo(roles.ratio[0])))
        addId(p::kSubLevel, 2);
    addId(p::kNoiseLevel, 1.5);
    appendEffectTargets(g, roles, ctx, add);
    for (int j = 0; j < 2; ++j) {
        if (!g.usesSource(static_cast<uint8_t>(source::kLfo1 + j))) continue;
        addId(p::lfoParam(j, p::kLfoLevel1), 1);
        if (g.get(idOf(p::lfoParam(j, p::kLfoSync1)), 0.0) < 0.5)
            addId(p::lfoParam(j, p::kLfoRate1), 0.7);
    }
    if (g.usesSource(source::kEnv2)) {
        addId(p::kEgDecay2, 0.5);
        addId(p::kEgAttack2, 0.3);
        addId(p::kEgLevel2, 0.5);
        addId(p::kEgSustain2, 0.3);
    }
    addId(p::kEgDecay1, 0.5);
    addId(p::kEgRelease1, 0.3);
    for (int k = 0; k < 2; ++k)
        if (g.usesSource(static_cast<uint8_t>(source::kFunc1 + k))) {
            addId(p::functionParam(k, p::kFnRise1), 0.5);
            addId(p::functionParam(k, p::kFnFall1), 0.5);
        }
    if (g.usesSource(source::kSeq)) {
        addId(p::kSqLevel, 1.0);
        addId(p::kSqRate, 0.3);
    }
    return out;
}

void collectRoutingCatalogue(const Genome& g, const Roles& roles, const Context& ctx,
                             const Scales& scales, const Genome& parent,
                             std::vector<RoutingAdd>& adds, std::vector<Move>& others) {
    adds.clear();
    others.clear();
    if (!ctx.categoryEnabled[Modulation]) return;
    if (countChanges(g, Change::RoutingAdded) < scales.maxRoutingAdds &&
        g.routings.size() < kMaxRowsForAdds) {
        // Fewer than 40 rows and at most five rows a move: the rig's 4096 is never reached.
        std::vector<WeightedTarget> targets = routingTargets(g, roles, ctx);
        std::erase_if(targets, [&g](const WeightedTarget& t) { return g.touched.count(t.id); });
        if (ctx.rig)
            for (const WeightedSource& s : routingSources(g, ctx, scales, parent))
                for (const WeightedTarget& t : targets)
                    offerAdd(g, roles, ctx, s, t, adds);
        appendCompoundRoutingMoves(g, roles, ctx, scales, parent, others);
    }
    if (countChanges(g, Change::RoutingDepth) < scales.maxDepthChanges)
        appendDepthMoves(g, ctx, others);
    if (countChanges(g, Change::RoutingRemoved) < scales.maxRoutingRemovals)
        appendRemovalMoves(g, ctx, others);
}

Move addMove(const Context& ctx, const Scales& scales, const RoutingAdd& add) {
    const uint8_t s = add.source;
    const uint32_t t = add.target;
    Move m = routingMove(add.weight, add.flag, t, pairLabel(ctx.rig, s, t));
    m.apply = [&ctx, s, t, r = add.range, step = std::min(2.0, scales.stepScale)](Genome& h,
                                                                                  Rng& rng) {
        const Roles now = analyseRoles(h);
        wakeSource(h, ctx, s, rng);
        const double x = r.lo + unitDraw(rng) * (r.hi - r.lo);
        const double m = step * x;
        const double magnitude = std::min(maxRoutingDepth(h, now, s, t), m);
        const int sign = r.sign != 0 ? r.sign : randomSign(rng);
        addRouting(h, s, t, sign * magnitude);
    };
    return m;
}

void collectRoutingMoves(const Genome& g, const Roles& roles, const Context& ctx,
                         const Scales& scales, const Genome& parent, std::vector<Move>& out) {
    std::vector<RoutingAdd> adds;
    std::vector<Move> others;
    collectRoutingCatalogue(g, roles, ctx, scales, parent, adds, others);
    for (const RoutingAdd& add : adds)
        out.push_back(addMove(ctx, scales, add));
    std::move(others.begin(), others.end(), std::back_inserter(out));
}

std::string sourceName(const ParameterRig* rig, int s) {
    using namespace source;
    if (s == kEnv1 || s == kEnv2) return "Env " + std::to_string(s);
    if (s == kLfo1 || s == kLfo2) return "LFO " + std::to_string(s - 2);
    if (s == kVelocity) return "Velocity";
    if (s == kNote) return "Note";
    if (s == kWheel) return "Wheel";
    if (s >= kMacro1 && s <= kMacro4)
        return rig ? rig->displayName(idOf(p::macro(s - kMacro1))) : "?";
    if (s == kPressure) return "Pressure";
    if (s == kBend) return "Bend";
    if (s >= kCc1 && s <= kCc5) {
        const ParameterState* cc = rig ? rig->find(idOf(p::ccNumber(s - kCc1))) : nullptr;
        return "CC " + (cc ? cc->descriptor->formatValue(cc->plain()) : std::to_string(s - 17));
    }
    if (s == kFunc1 || s == kFunc2) return "Func " + std::to_string(s - 22);
    if (s == kFunc1Eor || s == kFunc2Eor) return "Func " + std::to_string(s - 24) + " EOR";
    if (s == kSeq) return "Seq";
    if (s == kSeqGate) return "Seq Gate";
    if (s == kSlide) return "Slide";
    return "?";
}

std::string targetName(const ParameterRig* rig, uint32_t t) {
    if (t == idOf(p::kFilterFreq)) return "Freq";
    if (t == idOf(p::kXmod)) return "Xmod";
    if (t == idOf(p::kFold)) return "Fold";
    const std::string op = std::to_string(operatorOf(t) + 1);
    if (isOperatorLevel(t)) return "Op" + op + " FM";
    if (isOperatorWarp(t)) return "Warp " + op;
    if (isOperatorPitch(t)) return "Pitch " + op;
    const ParameterDescriptor* d = descriptorOf(rig, t);
    return d ? d->name : "?";
}

} // namespace zorvalinth::genetics::detail
