// The guard rules on the FM operators as a whole: pitch anchor, audible carrier, modulation
// index sent and received, loudness band.

#include "core/ParameterIds.h"
#include "genetics/Guards.h"
#include "genetics/Internal.h"
#include "genetics/ParameterClasses.h"
#include "genetics/Roles.h"
#include "genetics/ValueMoves.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr double kFullLevel = 0.999999999;

bool over(double x, double cap) {
    return x > cap + kGuardTolerance;
}

void restoreFrequencies(GuardContext& gc) {
    for (int op = 0; op < kOperatorCount; ++op)
        for (const p::ParamId id :
             {p::freqRatio(op), p::freqFree(op), p::freqFixed(op), p::freqMode(op), p::pitch(op)})
            gc.repair(idOf(id), gc.parent.get(idOf(id), 0.0));
}

// Turns the parent's loudest carrier (operator 4 when it had none) into the only carrier of the
// child's graph.
void makeSoleCarrier(GuardContext& gc) {
    const int loudest = analyseRoles(gc.parent).loudestCarrier;
    const int op = loudest >= 0 ? loudest : 3;
    gc.child.graphAudible = static_cast<uint8_t>(1u << op);
    gc.child.set(idOf(p::kAlgorithm), kCustomAlgorithm);
    gc.child.changes.push_back(Change{Change::Repair, idOf(p::kAlgorithm), 0, 0.0, 0.0, 0, {}});
}

double modulationAllowance(const GuardContext& gc, const Roles& r, size_t op) {
    const double scale = gc.scales.indexScale;
    const int depth = r.chainDepth[op];
    double allowance = scale * (depth == 0 ? 4.6 : depth == 1 ? 2.4 : 1.5);
    if (std::isfinite(r.ratio[op]) && r.ratio[op] >= 8.0)
        allowance = std::min(allowance, 1.5 * scale);
    const double warp = gc.child.get(idOf(p::warp(static_cast<int>(op))), 0.0);
    if (warp > 70.0)
        allowance *= 0.45;
    else if (warp >= 30.0)
        allowance *= 0.65;
    return allowance;
}

void limitSentIndex(GuardContext& gc, const Roles& child, const Roles& parent) {
    for (size_t k = 0; k < kOperatorCount; ++k) {
        if (!child.modulator[k] || !(child.fmOut[k] > 0.0)) continue;
        const double cap = std::max(1.15 * parent.fmOut[k], modulationAllowance(gc, child, k));
        if (!over(child.fmOut[k], cap)) continue;
        const int op = static_cast<int>(k);
        gc.report("G3 " + operatorName(op) + " index " + fixedText(child.fmOut[k]) + " over " +
                  fixedText(cap));
        gc.repair(idOf(p::level(op)), 100.0 * levelForDepth(cap, child.xmod));
    }
}

void limitReceivedIndex(GuardContext& gc, const Roles& child, const Roles& parent) {
    for (size_t i = 0; i < kOperatorCount; ++i) {
        const double cap = std::max(1.15 * parent.fmIn[i], 7.5 * gc.scales.indexScale);
        if (!over(child.fmIn[i], cap)) continue;
        gc.report("G3 fan-in into " + operatorName(static_cast<int>(i)) + " over " +
                  fixedText(cap));
        if (!gc.repairEnabled) continue;
        double d = child.fmIn[i];
        if (i == 3 && child.regen > 0.0) {
            // Feedback goes first: the index operator 4 receives without it stays.
            const double e = 2.0 * std::numbers::pi * std::pow(child.level[3], kLoudnessExponent);
            const double without = d - e * child.regen;
            const double f = std::max((0.98 * cap - without) / std::max(e, 1e-9), 0.0);
            if (child.regen > f) {
                gc.repair(idOf(p::kRegen), 100.0 * f);
                d = f * e + without;
            }
        }
        if (over(d, cap) && child.xmod > 0.0) {
            const double xmod = gc.child.get(idOf(p::kXmod), 0.0);
            gc.repair(idOf(p::kXmod), xmod * 0.98 * cap / d);
        }
    }
}

