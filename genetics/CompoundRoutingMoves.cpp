// The routing moves that set up a whole modulation idea at once: LFO and wheel vibrato, a pitch
// blip from envelope 2, a sequencer arpeggio and LFO tremolo.

#include "core/ParameterIds.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/Roles.h"
#include "genetics/RoutingMoves.h"
#include "genetics/RoutingRules.h"

#include <algorithm>
#include <string>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

uint32_t lfoId(int i, p::ParamId firstLfoId) {
    return idOf(p::lfoParam(i, firstLfoId));
}

std::vector<uint32_t> pitchIds(const std::vector<int>& ops) {
    std::vector<uint32_t> ids;
    for (const int op : ops)
        ids.push_back(idOf(p::pitch(op)));
    return ids;
}

std::vector<uint32_t> levelIds(const std::vector<int>& ops) {
    std::vector<uint32_t> ids;
    for (const int op : ops)
        ids.push_back(idOf(p::level(op)));
    return ids;
}

Move compoundMove(double weight, std::vector<uint32_t> ids, std::string label) {
    Move m;
    m.category = Modulation;
    m.weight = weight;
    m.flag = true;
    m.ids = std::move(ids);
    m.label = std::move(label);
    return m;
}

bool routesIntoPitch(const Genome& g) {
    return std::any_of(g.routings.begin(), g.routings.end(),
                       [](const ModRouting& r) { return isOperatorPitch(r.targetId); });
}

// Keeps the move only when the rig takes every routing it writes.
void pushRoutable(const Context& ctx, uint8_t source, const std::vector<uint32_t>& targets,
                  Move&& m, std::vector<Move>& out) {
    if (canRouteAll(ctx.rig, source, targets)) out.push_back(std::move(m));
}

Move lfoVibrato(const Context& ctx, int i, bool fresh, const std::vector<int>& ops,
                const Scales& scales) {
    const auto s = static_cast<uint8_t>(source::kLfo1 + i);
    std::vector<uint32_t> ids{lfoId(i, p::kLfoRate1), lfoId(i, p::kLfoRetrigger1),
                              lfoId(i, p::kLfoDelay1)};
    for (const uint32_t id : pitchIds(ops))
        ids.push_back(id);
    Move m = compoundMove(fresh ? 2.0 : 0.8, std::move(ids),
                          "LFO " + std::to_string(i + 1) + " vibrato");
    m.apply = [&ctx, s, fresh, i, ops, scales](Genome& h, Rng& rng) {
        const ParameterRig* rig = ctx.rig;
        wakeSource(h, ctx, s, rng);
        const double d = (0.003 + 0.005 * unitDraw(rng)) * scales.stepScale;
        for (const uint32_t t : pitchIds(ops))
            addRouting(h, s, t, d);
        if (fresh) {
            if (h.get(lfoId(i, p::kLfoSync1), 0.0) >= 0.5)
                bookValue(h, rig, lfoId(i, p::kLfoSync1), 0.0, false);
            bookValue(h, rig, lfoId(i, p::kLfoRate1), 4.5 + 2.0 * unitDraw(rng), false);
            bookValue(h, rig, lfoId(i, p::kLfoShape1), 25.0, false);
        }
        bookValue(h, rig, lfoId(i, p::kLfoRetrigger1), 1.0, false);
        bookValue(h, rig, lfoId(i, p::kLfoPhase1), 0.0, false);
        bookValue(h, rig, lfoId(i, p::kLfoDelay1), 300.0 + 900.0 * unitDraw(rng), false);
        if (h.get(lfoId(i, p::kLfoLevel1), 0.0) < 50.0)
            bookValue(h, rig, lfoId(i, p::kLfoLevel1), 50.0 + 50.0 * unitDraw(rng), false);
    };
    return m;
}

uint8_t wheelSource(const Genome& parent) {
    return parent.usesSource(source::kPressure) ? source::kPressure : source::kWheel;
}

