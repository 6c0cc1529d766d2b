// The modulator moves of the value-move catalogue: LFOs, function generators and the step
// sequencer, each only while some routing uses it.

#include "core/ParameterIds.h"
#include "genetics/CompoundMoves.h"
#include "genetics/Internal.h"
#include "genetics/MoveBuilder.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RoutingRules.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <string>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

// What the routings from one source reach.
struct Reach {
    bool pitch = false;
    bool level = false;
    bool effect = false;
};

Reach reachOf(const Genome& g, uint8_t s) {
    Reach r;
    for (const ModRouting& row : g.routings) {
        if (row.source != s) continue;
        r.pitch = r.pitch || isOperatorPitch(row.targetId);
        r.level = r.level || isOperatorLevel(row.targetId);
        r.effect = r.effect || (row.targetId >= 5000 && row.targetId <= 5999);
    }
    return r;
}

void appendLfoMoves(Builder& b, const CatalogueFrame& f, int j) {
    const Genome& g = b.genome();
    const auto s = static_cast<uint8_t>(source::kLfo1 + j);
    if (!g.usesSource(s)) return;
    const Reach reach = reachOf(g, s);
    const double lo = reach.pitch ? 3.5 : reach.effect ? 0.05 : 0.1;
    const double hi = reach.pitch ? 7.5 : reach.effect ? 4.0 : 8.0;
    const auto id = [j](p::ParamId first) { return idOf(p::lfoParam(j, first)); };
    const bool synced = g.get(id(p::kLfoSync1), 0.0) >= 0.5;
    const bool structural = b.scales().structural;
    const std::string name = "LFO " + std::to_string(j + 1);
    if (!synced)
        b.param(Modulation, 3, id(p::kLfoRate1), name + " rate", stepRatio(1.4, 2.8, f.k, lo, hi),
                kFlagged, kGroupNone);
    else if (structural)
        b.param(Modulation, 2, id(p::kLfoDivision1), name + " division", stepJump(3), kFlagged,
                kGroupNone);
    b.param(Modulation, 2, id(p::kLfoShape1), name + " shape",
            stepAdd(15, 30, f.k, -kUnbounded, reach.pitch || reach.level ? 80.0 : kUnbounded),
            kFlagged, kGroupNone);
    b.param(Modulation, 1, id(p::kLfoSkew1), name + " skew", stepAdd(15, 25, f.k, 10, 90), kFlagged,
            kGroupNone);
    b.param(Modulation, 0.7, id(p::kLfoWarp1), name + " warp", stepAdd(15, 25, f.k, 10, 90),
            kFlagged, kGroupNone);
    if (g.get(id(p::kLfoRetrigger1), 0.0) >= 0.5) { // restarted on each note
        b.param(Modulation, 1, id(p::kLfoPhase1), name + " phase", stepPhase(), kUnflagged,
                kGroupNone);
        b.param(Modulation, 1.5, id(p::kLfoDelay1), name + " delay", stepTimeLfoDelay(), kUnflagged,
                kGroupNone);
    }
    if (!structural) return;
    const ParameterRig* rig = b.context().rig;
    b.compound(Modulation, 0.5, {id(p::kLfoRetrigger1), id(p::kLfoPhase1)}, name + " retrigger",
               lfoRetriggerStep(rig, j), kUnflagged, kGroupModulatorMode);
    b.compound(Modulation, 0.3, {id(p::kLfoSync1), id(p::kLfoDivision1), id(p::kLfoRate1)},
               name + " sync", lfoSyncStep(rig, j), kFlagged, kGroupModulatorMode);
}

void appendFunctionMoves(Builder& b, const CatalogueFrame& f, int k) {
    const Genome& g = b.genome();
    if (!g.usesSource(static_cast<uint8_t>(source::kFunc1 + k)) &&
        !g.usesSource(static_cast<uint8_t>(source::kFunc1Eor + k)))
        return;
    const auto id = [k](p::ParamId first) { return idOf(p::functionParam(k, first)); };
    const bool cycling = g.get(id(p::kFnCycle1), 0.0) >= 0.5;
    const int mode = roundedValue(g, id(p::kFnMode1));
    const std::string name = "Func " + std::to_string(k + 1);
    b.param(Modulation, 2, id(p::kFnRise1), name + " rise", stepRatio(1.5, 3, f.k, 2, 10000),
            kFlagged, kGroupNone);
    b.param(Modulation, 2, id(p::kFnFall1), name + " fall", stepRatio(1.5, 3, f.k, 2, 10000),
            kFlagged, kGroupNone);
    b.param(Modulation, 1, id(p::kFnResponse1), name + " response", stepAdd(20, 40, f.k, -70, 70),
            kFlagged, kGroupNone);
    if (!b.scales().structural) return;
    if (mode == 0 && !cycling)
        b.param(Modulation, 1, id(p::kFnCycle1), name + " cycles", stepConst(1), kFlagged,
                kGroupModulatorMode);
    if (mode == 0 && cycling)
        b.param(Modulation, 0.5, id(p::kFnCycle1), name + " one-shot", stepConst(0), kFlagged,
                kGroupModulatorMode);
    if (mode == 1)
        b.param(Modulation, 0.5, id(p::kFnMode1), name + " on note", stepConst(0), kUnflagged,
                kGroupModulatorMode);
}

void appendSequencerMoves(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    if (!g.usesSource(source::kSeq) && !g.usesSource(source::kSeqGate)) return;
    const Reach reach = reachOf(g, source::kSeq); // the gate output moves neither
    const bool synced = g.get(idOf(p::kSqSync), 0.0) >= 0.5;
    const int n = std::clamp(roundedValue(g, idOf(p::kSqLength)), 1, 16);
    const bool structural = b.scales().structural;
    std::vector<uint32_t> steps;
    for (int step = 0; step < p::kStepCount; ++step)
        steps.push_back(idOf(p::sqStep(step)));
    b.compound(Modulation, 2, std::move(steps), "Seq steps",
               seqStepsStep(b.context().rig, n, f.k, reach.pitch), kFlagged, kGroupNone);
    if (!synced)
        b.param(Modulation, 1.5, idOf(p::kSqRate), "Seq rate", stepOctave(), kFlagged, kGroupNone);
    else if (structural)
        b.param(Modulation, 1.5, idOf(p::kSqDivision), "Seq division", stepJump(4), kFlagged,
                kGroupNone);
    if (structural) {
        b.param(Modulation, 1, idOf(p::kSqLength), "Seq length", stepPickLength(n), kFlagged,
                kGroupNone);
        b.param(Modulation, 0.7, idOf(p::kSqDirection), "Seq direction",
                stepOther4Weighted(n, b.scales()), kFlagged, kGroupNone);
    }
    b.param(Modulation, 0.7, idOf(p::kSqGate), "Seq gate", stepAdd(10, 25, f.k, 2, 98), kFlagged,
            kGroupNone);
    b.param(Modulation, 0.5, idOf(p::kSqSlew), "Seq slew", stepOctave(reach.level, reach.pitch),
            kFlagged, kGroupNone);
}

} // namespace

void appendModulatorMoves(Builder& b, const CatalogueFrame& f) {
    appendLfoMoves(b, f, 0);
    appendLfoMoves(b, f, 1);
    appendFunctionMoves(b, f, 0);
    appendFunctionMoves(b, f, 1);
    appendSequencerMoves(b, f);
}

} // namespace zorvalinth::genetics::detail
