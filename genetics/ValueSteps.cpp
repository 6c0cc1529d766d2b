#include "genetics/ValueSteps.h"

#include "core/ParameterIds.h"
#include "core/TempoDivisions.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/WholeNumbers.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorvalinth::genetics::detail {
namespace {

double limit(double v, double lo, double hi) {
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

// Draws the magnitude first, then the sign.
double signedSpan(Rng& rng, double a, double b) {
    const double magnitude = uniformReal(rng, a, b);
    return magnitude * randomSign(rng);
}

ValueStep stepLevel(double a, double level, double k, bool up) {
    return [=](Genome&, Rng& rng, double) {
        const double f = std::pow(uniformReal(rng, 1.25, 1.6), k);
        const double depth = fmDepth(a, level);
        return 100.0 * levelForDepth(up ? depth * f : depth / f, a);
    };
}

} // namespace

double randomRatio(Rng& rng, double lo, double hi) {
    const double r = uniformReal(rng, lo, hi);
    return unitDraw(rng) < 0.5 ? r : 1.0 / r;
}

double nudgeNormalized(const ParameterRig* rig, uint32_t id, double value, double delta) {
    double n = normalizedOf(rig, id, value) + delta;
    if (n > 1.0) n = 2.0 - n;
    if (n < 0.0) n = -n;
    return valueAt(rig, id, std::min(n, 1.0));
}

ValueStep stepAdd(double a, double b, double k, double lo, double hi) {
    return [=](Genome&, Rng& rng, double old) {
        return limit(old + signedSpan(rng, a, b) * k, lo, hi);
    };
}

ValueStep stepSet(double k) {
    return [=](Genome&, Rng& rng, double) { return signedSpan(rng, 0.05, 0.25) * k; };
}

ValueStep stepScale(bool up, double k) {
    return [=](Genome&, Rng& rng, double old) {
        const double f = std::pow(uniformReal(rng, 1.3, 1.7), k);
        return up ? old * f : old / f;
    };
}

ValueStep stepRatio(double a, double b, double k, double lo, double hi) {
    return [=](Genome&, Rng& rng, double old) {
        return limit(old * std::pow(randomRatio(rng, a, b), k), lo, hi);
    };
}

ValueStep stepDetune(double k) {
    return [=](Genome&, Rng& rng, double old) {
        return old * std::exp2(signedSpan(rng, 3.0, 10.0) * k / 1200.0);
    };
}

ValueStep stepOctave(bool floorA, bool floorB) {
    return [=](Genome&, Rng& rng, double old) {
        const double v = unitDraw(rng) < 0.5 ? old * 2.0 : old * 0.5;
        return floorA || floorB ? std::max(v, 2.0) : v;
    };
}

ValueStep stepTimeGlide(double cap) {
    return [=](Genome&, Rng& rng, double old) {
        if (old <= 0.0) return uniformReal(rng, 40.0, 150.0);
        return std::min(old * randomRatio(rng, 1.5, 2.5), std::max(cap, 400.0));
    };
}

ValueStep stepTimeLfoDelay() {
    return [](Genome&, Rng& rng, double old) {
        if (old < 50.0) return uniformReal(rng, 200.0, 1500.0);
        return old * randomRatio(rng, 1.5, 2.0);
    };
}

ValueStep stepHalveDouble(double hi, double lo) {
    return [=](Genome&, Rng& rng, double old) {
        const bool canDouble = 2.0 * old <= hi;
        const bool canHalve = old / 2.0 >= lo;
        if (canDouble && canHalve) return chance(rng, 0.5) ? 2.0 * old : old / 2.0;
        if (canDouble) return 2.0 * old;
        if (canHalve) return old / 2.0;
        return old;
    };
}

ValueStep stepLevelUp(double a, double level, double k) {
    return stepLevel(a, level, k, true);
}

ValueStep stepLevelDown(double a, double level, double k) {
    return stepLevel(a, level, k, false);
}

ValueStep stepFilterNudge(const ParameterRig* rig, double k, bool brighter) {
    return [=](Genome&, Rng& rng, double old) {
        const double amount = uniformReal(rng, 0.04, 0.12) * k;
        return nudgeNormalized(rig, param::kFilterFreq, old, brighter ? amount : -amount);
    };
}

ValueStep stepUniform(double a, double b, double scale, bool capToOldPlus25) {
    return [=](Genome&, Rng& rng, double old) {
        const double v = uniformReal(rng, a, b) * scale;
        return capToOldPlus25 ? std::min(v, old + 25.0) : v;
    };
}

ValueStep stepPhase() {
    return [](Genome&, Rng& rng, double old) {
        return std::fmod(old + uniformReal(rng, 15.0, 50.0), 100.0);
    };
}

ValueStep stepConst(double value) {
    return [=](Genome&, Rng&, double) { return value; };
}

ValueStep stepToggle() {
    return [](Genome&, Rng&, double old) { return old >= 0.5 ? 0.0 : 1.0; };
}

ValueStep stepChoiceFrom(int current) {
    return [=](Genome&, Rng&, double) { return current == 1 ? 2.0 : 1.0; };
}

ValueStep stepChoice(double p1) {
    return [=](Genome&, Rng& rng, double) { return unitDraw(rng) < p1 ? 1.0 : 2.0; };
}

ValueStep stepOther3() {
    return [](Genome&, Rng& rng, double old) {
        const int c = uniformInt(rng, 0, 1);
        return static_cast<double>(c >= nearestInRange(old, 0, 2) ? c + 1 : c);
    };
}

ValueStep stepOther3Weighted() {
    return [](Genome&, Rng& rng, double old) {
        static const std::array<std::vector<double>, 3> kWeights{
            {{0.0, 1.0, 0.5}, {1.0, 0.0, 0.5}, {1.0, 1.0, 0.0}}};
        const int cur = nearestInRange(old, 0, 2);
        return static_cast<double>(std::max(weightedPick(rng, kWeights[cur]), 0));
    };
}

ValueStep stepOther4Weighted(int n, const Scales& scales) {
    const double boldness = scales.boldness;
    return [=](Genome&, Rng& rng, double old) {
        std::vector<double> weights{1.0, 1.0, n < 3 ? 0.0 : 1.0, boldness};
        weights[static_cast<size_t>(nearestInRange(old, 0, 3))] = 0.0;
        const int pick = weightedPick(rng, weights);
        return pick < 0 ? old : static_cast<double>(pick);
    };
}

ValueStep stepWalk(int m) {
    return [=](Genome&, Rng& rng, double old) {
        const int cur = nearestInRange(old, 0, m);
        const int i = unitDraw(rng) < 0.5 ? cur + 1 : cur - 1;
        return static_cast<double>(i < 0 || i > m ? 2 * cur - i : i);
    };
}

ValueStep stepJump(int lo) {
    return [=](Genome&, Rng& rng, double old) {
        constexpr int kHighest = 17;
        const int cur = nearestInRange(old, 0, kTempoDivisionCount - 1);
        const double u = unitDraw(rng);
        const int m = uniformInt(rng, 1, 2);
        return static_cast<double>(std::clamp(u < 0.5 ? cur + m : cur - m, lo, kHighest));
    };
}

ValueStep stepPickLength(double current) {
    return [=](Genome&, Rng& rng, double) {
        static constexpr double kLengths[4] = {4, 8, 12, 16};
        double v = kLengths[uniformInt(rng, 0, 3)];
        if (v == current)
            v = current == 4.0 ? kLengths[uniformInt(rng, 0, 2) + 1]
                               : kLengths[uniformInt(rng, 0, 2)];
        return v;
    };
}

ValueStep stepPickList(std::vector<int> list) {
    return [list = std::move(list)](Genome&, Rng& rng, double old) {
        if (list.empty()) return old;
        const int last = static_cast<int>(list.size()) - 1;
        return static_cast<double>(list[static_cast<size_t>(uniformInt(rng, 0, last))]);
    };
}

ValueStep stepBipolarJump(double k) {
    return [=](Genome&, Rng& rng, double old) {
        static constexpr double kTargets[3] = {-100.0, 0.0, 100.0};
        if (unitDraw(rng) >= 0.3) return old + signedSpan(rng, 15.0, 30.0) * k;
        double c = kTargets[uniformInt(rng, 0, 2)];
        if (std::fabs(c - old) < 1.0) {
            const int z = c == 0.0 ? 1 : 0;
            c = kTargets[(uniformInt(rng, 0, 1) + z) % 3];
        }
        return c;
    };
}

} // namespace zorvalinth::genetics::detail
