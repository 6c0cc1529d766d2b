#include "genetics/RoutingRules.h"

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/Scales.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;
using C = SourceClass;

// One cell of the depth table. Sign codes: 'u' +1 for unipolar sources, drawn for bipolar ones;
// 'r' drawn; '+' and '-' fixed.
struct Cell {
    double lo = 0.0;
    double hi = 0.0;
    char sign = 0; // 0: the pair is not routed
};
// Columns: Envelope, Velocity, Note, Controller, Lfo, Function, Sequencer.
using Row = std::array<Cell, 7>;
constexpr Cell kNo{};

int32_t signOf(char code, uint8_t s) {
    switch (code) {
    case 'u':
        return isBipolarSource(s) ? 0 : 1;
    case '+':
        return 1;
    case '-':
        return -1;
    default:
        return 0;
    }
}

DepthRange fromCell(const Cell& c, uint8_t s) {
    if (!c.sign) return {};
    return {c.lo, c.hi, signOf(c.sign, s), true};
}

DepthRange range(double lo, double hi, int32_t sign) {
    return {lo, hi, sign, true};
}

bool inList(uint32_t t, std::initializer_list<p::ParamId> ids) {
    return std::any_of(ids.begin(), ids.end(), [t](p::ParamId id) { return idOf(id) == t; });
}

DepthRange cutoffRange(const Genome& g, const Context& ctx, C c, uint8_t s) {
    const double f = normalizedOf(ctx.rig, idOf(p::kFilterFreq), g.get(idOf(p::kFilterFreq), 0.0));
    const bool unipolar = !isBipolarSource(s);
    switch (c) {
    case C::Envelope: {
        const double x = (g.get(idOf(p::kFilterQ), 0.0) >= 70.0 ? 0.55 : 0.75) - f;
        if (f < 0.3) return range(0.15, std::max(0.2, std::min(x, 0.5)), signOf('u', s));
        return range(0.1, std::max(0.15, std::min(x, 0.4)), unipolar && f <= 0.6 ? 1 : 0);
    }
    case C::Velocity:
        return fromCell({0.1, 0.3, 'u'}, s);
    case C::Note:
        return fromCell({0.1, 0.25, 'u'}, s);
    case C::Controller:
        return range(0.2, 0.4, unipolar && f <= 0.75 ? 1 : 0);
    case C::Lfo:
        return fromCell({0.03, 0.12, 'u'}, s);
    case C::Function:
        return fromCell({0.1, 0.35, 'u'}, s);
    case C::Sequencer:
        return fromCell({0.05, 0.15, 'u'}, s);
    default:
        return {};
    }
}

DepthRange levelRange(const Roles& roles, int op, C c, uint8_t s) {
    const auto o = static_cast<size_t>(op);
    const auto col = static_cast<size_t>(c);
    if (roles.modulator[o] && roles.xmod >= 0.1) {
        static constexpr Row kModulator{{{0.15, 0.35, 'u'},
                                         {0.15, 0.35, 'u'},
                                         {0.1, 0.2, 'r'},
                                         {0.15, 0.35, 'u'},
                                         {0.05, 0.15, 'u'},
                                         {0.15, 0.35, 'u'},
                                         {0.1, 0.25, 'u'}}};
        return fromCell(kModulator[col], s);
    }
    if (!roles.carrier[o]) return {};
    const double e = roles.level[o];
    switch (c) {
    case C::Envelope:
        return e <= 0.5 ? fromCell({0.2, 0.5, 'u'}, s) : DepthRange{};
    case C::Velocity:
        return e <= 0.7 ? fromCell({0.15, std::max(0.16, std::min(1.0 - e, 0.35)), 'u'}, s)
                        : DepthRange{};
    case C::Note:
        return fromCell({0.1, 0.2, 'r'}, s);
    case C::Controller:
        return e < 0.3 ? fromCell({0.2, 0.4, 'u'}, s) : DepthRange{};
    case C::Lfo:
        return fromCell({0.05, 0.12, 'u'}, s);
    case C::Function:
        return fromCell({0.15, 0.3, 'u'}, s);
    case C::Sequencer:
        return fromCell({0.1, 0.2, 'u'}, s);
    default:
        return {};
    }
}