// Which carriers the loudness rule may scale: carriers that also modulate only when no pure
// carrier, sub or noise can carry the level instead.
std::array<bool, kOperatorCount> adjustableCarriers(const Genome& child, const Roles& r) {
    bool pure = false;
    for (size_t k = 0; k < kOperatorCount; ++k)
        pure = pure || (r.carrier[k] && !r.modulator[k] && r.carrierWeight[k] > 0.0);
    const bool extra =
        child.get(idOf(p::kSubLevel), 0.0) > 0.0 || child.get(idOf(p::kNoiseLevel), 0.0) > 0.0;
    std::array<bool, kOperatorCount> adjustable{};
    for (size_t k = 0; k < kOperatorCount; ++k)
        adjustable[k] = r.carrier[k] && (!r.modulator[k] || (!pure && !extra));
    return adjustable;
}

double subWeight(double level) {
    return level * 0.707 / 100.0;
}

double noiseWeight(double level) {
    return level * 0.577 / 100.0;
}

// One scaling pass towards the target loudness t; false when nothing is left to scale.
bool scaleLoudness(GuardContext& gc, const std::array<bool, kOperatorCount>& adjustable, double t) {
    const Roles r = analyseRoles(gc.child);
    const double sub = gc.child.get(idOf(p::kSubLevel), 0.0);
    const double noise = gc.child.get(idOf(p::kNoiseLevel), 0.0);
    const double l = loudnessOf(gc.child);
    if (std::fabs(l - t) < 1e-6) return false;
    const bool raising = t > l;

    std::array<bool, kOperatorCount> counted{};
    double a = 0.0;
    for (size_t k = 0; k < kOperatorCount; ++k) {
        counted[k] =
            adjustable[k] && r.carrierWeight[k] > 0.0 && (!raising || r.level[k] < kFullLevel);
        if (counted[k]) a += r.carrierWeight[k];
    }
    const bool subCounted = sub > 0.0 && (!raising || sub < 100.0);
    const bool noiseCounted = noise > 0.0 && (!raising || noise < 100.0);
    if (subCounted) a += subWeight(sub);
    if (noiseCounted) a += noiseWeight(noise);
    if (a <= 1e-9) return false;

    // Scaling every counted part by m lands on the target unless a clamp bites.
    const double m = std::max((t - (l - a)) / a, 0.0);
    const double levelFactor = std::pow(m, 1.0 / kLoudnessExponent);
    for (size_t k = 0; k < kOperatorCount; ++k)
        if (counted[k])
            gc.repair(idOf(p::level(static_cast<int>(k))),
                      100.0 * std::clamp(r.level[k] * levelFactor, 0.0, 1.0));
    if (subCounted) gc.repair(idOf(p::kSubLevel), std::clamp(m * sub, 0.0, 100.0));
    if (noiseCounted) gc.repair(idOf(p::kNoiseLevel), std::clamp(m * noise, 0.0, 100.0));
    return true;
}

} // namespace

double loudnessOf(const Genome& g) {
    return analyseRoles(g).carrierWeightSum + subWeight(g.get(idOf(p::kSubLevel), 0.0)) +
           noiseWeight(g.get(idOf(p::kNoiseLevel), 0.0));
}

void guardPitchAnchor(GuardContext& gc) {
    if (analyseRoles(gc.root).pitchAnchor >= 0 && analyseRoles(gc.child).pitchAnchor < 0) {
        gc.report("G10 the root's pitch anchor is gone");
        if (!gc.repairEnabled) return;
        // The frequencies come back from the parent, not from the root.
        restoreFrequencies(gc);
    }
    for (int op = 0; op < kOperatorCount; ++op) {
        const uint32_t mode = idOf(p::freqMode(op));
        if (roundedValue(gc.child, mode) != kFreqModeFixed ||
            roundedValue(gc.parent, mode) == kFreqModeFixed)
            continue;
        gc.report("G10 " + operatorName(op) + " went Fixed");
        gc.repair(mode, gc.parent.get(mode, 0.0));
    }
}