// The LFO vibrato with the LFO's level lowered and opened by the wheel, or by pressure when the
// parent already played with pressure.
Move wheelVibrato(const Context& ctx, const Move& vibrato, int i, const Genome& parent) {
    Move m = vibrato;
    m.weight = 1.0;
    m.flag = false;
    m.ids.push_back(lfoId(i, p::kLfoLevel1));
    m.label = "Wheel vibrato";
    m.apply = [rig = ctx.rig, lfo = vibrato.apply, i, controller = wheelSource(parent)](Genome& h,
                                                                                        Rng& rng) {
        lfo(h, rng);
        bookValue(h, rig, lfoId(i, p::kLfoLevel1), 15.0 * unitDraw(rng), false);
        addRouting(h, controller, lfoId(i, p::kLfoLevel1), 1.0);
    };
    return m;
}

void appendVibratos(const Genome& g, const Context& ctx, const Scales& scales, const Genome& parent,
                    const std::vector<int>& ops, std::vector<Move>& out) {
    const std::vector<uint32_t> pitches = pitchIds(ops);
    for (int i = 0; i < 2; ++i) {
        const auto s = static_cast<uint8_t>(source::kLfo1 + i);
        const bool fresh = !g.usesSource(s);
        if (!canRouteAll(ctx.rig, s, pitches)) continue;
        out.push_back(lfoVibrato(ctx, i, fresh, ops, scales));
        if (!fresh) continue;
        pushRoutable(ctx, wheelSource(parent), {lfoId(i, p::kLfoLevel1)},
                     wheelVibrato(ctx, out.back(), i, parent), out);
    }
}

void appendPitchBlip(const Genome& g, const Context& ctx, const Scales& scales,
                     const std::vector<int>& ops, std::vector<Move>& out) {
    if (g.usesSource(source::kEnv2) && g.get(idOf(p::kEgSustain2), 0.0) >= 20.0) return;
    const bool fresh = !g.usesSource(source::kEnv2);
    std::vector<uint32_t> ids{idOf(p::kEgSustain2), idOf(p::kEgDecay2)};
    for (const uint32_t id : pitchIds(ops))
        ids.push_back(id);
    Move m = compoundMove(1.0, std::move(ids), "Env 2 pitch blip");
    m.apply = [&ctx, fresh, scales, ops](Genome& h, Rng& rng) {
        wakeSource(h, ctx, source::kEnv2, rng);
        if (fresh) {
            bookValue(h, ctx.rig, idOf(p::kEgSustain2), 0.0, false);
            bookValue(h, ctx.rig, idOf(p::kEgDecay2), 50.0 + 250.0 * unitDraw(rng), false);
            bookValue(h, ctx.rig, idOf(p::kEgAttack2), 0.1 + 4.9 * unitDraw(rng), false);
        }
        const double u = unitDraw(rng);
        const double d = randomSign(rng) * (0.01 + 0.03 * u) * scales.stepScale;
        for (const uint32_t t : pitchIds(ops))
            addRouting(h, source::kEnv2, t, d);
    };
    pushRoutable(ctx, source::kEnv2, pitchIds(ops), std::move(m), out);
}

void appendArpeggio(const Genome& g, const Context& ctx, const Scales& scales,
                    const std::vector<int>& ops, std::vector<Move>& out) {
    if (g.usesSource(source::kSeq)) return;
    std::vector<uint32_t> ids{idOf(p::kSqLength), idOf(p::kSqDirection), idOf(p::kSqGate),
                              idOf(p::kSqSlew), idOf(p::kSqMode)};
    for (int n = 0; n < p::kStepCount; ++n)
        ids.push_back(idOf(p::sqStep(n)));
    for (const uint32_t id : pitchIds(ops))
        ids.push_back(id);
    Move m = compoundMove(scales.boldness + 1.0, std::move(ids), "Seq arpeggio");
    m.apply = [rig = ctx.rig, ops](Genome& h, Rng& rng) {
        const std::vector<int>& pattern =
            arpeggioPatterns()[static_cast<size_t>(uniformInt(rng, 0, 5))];
        const auto set = [&](uint32_t id, double v) { bookValue(h, rig, id, v, false); };
        for (int n = 0; n < p::kStepCount; ++n) {
            const auto k = static_cast<size_t>(n);
            set(idOf(p::sqStep(n)), (k < pattern.size() ? pattern[k] : 0) * 8.333333333333334);
            set(idOf(p::sqGate(n)), 1.0);
        }
        set(idOf(p::kSqLength), static_cast<double>(pattern.size()));
        set(idOf(p::kSqDirection), 0.0);
        set(idOf(p::kSqGate), 50.0);
        set(idOf(p::kSqSlew), 2.0);
        set(idOf(p::kSqMode), 0.0);
        if (h.get(idOf(p::kSqSync), 0.0) >= 0.5)
            set(idOf(p::kSqDivision), unitDraw(rng) < 0.5 ? 11.0 : 14.0); // "1/8", else "1/16"
        else
            set(idOf(p::kSqRate), 4.0 + 4.0 * unitDraw(rng));
        if (h.get(idOf(p::kSqLevel), 0.0) < 100.0) set(idOf(p::kSqLevel), 100.0);
        for (const uint32_t t : pitchIds(ops))
            addRouting(h, source::kSeq, t, 0.25);
    };
    pushRoutable(ctx, source::kSeq, pitchIds(ops), std::move(m), out);
}

