// The operator moves of the value-move catalogue: per operator by its role (modulator rows,
// carrier rows, frequency-mode rows, inharmonic), then the moves on pairs of carriers.

#include "core/ParameterIds.h"
#include "genetics/CompoundMoves.h"
#include "genetics/Internal.h"
#include "genetics/MoveBuilder.h"
#include "genetics/ParameterClasses.h"
#include "genetics/Roles.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

// What the rows of one operator read.
struct OperatorView {
    int op = 0;
    size_t o = 0;
    double level = 0.0;
    bool modOK = false; // modulates, and the sound has enough Xmod to hear it
    bool carrier = false;
    int mode = kFreqModeRatio;
    uint32_t levelId = 0;
    int reached = -1;       // first carrier its modulation reaches
    double fmInReached = 0; // modulation index arriving at that carrier
    std::string name;
};

bool otherSends(const Roles& r, int op, double depth) {
    for (int j = 0; j < kOperatorCount; ++j)
        if (j != op && r.fmOut[static_cast<size_t>(j)] > depth) return true;
    return false;
}

bool otherCarrierAt(const Roles& r, int op, double level) {
    for (int j = 0; j < kOperatorCount; ++j) {
        const auto o = static_cast<size_t>(j);
        if (j != op && r.carrier[o] && r.level[o] >= level) return true;
    }
    return false;
}

bool subAnchorsOperator(const CatalogueFrame& f, int op) {
    return f.subActive && op == 0;
}

void appendModulatorRows(Builder& b, const CatalogueFrame& f, const OperatorView& v) {
    const Genome& g = b.genome();
    const Roles& r = b.roles();
    const double xmod = r.xmod;
    const double lvl = v.level;
    if (lvl >= 0.05 && lvl <= 0.82)
        b.param(Operators, 4, v.levelId, v.name + " FM +", stepLevelUp(xmod, lvl, f.k), kFlagged,
                kGroupNone);
    if (lvl >= 0.2)
        b.param(Operators, 3, v.levelId, v.name + " FM -", stepLevelDown(xmod, lvl, f.k), kFlagged,
                kGroupNone);
    if (lvl < 0.05) {
        std::vector<uint32_t> ids{v.levelId};
        if (v.reached >= 0 && r.level[static_cast<size_t>(v.reached)] < kAudibleLevel)
            ids.push_back(p::level(v.reached));
        b.compound(Operators, 3, std::move(ids), v.name + " FM in",
                   fmInStep(b.context().rig, r.chainDepth[v.o], v.levelId, xmod, v.reached),
                   kFlagged, kGroupNone);
    }
    if (lvl >= 0.2 && otherSends(r, v.op, 0.3))
        b.param(Operators, 1 + 0.5 * b.scales().boldness, v.levelId, v.name + " FM out",
                stepConst(0), kFlagged, kGroupNone);
    const double ratio = r.ratio[v.o];
    if (lvl >= kAudibleLevel && v.fmInReached < 3 && (!std::isfinite(ratio) || ratio <= 6))
        b.param(Operators, 2, p::warp(v.op), "Warp " + std::to_string(v.op + 1),
                stepAdd(10, 20, f.k, -70, 70), kFlagged, kGroupNone);
    if (r.keyTracked[v.o] && std::fabs(g.get(p::pitch(v.op), 0.0)) < 0.5 &&
        !subAnchorsOperator(f, v.op))
        b.param(Operators, 1, p::pitch(v.op), v.name + " beat", stepSet(f.k), kFlagged, kGroupNone);
}

void appendCarrierRows(Builder& b, const CatalogueFrame& f, const OperatorView& v) {
    const Roles& r = b.roles();
    const double lvl = v.level;
    if (lvl >= kAudibleLevel)
        b.param(Operators, 3, p::warp(v.op), "Warp " + std::to_string(v.op + 1),
                stepBipolarJump(f.k), kFlagged, kGroupNone);
    const int pa = r.pitchAnchor;
    if (lvl < 0.05 && r.keyTracked[v.o] && f.audibleCarriers >= 1 && pa >= 0 && v.op != pa)
        b.compound(Operators, 3, {v.levelId, idOf(p::freqRatio(v.op)), idOf(p::pitch(v.op))},
                   v.name + " in",
                   carrierInStep(b.context().rig, v.mode, r.ratio[static_cast<size_t>(pa)], v.op,
                                 v.levelId),
                   kFlagged, kGroupNone);
    if (lvl >= kAudibleLevel && f.audibleCarriers >= 2 && v.op != pa &&
        otherCarrierAt(r, v.op, 0.25))
        b.param(Operators, 1, v.levelId, v.name + " out", stepConst(0), kFlagged, kGroupNone);
}