DepthRange warpRange(const Roles& roles, int op, C c, uint8_t s) {
    const auto o = static_cast<size_t>(op);
    const double k = roles.modulator[o] && roles.fmOut[o] >= 2.0 ? 0.6 : 1.0;
    const Row row{{{0.1 * k, 0.3 * k, 'r'},
                   {0.1 * k, 0.25 * k, 'u'},
                   {0.05, 0.15, 'r'},
                   {0.1 * k, 0.3 * k, 'r'},
                   {0.05 * k, 0.15 * k, 'u'},
                   {0.1 * k, 0.3 * k, 'r'},
                   {0.05, 0.15, 'u'}}};
    return fromCell(row[static_cast<size_t>(c)], s);
}

// Rows of the targets whose cells depend on nothing but the source class.
std::optional<Row> plainRow(uint32_t t) {
    if (t == idOf(p::kFold))
        return Row{{{0.15, 0.3, 'u'},
                    {0.1, 0.25, 'u'},
                    {0.05, 0.1, 'r'},
                    {0.25, 0.45, 'u'},
                    {0.05, 0.12, 'u'},
                    {0.15, 0.3, 'u'},
                    {0.05, 0.1, 'u'}}};
    if (t == idOf(p::kRegen))
        return Row{{{0.1, 0.25, 'u'},
                    {0.1, 0.2, 'u'},
                    kNo,
                    {0.1, 0.25, 'u'},
                    {0.05, 0.1, 'u'},
                    {0.1, 0.2, 'u'},
                    kNo}};
    if (t == idOf(p::kDetune))
        return Row{{{0.05, 0.12, 'u'}, kNo, kNo, {0.05, 0.15, 'u'}, {0.02, 0.05, 'u'}, kNo, kNo}};
    if (t == idOf(p::kSubLevel))
        return Row{
            {{0.2, 0.4, 'u'}, {0.2, 0.4, 'u'}, {0.2, 0.4, 'r'}, {0.3, 0.6, 'u'}, kNo, kNo, kNo}};
    if (t == idOf(p::kNoiseLevel))
        return Row{{{0.1, 0.3, 'u'},
                    {0.1, 0.25, 'u'},
                    {0.1, 0.2, 'r'},
                    {0.2, 0.5, 'u'},
                    {0.05, 0.1, 'u'},
                    {0.1, 0.3, 'u'},
                    kNo}};
    if (t == idOf(p::kFilterQ))
        return Row{{{0.1, 0.3, 'u'},
                    {0.1, 0.2, 'u'},
                    kNo,
                    {0.2, 0.4, 'u'},
                    {0.05, 0.15, 'u'},
                    {0.1, 0.3, 'u'},
                    kNo}};
    if (t == idOf(p::kFilterDrive))
        return Row{{{0.1, 0.3, 'u'}, {0.15, 0.3, 'u'}, kNo, {0.3, 0.5, 'u'}, kNo, kNo, kNo}};
    if (inList(t, {p::kEgAttack2, p::kEgDecay2}))
        return Row{{kNo, {0.005, 0.03, '+'}, kNo, {0.005, 0.03, 'r'}, kNo, kNo, kNo}};
    if (inList(t, {p::kEgSustain2, p::kEgLevel2}))
        return Row{{kNo, {0.2, 0.4, 'u'}, kNo, {0.2, 0.4, 'r'}, kNo, kNo, kNo}};
    if (inList(t, {p::kEgDecay1, p::kEgRelease1}))
        return Row{{kNo, {0.005, 0.02, '+'}, kNo, kNo, kNo, kNo, kNo}};
    if (inList(t, {p::kLfoLevel1, p::kLfoLevel2}))
        return Row{{kNo, {0.3, 0.6, 'u'}, kNo, {0.5, 1.0, 'u'}, kNo, kNo, kNo}};
    if (inList(t, {p::kLfoRate1, p::kLfoRate2}))
        return Row{{kNo, kNo, kNo, {0.02, 0.1, 'u'}, kNo, kNo, kNo}};
    if (t == idOf(p::kSqRate)) return Row{{kNo, kNo, kNo, {0.1, 0.25, 'u'}, kNo, kNo, kNo}};
    if (inList(t, {p::kFnRise1, p::kFnFall1, p::kFnRise2, p::kFnFall2}))
        return Row{{kNo, {0.05, 0.15, '-'}, kNo, {0.1, 0.25, 'r'}, kNo, {0.1, 0.25, 'r'}, kNo}};
    return std::nullopt;
}

