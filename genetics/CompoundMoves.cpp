// Compound moves on operators, oscillator sources, the filter, the envelopes and the modulators.

#include "genetics/CompoundMoves.h"

#include "core/ParameterIds.h"
#include "core/TempoDivisions.h"
#include "genetics/Internal.h"
#include "genetics/RigQueries.h"
#include "genetics/Roles.h"
#include "genetics/WholeNumbers.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvalinth::genetics::detail {
namespace {

namespace p = param;

constexpr int kFiveLowPassTypes[5] = {1, 4, 7, 8, 10};

} // namespace

MoveApply fmInStep(const ParameterRig* rig, int chainDepth, uint32_t levelId, double a, int t) {
    return [=](Genome& g, Rng& rng) {
        const double depth = uniformReal(rng, 0.7, 2.4) * (chainDepth > 0 ? 0.6 : 1.0);
        writeValue(g, rig, levelId, 100.0 * levelForDepth(depth, a));
        if (t >= 0 && g.get(p::level(t), 0.0) < 100.0 * kAudibleLevel)
            writeValue(g, rig, p::level(t), uniformReal(rng, 30.0, 50.0));
    };
}

MoveApply carrierInStep(const ParameterRig* rig, int freqMode, double r, int op, uint32_t levelId) {
    return [=](Genome& g, Rng& rng) {
        if (freqMode == kFreqModeRatio) {
            static const std::vector<double> kWeights{0.4, 0.35, 0.15, 0.1};
            static constexpr double kFactors[4] = {1.0, 2.0, 0.5, 4.0};
            const double factor = kFactors[std::max(weightedPick(rng, kWeights), 0)];
            int i = ratioIndexOf(factor * r);
            if (i < 0) i = ratioIndexOf(r);
            if (i < 0) i = 1;
            writeValue(g, rig, p::freqRatio(op), i);
            writeValue(g, rig, p::pitch(op), 0.0);
        }
        writeValue(g, rig, levelId, uniformReal(rng, 15.0, 35.0));
    };
}

MoveApply inharmonicStep(const ParameterRig* rig, int op) {
    return [=](Genome& g, Rng& rng) {
        static constexpr double kRatios[6] = {1.41, 1.5, 2.76, 3.5, 5.19, 7.07};
        writeValue(g, rig, p::freqMode(op), kFreqModeFree);
        writeValue(g, rig, p::freqFree(op), kRatios[uniformInt(rng, 0, 5)]);
    };
}

MoveApply unisonBeatStep(const ParameterRig* rig, int op, double r) {
    return [=](Genome& g, Rng& rng) {
        writeValue(g, rig, p::freqMode(op), kFreqModeFree);
        const double u = uniformReal(rng, 0.002, 0.008);
        const int s = randomSign(rng);
        writeValue(g, rig, p::freqFree(op), (1.0 + s * u) * r);
    };
}

MoveApply levelShiftStep(const ParameterRig* rig, int j, int k) {
    return [=](Genome& g, Rng& rng) {
        const double a = g.get(p::level(j), 0.0) / 100.0;
        const double b = g.get(p::level(k), 0.0) / 100.0;
        const double loudness = std::pow(b, kLoudnessExponent) + std::pow(a, kLoudnessExponent);
        const double a2 = std::min(1.0, uniformReal(rng, 1.15, 1.3) * a);
        writeValue(g, rig, p::level(j), 100.0 * a2);
        const double rest = std::max(0.0, loudness - std::pow(a2, kLoudnessExponent));
        writeValue(g, rig, p::level(k), 100.0 * std::pow(rest, 1.0 / kLoudnessExponent));
    };
}

MoveApply subInStep(const ParameterRig* rig) {
    return [=](Genome& g, Rng& rng) {
        static const std::vector<double> kTypeWeights{0.5, 0.35, 0.15};
        writeValue(g, rig, p::kSubLevel, uniformReal(rng, 30.0, 60.0));
        writeValue(g, rig, p::kSubType, std::max(weightedPick(rng, kTypeWeights), 0));
    };
}

MoveApply noiseTypeStep(const ParameterRig* rig) {
    return [=](Genome& g, Rng& rng) {
        const int cur = nearestInRange(g.get(p::kNoiseType, 0.0), 0, 5);
        const int c = uniformInt(rng, 0, 4);
        writeValue(g, rig, p::kNoiseType, c >= cur ? c + 1 : c);
        writeValue(g, rig, p::kNoiseColor, 50.0);
    };
}

