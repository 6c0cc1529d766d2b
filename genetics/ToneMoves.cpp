// The sub and noise, filter, envelope and voice moves of the value-move catalogue.

#include "core/ParameterIds.h"
#include "genetics/CompoundMoves.h"
#include "genetics/Internal.h"
#include "genetics/MoveBuilder.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/RoutingRules.h"
#include "genetics/ValueMoves.h"

#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

bool sameFamily(int a, int b) {
    return (isLowPassType(a) && isLowPassType(b)) || (isHighPassType(a) && isHighPassType(b)) ||
           (isBandPassType(a) && isBandPassType(b));
}

} // namespace

std::vector<int> filterFlavours(int type) {
    std::vector<int> list;
    for (int t = 1; t <= 11; ++t)
        if (t != type && sameFamily(t, type) && isLadderOrDiodeType(t) == isLadderOrDiodeType(type))
            list.push_back(t);
    return list;
}

void appendSubNoiseMoves(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const Roles& r = b.roles();
    const ParameterRig* rig = b.context().rig;
    const bool structural = b.scales().structural;
    const double sub = g.get(idOf(p::kSubLevel), 0.0);
    const double noise = g.get(idOf(p::kNoiseLevel), 0.0);
    if (sub <= 0.0 && r.keyTracked[0] && std::isfinite(r.ratio[0]) && isNearPowerOfTwo(r.ratio[0]))
        b.compound(SubNoise, 2, {idOf(p::kSubLevel), idOf(p::kSubType)}, "Sub in", subInStep(rig),
                   kFlagged, kGroupNone);
    if (sub >= 10.0) {
        b.param(SubNoise, 2, idOf(p::kSubLevel), "Sub", stepRatio(1.2, 1.5, f.k), kFlagged,
                kGroupNone);
        if (sub < 25.0)
            b.param(SubNoise, 0.6, idOf(p::kSubLevel), "Sub out", stepConst(0), kFlagged,
                    kGroupNone);
        if (structural)
            b.param(SubNoise, 0.7, idOf(p::kSubType), "Sub type", stepOther3Weighted(), kFlagged,
                    kGroupNone);
        b.param(SubNoise, 1, idOf(p::kSubWarp), "Sub warp", stepAdd(20, 40, f.k), kFlagged,
                kGroupNone);
    }
    if (noise <= 0.0)
        b.param(SubNoise, 1.5, idOf(p::kNoiseLevel), "Noise in", stepUniform(8, 20, f.k), kFlagged,
                kGroupNone);
    if (noise < 5.0) return;
    b.param(SubNoise, 1.5, idOf(p::kNoiseLevel), "Noise", stepRatio(1.2, 1.5, f.k), kFlagged,
            kGroupNone);
    if (noise < 15.0)
        b.param(SubNoise, 0.5, idOf(p::kNoiseLevel), "Noise out", stepConst(0), kFlagged,
                kGroupNone);
    if (structural)
        b.compound(SubNoise, 0.7, {idOf(p::kNoiseType), idOf(p::kNoiseColor)}, "Noise type",
                   noiseTypeStep(rig), kFlagged, kGroupNone);
    b.param(SubNoise, 1, idOf(p::kNoiseColor), "Noise color", stepAdd(15, 30, f.k), kFlagged,
            kGroupNone);
    b.param(SubNoise, 0.7, idOf(p::kNoiseWidth), "Noise width", stepAdd(20, 40, f.k), kFlagged,
            kGroupNone);
}

void appendFilterMoves(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const ParameterRig* rig = b.context().rig;
    const int ft = roundedValue(g, idOf(p::kFilterType));
    const uint32_t freq = idOf(p::kFilterFreq);
    if (ft == 0) {
        if (b.scales().structural)
            b.compound(Filter, 3,
                       {idOf(p::kFilterType), freq, idOf(p::kFilterQ), idOf(p::kFilterDrive)},
                       "Filter on", filterOnStep(rig), kFlagged, kGroupFilterSwitch);
        return;
    }
    b.param(Filter, 2.5, freq, "Filter darker", stepFilterNudge(rig, f.k, false), kFlagged,
            kGroupNone);
    b.param(Filter, 2.5, freq, "Filter brighter", stepFilterNudge(rig, f.k, true), kFlagged,
            kGroupNone);
    b.param(Filter, 2, idOf(p::kFilterQ), "Resonance", stepAdd(10, 20, f.k), kFlagged, kGroupNone);
    b.param(Filter, 2, idOf(p::kFilterDrive), "Filter drive", stepAdd(10, 25, f.k), kFlagged,
            kGroupNone);
    std::vector<int> flavours = filterFlavours(ft);
    if (b.scales().structural && !flavours.empty() && g.get(idOf(p::kFilterQ), 0.0) < 80.0)
        b.param(Filter, 2, idOf(p::kFilterType), "Filter flavor", stepPickList(std::move(flavours)),
                kFlagged, kGroupNone);
    if (normalizedOf(rig, freq, g.get(freq, 0.0)) >= 0.6)
        b.param(Filter, 1, idOf(p::kFilterType), "Filter off", stepConst(0), kFlagged,
                kGroupFilterSwitch);
}