bool isEffectMix(uint32_t t) {
    for (int k = 0; k < 6; ++k)
        if (t == idOf(p::effectMix(k))) return true;
    return false;
}

DepthRange effectRange(const Genome& g, const Context& ctx, C c, uint8_t s, uint32_t t) {
    if (isEffectMix(t)) {
        if (c != C::Controller) return {};
        return range(0.3, 0.6, isBipolarSource(s) ? 0 : g.get(t, 0.0) <= 50.0 ? 1 : -1);
    }
    if (c != C::Controller && c != C::Lfo) return {}; // before the rig lookup: most pairs end here
    if (inList(t, {p::kMurlTimeL, p::kMurlTimeR, p::kMurlRegen, p::kMurlLoCut, p::kMurlHiCut,
                   p::kVerbTime, p::kVerbSize, p::kGrelKnob2, p::kGrelKnob3}))
        return {};
    const ParameterDescriptor* d = descriptorOf(ctx.rig, t);
    if (!d || d->stepped || d->unit != Percent) return {};
    if (c == C::Controller)
        return t == idOf(p::kGrelKnob1) ? range(0.3, 0.6, 0) : range(0.15, 0.3, 0);
    if (c != C::Lfo) return {};
    const int j = s - source::kLfo1;
    const bool freeAndSlow = g.get(idOf(p::lfoParam(j, p::kLfoSync1)), 0.0) < 0.5 &&
                             g.get(idOf(p::lfoParam(j, p::kLfoRate1)), 0.0) <= 2.0;
    return freeAndSlow ? fromCell({0.05, 0.15, 'u'}, s) : DepthRange{};
}

// Envelope 1 reaches only the cutoff, fold, Xmod, warps and the levels of pure modulators.
bool envelope1Reaches(const Roles& roles, uint32_t t) {
    if (inList(t, {p::kFilterFreq, p::kFold, p::kXmod}) || isOperatorWarp(t)) return true;
    const int op = operatorOf(t);
    return isOperatorLevel(t) && roles.modulator[static_cast<size_t>(op)] &&
           !roles.carrier[static_cast<size_t>(op)];
}

bool hasPlayerRouting(const Genome& g, uint32_t id) {
    return std::any_of(g.routings.begin(), g.routings.end(), [id](const ModRouting& r) {
        return r.targetId == id && isPlayerSource(r.source);
    });
}

bool targetedByAny(const Genome& g, std::initializer_list<p::ParamId> ids) {
    for (const p::ParamId id : ids)
        if (g.countTo(idOf(id)) > 0) return true;
    return false;
}

// Raises a level under 20 that no player routing controls.
void raiseLevel(Genome& g, const Context& ctx, uint32_t id, double lo, double hi, Rng& rng) {
    if (g.get(id, 0.0) < 20.0 && !hasPlayerRouting(g, id))
        bookValue(g, ctx.rig, id, uniformReal(rng, lo, hi), false);
}

bool atDefault(const Context& ctx, const Genome& g, uint32_t id) {
    const ParameterDescriptor* d = descriptorOf(ctx.rig, id);
    return d && std::fabs(g.get(id, 0.0) - d->defaultValue) < 1e-6;
}

void wakeEnvelope2(Genome& g, const Context& ctx, Rng& rng) {
    raiseLevel(g, ctx, idOf(p::kEgLevel2), 60.0, 100.0, rng);
    for (const p::ParamId id : {p::kEgAttack2, p::kEgDecay2, p::kEgSustain2, p::kEgRelease2})
        if (!atDefault(ctx, g, idOf(id))) return;
    if (g.usesSource(source::kEnv2)) return;
    const double a = g.get(idOf(p::kEgAttack1), 0.0);
    const auto set = [&](p::ParamId id, double v) { bookValue(g, ctx.rig, idOf(id), v, false); };
    if (a <= 300.0) {
        set(p::kEgAttack2, uniformReal(rng, 0.1, 20.0));
        set(p::kEgDecay2, uniformReal(rng, 200.0, 1200.0));
        set(p::kEgSustain2, uniformReal(rng, 0.0, 30.0));
    } else {
        set(p::kEgAttack2, uniformReal(rng, 0.5, 1.0) * a);
        set(p::kEgDecay2, uniformReal(rng, 2000.0, 6000.0));
        set(p::kEgSustain2, uniformReal(rng, 20.0, 50.0));
    }
    set(p::kEgRelease2, g.get(idOf(p::kEgRelease1), 0.0));
}