void appendFrequencyRows(Builder& b, const CatalogueFrame& f, const OperatorView& v) {
    const Genome& g = b.genome();
    const Roles& r = b.roles();
    const Scales& s = b.scales();
    if (v.mode == kFreqModeRatio && s.structural) {
        const int i = roundedValue(g, p::freqRatio(v.op));
        if (v.modOK) {
            b.param(Operators, 4, p::freqRatio(v.op), v.name + " ratio",
                    stepRatioCandidatesModulator(ratioAt(i), v.fmInReached, f.subActive, v.op, i),
                    kFlagged, kGroupNone);
        } else if (v.carrier && v.level >= kAudibleLevel && f.audibleCarriers >= 2 &&
                   v.op != r.pitchAnchor) {
            b.param(Operators, 2, p::freqRatio(v.op), v.name + " ratio",
                    stepRatioCandidatesCarrier(ratioAt(i), s, i), kFlagged, kGroupNone);
        }
    }
    if (v.mode == kFreqModeFree) {
        const double free = g.get(p::freqFree(v.op), 1.0);
        const double harmonic = std::max(0.5, std::round(free));
        if (std::fabs(free - harmonic) < 0.02) {
            b.param(Operators, 0.6, p::freqFree(v.op), v.name + " fine", stepDetune(f.k), kFlagged,
                    kGroupNone);
        } else {
            b.param(Operators, 1, p::freqFree(v.op), v.name + " fine", stepRatio(1.02, 1.08, f.k),
                    kFlagged, kGroupNone);
            b.param(Operators, 0.4, p::freqFree(v.op), v.name + " harmonic", stepConst(harmonic),
                    kFlagged, kGroupNone);
        }
    }
    if (v.mode == kFreqModeFixed) {
        const bool carrier = v.carrier;
        b.param(Operators, 0.5, p::freqFixed(v.op), v.name + " octave",
                carrier ? stepHalveDouble(5000, 30) : stepHalveDouble(8000, 8), kFlagged,
                kGroupNone);
    }
}

void appendInharmonicRow(Builder& b, const CatalogueFrame& f, const OperatorView& v) {
    const Roles& r = b.roles();
    if (!v.modOK || v.mode != kFreqModeRatio || !r.keyTracked[v.o] || subAnchorsOperator(f, v.op))
        return;
    if (v.reached != -1 && v.fmInReached > 3) return;
    b.compound(Operators, b.scales().boldness, {idOf(p::freqMode(v.op)), idOf(p::freqFree(v.op))},
               v.name + " inharmonic", inharmonicStep(b.context().rig, v.op), kFlagged,
               kGroupFrequencyMode);
}

OperatorView viewOf(const Builder& b, int op) {
    const Roles& r = b.roles();
    OperatorView v;
    v.op = op;
    v.o = static_cast<size_t>(op);
    v.level = r.level[v.o];
    v.modOK = r.modulator[v.o] && r.xmod >= 0.1;
    v.carrier = r.carrier[v.o];
    v.mode = roundedValue(b.genome(), p::freqMode(op));
    v.levelId = p::level(op);
    v.reached = firstCarrierFrom(r, op);
    v.fmInReached = v.reached >= 0 ? r.fmIn[static_cast<size_t>(v.reached)] : 0.0;
    v.name = operatorName(op);
    return v;
}

void appendUnisonBeats(Builder& b, const CatalogueFrame& f) {
    const Genome& g = b.genome();
    const Roles& r = b.roles();
    for (int a = 0; a < kOperatorCount - 1; ++a)
        for (int c = a + 1; c < kOperatorCount; ++c) {
            const auto oa = static_cast<size_t>(a);
            const auto oc = static_cast<size_t>(c);
            if (!r.carrier[oa] || !r.carrier[oc] || r.level[oa] < kAudibleLevel ||
                r.level[oc] < kAudibleLevel)
                continue;
            if (!std::isfinite(r.ratio[oa]) || std::fabs(r.ratio[oa] - r.ratio[oc]) > 1e-6)
                continue;
            const int k = c == r.pitchAnchor ? a : c; // detune the one not setting the pitch
            if (roundedValue(g, p::freqMode(k)) != kFreqModeRatio || subAnchorsOperator(f, k))
                continue;
            b.compound(Operators, 1.5, {idOf(p::freqMode(k)), idOf(p::freqFree(k))},
                       operatorName(k) + " unison beat",
                       unisonBeatStep(b.context().rig, k, r.ratio[static_cast<size_t>(k)]),
                       kFlagged, kGroupFrequencyMode);
        }
}

void appendLevelShifts(Builder& b) {
    const Roles& r = b.roles();
    const auto plainCarrier = [&](size_t o) {
        return r.carrier[o] && !r.modulator[o] && r.level[o] >= kAudibleLevel;
    };
    for (int j = 0; j < kOperatorCount; ++j)
        for (int k = 0; k < kOperatorCount; ++k) {
            if (k == j || !plainCarrier(static_cast<size_t>(j)) ||
                !plainCarrier(static_cast<size_t>(k)))
                continue;
            b.compound(Operators, 1, {idOf(p::level(j)), idOf(p::level(k))},
                       operatorName(j) + " up, " + operatorName(k) + " down",
                       levelShiftStep(b.context().rig, j, k), kFlagged, kGroupNone);
        }
}

} // namespace

void appendOperatorMoves(Builder& b, const CatalogueFrame& f) {
    for (int op = 0; op < kOperatorCount; ++op) {
        if (b.roles().isolated[static_cast<size_t>(op)]) continue;
        const OperatorView v = viewOf(b, op);
        if (v.modOK) appendModulatorRows(b, f, v);
        if (v.carrier) appendCarrierRows(b, f, v);
        appendFrequencyRows(b, f, v);
        appendInharmonicRow(b, f, v);
    }
    if (f.audibleCarriers < 2) return;
    if (b.scales().structural) appendUnisonBeats(b, f);
    appendLevelShifts(b);
}

} // namespace zorvalinth::genetics::detail
