// The guard rules on tone: oscillator caps, the filter's band and resonance, envelope 1's times
// and curves.

#include "core/ParameterIds.h"
#include "core/Wavefolder.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr int kFilterOff = 0;
constexpr int kDiodeLowPass = 7;

double childValue(const GuardContext& gc, p::ParamId id) {
    return gc.child.get(idOf(id), 0.0);
}

double parentValue(const GuardContext& gc, p::ParamId id) {
    return gc.parent.get(idOf(id), 0.0);
}

enum class FilterClass { LowPass, HighPass, BandPass, Other };

FilterClass classOf(int type) {
    if (isLowPassType(type)) return FilterClass::LowPass;
    if (isHighPassType(type)) return FilterClass::HighPass;
    if (isBandPassType(type)) return FilterClass::BandPass;
    return FilterClass::Other;
}

struct Band {
    double lo = 0.0;
    double hi = 1.0;
};

Band cutoffBand(FilterClass child, bool same, double parentP) {
    switch (child) {
    case FilterClass::LowPass:
        return {same ? std::min(parentP, 0.3) : 0.3, 1.0};
    case FilterClass::HighPass:
        return {0.0, same ? std::max(parentP, 0.7) : 0.7};
    case FilterClass::BandPass:
        return {same ? std::min(parentP, 0.3) : 0.3, same ? std::max(parentP, 0.8) : 0.8};
    default:
        return {};
    }
}

struct TimeClass {
    double low;
    double high;
};

TimeClass attackClass(double a) {
    if (a <= 30.0) return {0.1, 60.0};
    if (a <= 300.0) return {10.0, 600.0};
    return {100.0, 10000.0};
}

TimeClass releaseClass(double r) {
    if (r <= 250.0) return {10.0, 500.0};
    if (r <= 1500.0) return {120.0, 3000.0};
    return {600.0, 20000.0};
}

// Keeps an envelope time within the root's class, widened by the generation's stretch and
// always including the parent's own value.
void keepInClass(GuardContext& gc, p::ParamId id, TimeClass c, const char* text) {
    const double k = gc.scales.envelopeStretch;
    const double parent = parentValue(gc, id);
    const double lower = std::min(parent, c.low / k);
    const double upper = std::max(parent, c.high * k);
    const double value = childValue(gc, id);
    if (value >= lower - kGuardTolerance && value <= upper + kGuardTolerance) return;
    gc.report(text);
    gc.repair(idOf(id), std::clamp(value, lower, upper));
}

void capCurve(GuardContext& gc, p::ParamId id) {
    const double cap = std::max(std::fabs(parentValue(gc, id)), 70.0);
    const double value = childValue(gc, id);
    if (std::fabs(value) <= cap + kGuardTolerance) return;
    gc.report("G9 curve past +-70");
    gc.repair(idOf(id), std::clamp(value, -cap, cap));
}

} // namespace

void guardCaps(GuardContext& gc) {
    const Scales& s = gc.scales;
    capAtParentOr(gc, p::kRegen, s.regenCap, "G4 regen over cap");
    const bool softClip = roundedValue(gc.child, idOf(p::kFoldMode)) == dsp::kFoldSoftClip;
    capAtParentOr(gc, p::kFold, softClip ? s.foldCapSoftClip : s.foldCap, "G5 fold over cap");

    const Roles r = analyseRoles(gc.child);
    int qualifying = 0;
    bool firstQualifies = false;
    for (size_t op = 0; op < kOperatorCount; ++op)
        if (r.carrier[op] && r.level[op] >= kAudibleLevel && r.keyTracked[op]) {
            ++qualifying;
            firstQualifies = firstQualifies || op == 0;
        }
    const double fixedCap = qualifying >= 2 && firstQualifies ? s.detuneCapHigh : s.detuneCapLow;
    capAtParentOr(gc, p::kDetune, fixedCap, "G6 detune over cap");
}

void guardFilter(GuardContext& gc) {
    const int type = roundedValue(gc.child, idOf(p::kFilterType));
    if (type == kFilterOff) return;
    const uint32_t freq = idOf(p::kFilterFreq);
    const ParameterRig* rig = gc.context.rig;
    const double pos = normalizedOf(rig, freq, childValue(gc, p::kFilterFreq));
    const double parentPos = normalizedOf(rig, freq, parentValue(gc, p::kFilterFreq));
    const int parentType = roundedValue(gc.parent, idOf(p::kFilterType));
    const FilterClass cls = classOf(type);
    const bool same = cls != FilterClass::Other && classOf(parentType) == cls;

    Band band = cutoffBand(cls, same, parentPos);
    if (parentType == kFilterOff) band.hi = std::min(band.hi, 0.9);
    if (pos < band.lo - kGuardTolerance || pos > band.hi + kGuardTolerance) {
        gc.report("G7 cutoff outside its type's band");
        gc.repair(freq, valueAt(rig, freq, std::clamp(pos, band.lo, band.hi)));
    }

    double cap = std::max(gc.scales.resonanceCap, parentValue(gc, p::kFilterQ));
    if (isLadderOrDiodeType(type) && pos < 0.35)
        cap = std::min(cap, std::max(parentValue(gc, p::kFilterQ), 70.0));
    if (childValue(gc, p::kFilterQ) > cap + kGuardTolerance) {
        gc.report("G8 resonance over cap");
        gc.repair(idOf(p::kFilterQ), cap);
    }
    if (type == kDiodeLowPass) capAtParentOr(gc, p::kFilterDrive, 80.0, "G8 diode drive over cap");
}

void guardEnvelopes(GuardContext& gc) {
    keepInClass(gc, p::kEgAttack1, attackClass(gc.root.get(idOf(p::kEgAttack1), 0.0)),
                "G9 attack outside the root's class");
    keepInClass(gc, p::kEgRelease1, releaseClass(gc.root.get(idOf(p::kEgRelease1), 0.0)),
                "G9 release outside the root's class");

    if (childValue(gc, p::kEgSustain1) < 10.0) {
        const double floor = gc.root.get(idOf(p::kEgSustain1), 0.0) >= 50.0 ? 150.0 : 60.0;
        if (floor > childValue(gc, p::kEgDecay1) && parentValue(gc, p::kEgDecay1) >= floor) {
            gc.report("G9 sustain near zero with a decay under the floor");
            gc.repair(idOf(p::kEgDecay1), floor);
        }
    }
    capCurve(gc, p::kEgFallCurve1);
    capCurve(gc, p::kEgAtkCurve1);
}

} // namespace zorvalinth::genetics::detail