void wakeFunction(Genome& g, const Context& ctx, int k, Rng& rng) {
    const uint32_t level = idOf(p::functionParam(k, p::kFnLevel1));
    if (g.get(level, 0.0) < 20.0 && !hasPlayerRouting(g, level))
        bookValue(g, ctx.rig, level, 60.0 + 40.0 * unitDraw(rng), false);
    const uint32_t mode = idOf(p::functionParam(k, p::kFnMode1));
    const uint32_t cycle = idOf(p::functionParam(k, p::kFnCycle1));
    // A free-running generator that nothing starts or cycles would never move.
    if (roundedValue(g, mode) != 1 || g.get(cycle, 0.0) >= 0.5 ||
        targetedByAny(g, {p::functionParam(k, p::kFnTrig1), p::functionParam(k, p::kFnCycle1),
                          p::functionParam(k, p::kFnIn1)}))
        return;
    if (unitDraw(rng) < 0.7)
        bookValue(g, ctx.rig, mode, 0.0, false);
    else
        bookValue(g, ctx.rig, cycle, 1.0, false);
}

void wakeSequencer(Genome& g, const Context& ctx, Rng& rng) {
    raiseLevel(g, ctx, idOf(p::kSqLevel), 60.0, 100.0, rng);
    int active = 0;
    bool gatesOn = false;
    for (int n = 0; n < p::kStepCount; ++n) {
        active += std::fabs(g.get(idOf(p::sqStep(n)), 0.0)) > 1.0;
        gatesOn = gatesOn || g.get(idOf(p::sqGate(n)), 0.0) >= 0.5;
    }
    const uint32_t length = idOf(p::kSqLength);
    if (active < 2) {
        int n = std::clamp(roundedValue(g, length), 1, 16);
        if (n < 4) {
            bookValue(g, ctx.rig, length, 8.0, false);
            n = 8;
        }
        for (int step = 0; step < n; ++step) {
            double value = 0.0;
            if (unitDraw(rng) >= 0.3) {
                const double size = 20.0 + 80.0 * unitDraw(rng);
                value = unitDraw(rng) < 0.5 ? size : -size;
            }
            bookValue(g, ctx.rig, idOf(p::sqStep(step)), value, false);
        }
    }
    if (!gatesOn)
        for (int n = 0; n < p::kStepCount; ++n)
            bookValue(g, ctx.rig, idOf(p::sqGate(n)), 1.0, false);
    if (roundedValue(g, length) <= 1) bookValue(g, ctx.rig, length, 8.0, false);
}

} // namespace

SourceClass sourceClass(int s) noexcept {
    using namespace source;
    if (s == kEnv1 || s == kEnv2) return C::Envelope;
    if (s == kVelocity) return C::Velocity;
    if (s == kNote) return C::Note;
    if (isControllerSource(s)) return C::Controller;
    if (s == kLfo1 || s == kLfo2) return C::Lfo;
    if (s == kFunc1 || s == kFunc2) return C::Function;
    if (s == kSeq) return C::Sequencer;
    if (s == kFunc1Eor || s == kFunc2Eor || s == kSeqGate) return C::Trigger;
    return C::None;
}

bool isBipolarSource(int s) noexcept {
    using namespace source;
    return s == kLfo1 || s == kLfo2 || s == kNote || s == kBend || s == kSeq;
}