void guardCarriers(GuardContext& gc) {
    Roles r = analyseRoles(gc.child);
    int audible = 0;
    int last = -1;
    for (size_t k = 0; k < kOperatorCount; ++k)
        if (r.carrier[k] && r.level[k] >= kAudibleLevel) {
            ++audible;
            last = static_cast<int>(k);
        }

    if (audible == 1) {
        const uint32_t id = idOf(p::level(last));
        const double floor = std::min(gc.parent.get(id, 0.0), 40.0);
        if (gc.child.get(id, 0.0) < floor) {
            gc.report("G1 sole carrier below its floor");
            gc.repair(id, floor);
        }
        return;
    }
    if (audible > 1) return;

    // A sound the root carried by its sub oscillator or noise alone is left to them.
    const bool rootAudible = analyseRoles(gc.root).carrierWeightSum > 0.05;
    if (!rootAudible && (gc.child.get(idOf(p::kSubLevel), 0.0) >= 20.0 ||
                         gc.child.get(idOf(p::kNoiseLevel), 0.0) >= 20.0))
        return;
    gc.report("G1 no audible carrier with level >= 15");
    if (!gc.repairEnabled) return;
    if (gc.child.graphAudible == 0) makeSoleCarrier(gc);

    r = analyseRoles(gc.child);
    int loudest = -1;
    for (size_t k = 0; k < kOperatorCount; ++k)
        if (r.carrier[k] && (loudest < 0 || r.level[k] > r.level[static_cast<size_t>(loudest)]))
            loudest = static_cast<int>(k);
    if (loudest < 0) return;
    const uint32_t id = idOf(p::level(loudest));
    gc.repair(id, std::max(gc.parent.get(id, 0.0), 30.0));
}

void guardFanIn(GuardContext& gc) {
    const Roles parent = analyseRoles(gc.parent);
    limitSentIndex(gc, analyseRoles(gc.child), parent);
    limitReceivedIndex(gc, analyseRoles(gc.child), parent);
}

bool scaleVoice(GuardContext& gc, double factor) {
    const double l = loudnessOf(gc.child);
    const std::array<bool, kOperatorCount> adjustable =
        adjustableCarriers(gc.child, analyseRoles(gc.child));
    return scaleLoudness(gc, adjustable, factor * l);
}

void guardLoudness(GuardContext& gc) {
    const double f = loudnessOf(gc.root);
    if (f <= kLoudnessFloor) return;
    const double g = loudnessOf(gc.child);
    if (g <= 0.0) return; // silence is the carrier rule's to repair
    const double lower = kLoudnessLower * f;
    const double upper = kLoudnessUpper * f;
    if (g >= lower - kGuardTolerance && g <= upper + kGuardTolerance) return;

    const Roles r = analyseRoles(gc.child);
    const std::array<bool, kOperatorCount> adjustable = adjustableCarriers(gc.child, r);
    const double sub = gc.child.get(idOf(p::kSubLevel), 0.0);
    const double noise = gc.child.get(idOf(p::kNoiseLevel), 0.0);
    double a = subWeight(sub) + noiseWeight(noise);
    bool canRaise = (sub > 0.0 && sub < 100.0) || (noise > 0.0 && noise < 100.0);
    for (size_t k = 0; k < kOperatorCount; ++k)
        if (adjustable[k]) {
            a += r.carrierWeight[k];
            canRaise = canRaise || r.level[k] < kFullLevel;
        }
    if (a <= 0.0 || (g < lower && !canRaise)) return;

    gc.report("G2 loudness " + fixedText(g) + " outside [" + fixedText(lower) + ", " +
              fixedText(upper) + "]");
    const double t = 1.02 * lower > g ? 1.02 * lower : std::min(0.98 * upper, g);
    // Clamps at 0 or 100 can leave the target missed; a few passes settle it, and the bound
    // keeps a repair that cannot land from looping.
    constexpr int kMaxPasses = 4;
    for (int pass = 0; pass < kMaxPasses; ++pass)
        if (!scaleLoudness(gc, adjustable, t)) return;
}

} // namespace zorvalinth::genetics::detail