void appendEnvelopeMoves(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const ParameterRig* rig = b.context().rig;
    const double k = f.k;
    const double sus = g.get(idOf(p::kEgSustain1), 0.0);
    const double atk = g.get(idOf(p::kEgAttack1), 0.0);
    const bool lpg = roundedValue(g, idOf(p::kOutputStage)) != 0;
    b.param(Envelopes, 2, idOf(p::kEgAttack1), "Attack", stepRatio(1.5, 2.5, k), kUnflagged,
            kGroupNone);
    b.param(Envelopes, 3, idOf(p::kEgDecay1), "Decay", stepRatio(1.5, 3, k), kUnflagged,
            kGroupNone);
    b.param(Envelopes, 3, idOf(p::kEgSustain1), "Sustain",
            lpg ? stepAdd(6, 12, k) : stepAdd(15, 30, k), kFlagged, kGroupNone);
    b.param(Envelopes, 2, idOf(p::kEgRelease1), "Release", stepRatio(1.5, 2.5, k), kUnflagged,
            kGroupNone);
    if (sus > 40.0 && atk <= 60.0)
        b.compound(Envelopes, 2, {idOf(p::kEgSustain1), idOf(p::kEgDecay1)}, "Pluckier",
                   pluckierStep(rig), kFlagged, kGroupNone);
    if (sus < 40.0)
        b.param(Envelopes, 1.5, idOf(p::kEgSustain1), "More sustain", stepUniform(60, 90, 1.0, lpg),
                kFlagged, kGroupNone);
    b.param(Envelopes, 0.5, idOf(p::kEgFallCurve1), "Fall curve", stepAdd(20, 40, k, -70, 70),
            kUnflagged, kGroupNone);
    b.param(Envelopes, 0.5, idOf(p::kEgAtkCurve1), "Attack curve", stepAdd(20, 40, k, -70, 70),
            kUnflagged, kGroupNone);
    if (b.scales().boldness > 0.0)
        b.compound(Envelopes, b.scales().boldness, {idOf(p::kEgAttack1), idOf(p::kEgRelease1)},
                   atk <= 300.0 ? "Pad" : "Keys", keysPadStep(rig, atk), kUnflagged, kGroupNone);
    if (!g.usesSource(source::kEnv2)) return;
    b.param(Envelopes, 1.5, idOf(p::kEgAttack2), "Env 2 attack", stepRatio(1.5, 3, k), kFlagged,
            kGroupNone);
    b.param(Envelopes, 1.5, idOf(p::kEgDecay2), "Env 2 decay", stepRatio(1.5, 3, k), kFlagged,
            kGroupNone);
    b.param(Envelopes, 1.5, idOf(p::kEgSustain2), "Env 2 sustain", stepAdd(20, 40, k), kFlagged,
            kGroupNone);
    b.param(Envelopes, 1, idOf(p::kEgRelease2), "Env 2 release", stepRatio(1.5, 3, k), kUnflagged,
            kGroupNone);
    b.param(Envelopes, 0.5, idOf(p::kEgFallCurve2), "Env 2 curve", stepAdd(20, 40, k, -70, 70),
            kFlagged, kGroupNone);
}

void appendVoiceMoves(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const int os = roundedValue(g, idOf(p::kOutputStage));
    const int vm = roundedValue(g, idOf(p::kVoiceMode));
    const uint32_t stage = idOf(p::kOutputStage);
    const uint32_t mode = idOf(p::kVoiceMode);
    b.param(Voice, 0.5, idOf(p::kVelocity), "Velocity", stepAdd(15, 30, f.k, 30, 100), kUnflagged,
            kGroupNone);
    if (os != 0)
        b.param(Voice, 0.7, idOf(p::kLpgResponse), "LPG response", stepAdd(20, 40, f.k), kFlagged,
                kGroupNone);
    if (vm != 0)
        b.param(Voice, 0.7, idOf(p::kPortamento), "Glide",
                stepTimeGlide(g.get(idOf(p::kPortamento), 0.0)), kUnflagged, kGroupNone);
    if (!b.scales().structural) return;
    if (os == 0) {
        if (g.get(idOf(p::kEgRelease1), 0.0) <= 5000.0)
            b.param(Voice, 0.3, stage, "LPG", stepChoice(0.6), kFlagged, kGroupOutputStage);
    } else {
        b.param(Voice, 0.3, stage, "VCA", stepConst(0), kFlagged, kGroupOutputStage);
        b.param(Voice, 0.3, stage, os == 1 ? "LPG both" : "LPG gate", stepChoiceFrom(os), kFlagged,
                kGroupOutputStage);
    }
    if (vm == 1 || vm == 2) {
        b.param(Voice, 0.3, mode, vm == 1 ? "Retrig" : "Mono", stepChoiceFrom(vm), kUnflagged,
                kGroupVoiceMode);
        b.param(Voice, 0.2, mode, "Poly", stepConst(0), kUnflagged, kGroupVoiceMode);
    } else {
        b.param(Voice, 0.3 * b.scales().boldness, mode, "Mono", stepChoice(0.5), kUnflagged,
                kGroupVoiceMode);
    }
}

} // namespace zorvalinth::genetics::detail