void appendTremolos(const Genome& g, const Roles& roles, const Context& ctx, const Scales& scales,
                    std::vector<Move>& out) {
    std::vector<int> ops;
    for (int op = 0; op < kOperatorCount; ++op) {
        const auto o = static_cast<size_t>(op);
        if (roles.carrier[o] && !roles.modulator[o] && roles.level[o] >= 0.25) ops.push_back(op);
    }
    if (ops.empty()) return;
    for (int i = 0; i < 2; ++i) {
        const auto s = static_cast<uint8_t>(source::kLfo1 + i);
        if (g.usesSource(s) && g.get(lfoId(i, p::kLfoRate1), 0.0) > 8.0) continue;
        if (std::any_of(ops.begin(), ops.end(),
                        [&](int op) { return g.findRouting(s, idOf(p::level(op))) != nullptr; }))
            continue;
        const bool fresh = !g.usesSource(s);
        std::vector<uint32_t> ids = levelIds(ops);
        if (fresh) ids.push_back(lfoId(i, p::kLfoRate1));
        Move m = compoundMove(1.0, std::move(ids), "LFO " + std::to_string(i + 1) + " tremolo");
        m.apply = [&ctx, s, fresh, i, scales, ops](Genome& h, Rng& rng) {
            wakeSource(h, ctx, s, rng);
            if (fresh) {
                if (h.get(lfoId(i, p::kLfoSync1), 0.0) >= 0.5)
                    bookValue(h, ctx.rig, lfoId(i, p::kLfoSync1), 0.0, false);
                bookValue(h, ctx.rig, lfoId(i, p::kLfoRate1), 2.0 + 4.0 * unitDraw(rng), false);
            }
            const double d = (0.05 + (0.12 - 0.05) * unitDraw(rng)) * scales.stepScale;
            for (const uint32_t t : levelIds(ops))
                addRouting(h, s, t, d);
        };
        pushRoutable(ctx, s, levelIds(ops), std::move(m), out);
    }
}

} // namespace

std::vector<int> pitchOperators(const Roles& roles) {
    std::vector<int> ops;
    for (int op = 0; op < kOperatorCount; ++op)
        if (roles.keyTracked[static_cast<size_t>(op)] && !roles.isolated[static_cast<size_t>(op)])
            ops.push_back(op);
    return ops;
}

const std::vector<std::vector<int>>& arpeggioPatterns() {
    static const std::vector<std::vector<int>> patterns{
        {0, 12, 0, 7}, {0, 3, 7, 10}, {0, 0, 12, 0, 7, 0, 12, 0},
        {0, 7, 12, 7}, {0, 5, 7, 12}, {0, -12, 0, 12},
    };
    return patterns;
}

void appendCompoundRoutingMoves(const Genome& g, const Roles& roles, const Context& ctx,
                                const Scales& scales, const Genome& parent,
                                std::vector<Move>& out) {
    if (!ctx.categoryEnabled[Operators]) return; // every set-up moves operator pitches or levels
    const std::vector<int> ops = pitchOperators(roles);
    if (!routesIntoPitch(g) && !ops.empty()) {
        appendVibratos(g, ctx, scales, parent, ops, out);
        appendPitchBlip(g, ctx, scales, ops, out);
        appendArpeggio(g, ctx, scales, ops, out);
    }
    appendTremolos(g, roles, ctx, scales, out);
}

} // namespace zorvalinth::genetics::detail