DepthRange depthRange(const Genome& g, const Roles& roles, const Context& ctx, uint8_t s,
                      uint32_t t) {
    const C c = sourceClass(s);
    if (s == source::kEnv1 && !envelope1Reaches(roles, t)) return {};
    if (c == C::Trigger || c == C::None) return {};
    if (t == idOf(p::kFilterFreq)) return cutoffRange(g, ctx, c, s);
    if (isOperatorLevel(t)) return levelRange(roles, operatorOf(t), c, s);
    if (isOperatorWarp(t)) return warpRange(roles, operatorOf(t), c, s);
    if (t == idOf(p::kXmod)) {
        if (c == C::Controller)
            return roles.xmod <= 0.4 ? range(0.3, 0.6, signOf('u', s)) : DepthRange{};
        static constexpr Row kXmodRow{{{0.2, 0.5, 'u'},
                                       {0.15, 0.3, 'u'},
                                       {0.05, 0.15, 'r'},
                                       kNo,
                                       {0.05, 0.15, 'u'},
                                       {0.2, 0.4, 'u'},
                                       {0.05, 0.15, 'u'}}};
        return fromCell(kXmodRow[static_cast<size_t>(c)], s);
    }
    if (t == idOf(p::kSqLevel))
        return c == C::Controller && g.get(t, 0.0) <= 40.0 ? range(0.4, 0.7, signOf('u', s))
                                                           : DepthRange{};
    if (const std::optional<Row> row = plainRow(t))
        return fromCell((*row)[static_cast<size_t>(c)], s);
    if (t >= 5000 && t <= 5999) return effectRange(g, ctx, c, s, t);
    return {};
}

double maxRoutingDepth(const Genome& g, const Roles& roles, uint8_t s, uint32_t t) {
    const C c = sourceClass(s);
    if (isOperatorPitch(t)) {
        const auto op = static_cast<size_t>(operatorOf(t));
        const bool pure = roles.modulator[op] && !roles.carrier[op];
        switch (c) {
        case C::Envelope:
            return pure ? 0.1 : 0.05;
        case C::Note:
            return pure ? 0.1 : 0.0;
        case C::Lfo:
            return scalesFor(g.generation).lfoPitchDepth;
        case C::Sequencer:
            return 0.25;
        default:
            return 0.0;
        }
    }
    if (inList(t, {p::kEgAttack1, p::kEgDecay1, p::kEgRelease1, p::kEgAttack2, p::kEgDecay2,
                   p::kEgRelease2, p::kLfoRate1, p::kLfoRate2}))
        return 0.1;
    if (inList(t, {p::kFnBoth1, p::kFnBoth2})) return 0.3;
    if (t == idOf(p::kSqRate)) return 0.25;
    return 1.0;
}

double routingAffinity(uint8_t s, uint32_t t, const Roles& roles) {
    const uint32_t cutoff = idOf(p::kFilterFreq);
    if (s == source::kEnv2 && t == cutoff) return 2.0;
    const C c = sourceClass(s);
    const bool modulatorLevel =
        isOperatorLevel(t) && roles.modulator[static_cast<size_t>(operatorOf(t))];
    if ((c == C::Controller && inList(t, {p::kFold, p::kXmod, p::kFilterDrive})) ||
        (s == source::kVelocity && isOperatorLevel(t)) || (s == source::kNote && t == cutoff) ||
        (s == source::kEnv2 && modulatorLevel) ||
        (c == C::Lfo && (t == cutoff || isOperatorWarp(t))))
        return 1.5;
    return 1.0;
}

void wakeSource(Genome& g, const Context& ctx, uint8_t s, Rng& rng) {
    using namespace source;
    if (s == kEnv2)
        wakeEnvelope2(g, ctx, rng);
    else if (s == kLfo1 || s == kLfo2)
        raiseLevel(g, ctx, idOf(p::lfoParam(s - kLfo1, p::kLfoLevel1)), 50.0, 100.0, rng);
    else if (s == kFunc1 || s == kFunc1Eor)
        wakeFunction(g, ctx, 0, rng);
    else if (s == kFunc2 || s == kFunc2Eor)
        wakeFunction(g, ctx, 1, rng);
    else if (s == kSeq || s == kSeqGate)
        wakeSequencer(g, ctx, rng);
}

void bookValue(Genome& g, const ParameterRig* rig, uint32_t id, double value, bool byMove) {
    const double old = g.get(id, 0.0);
    const double now = clampFor(rig, id, value);
    g.set(id, now);
    g.changes.push_back(Change{Change::Value, id, 0, old, now, static_cast<uint8_t>(byMove), {}});
}

int countChanges(const Genome& g, int32_t kind) {
    return static_cast<int>(std::count_if(g.changes.begin(), g.changes.end(),
                                          [kind](const Change& c) { return c.kind == kind; }));
}

} // namespace zorvalinth::genetics::detail