MoveApply filterOnStep(const ParameterRig* rig) {
    return [=](Genome& g, Rng& rng) {
        writeValue(g, rig, p::kFilterType, kFiveLowPassTypes[uniformInt(rng, 0, 4)]);
        const double travel = uniformReal(rng, 0.6, 0.85);
        writeValue(g, rig, p::kFilterFreq, valueAt(rig, p::kFilterFreq, travel));
        writeValue(g, rig, p::kFilterQ, uniformReal(rng, 5.0, 25.0));
        writeValue(g, rig, p::kFilterDrive, uniformReal(rng, 0.0, 20.0));
    };
}

MoveApply pluckierStep(const ParameterRig* rig) {
    return [=](Genome& g, Rng& rng) {
        writeValue(g, rig, p::kEgSustain1, uniformReal(rng, 0.0, 20.0));
        const double decay = g.get(p::kEgDecay1, 0.0);
        if (decay < 150.0 || decay > 700.0)
            writeValue(g, rig, p::kEgDecay1, uniformReal(rng, 150.0, 700.0));
    };
}

MoveApply keysPadStep(const ParameterRig* rig, double attack) {
    const bool toKeys = attack > 300.0;
    return [=](Genome& g, Rng& rng) {
        if (toKeys) {
            writeValue(g, rig, p::kEgAttack1, uniformReal(rng, 1.0, 30.0));
            writeValue(g, rig, p::kEgRelease1, uniformReal(rng, 150.0, 600.0));
        } else {
            writeValue(g, rig, p::kEgAttack1, uniformReal(rng, 300.0, 1500.0));
            writeValue(g, rig, p::kEgRelease1, uniformReal(rng, 1500.0, 5000.0));
        }
    };
}

MoveApply lfoRetriggerStep(const ParameterRig* rig, int lfo) {
    const uint32_t retrigger = p::lfoParam(lfo, p::kLfoRetrigger1);
    const uint32_t phase = p::lfoParam(lfo, p::kLfoPhase1);
    return [=](Genome& g, Rng&) {
        if (g.get(retrigger, 0.0) >= 0.5) {
            writeValue(g, rig, retrigger, 0.0);
        } else {
            writeValue(g, rig, retrigger, 1.0);
            writeValue(g, rig, phase, 0.0);
        }
    };
}

MoveApply lfoSyncStep(const ParameterRig* rig, int lfo) {
    const uint32_t sync = p::lfoParam(lfo, p::kLfoSync1);
    const uint32_t rate = p::lfoParam(lfo, p::kLfoRate1);
    const uint32_t division = p::lfoParam(lfo, p::kLfoDivision1);
    // Hertz of a division at 120 beats per minute.
    const auto hertzAt120 = [](double beats) { return 120.0 / (beats * 60.0); };
    return [=](Genome& g, Rng&) {
        if (g.get(sync, 0.0) >= 0.5) {
            writeValue(g, rig, sync, 0.0);
            const int d = nearestInRange(g.get(division, 0.0), 0, kTempoDivisionCount - 1);
            writeValue(g, rig, rate, hertzAt120(std::max(tempoDivisionBeats(d), 1e-6)));
            return;
        }
        writeValue(g, rig, sync, 1.0);
        const double current = g.get(rate, 0.0);
        int best = quarterDivisionIndex();
        double bestErr = std::numeric_limits<double>::max();
        for (int d = 3; d <= 17; ++d) {
            const double err = std::fabs(std::log2(hertzAt120(tempoDivisionBeats(d)) / current));
            if (err < bestErr) { // NaN and infinity never win: a rate <= 0 keeps the quarter
                best = d;
                bestErr = err;
            }
        }
        writeValue(g, rig, division, best);
    };
}

MoveApply seqStepsStep(const ParameterRig* rig, int steps, double k, bool quantise) {
    const int n = std::clamp(steps, 1, static_cast<int>(p::kStepCount));
    return [=](Genome& g, Rng& rng) {
        constexpr double kSemitone = 100.0 / 12.0;
        const int count = uniformInt(rng, 1, 3);
        for (int c = 0; c < count; ++c) {
            const uint32_t id = p::sqStep(uniformInt(rng, 0, n - 1));
            const int s = randomSign(rng);
            const double m = uniformReal(rng, 20.0, 40.0);
            double v = g.get(id, 0.0) + m * s * k;
            if (quantise) v = std::round(v / kSemitone) * kSemitone;
            writeValue(g, rig, id, std::clamp(v, -100.0, 100.0));
        }
    };
}

} // namespace zorvalinth::genetics::detail
