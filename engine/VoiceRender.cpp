#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

namespace {
constexpr float kPhaseToCycles = 1.0f / 4294967296.0f;
} // namespace

void Voice::resetFilters() noexcept {
    filter[0].reset();
    filter[1].reset();
    filterMono = true;
    filterSync = false;
}

void Voice::updateFilterSettings() noexcept {
    const int type = vp->filterType;
    if (type != filterTypeCache) {
        if (filterTypeCache == 0 && type > 0) resetFilters();
        filterTypeCache = type;
        if (type > 0)
            for (ovsp_morla_filters& f : filter)
                f.setType(type - 1);
    }
    if (type <= 0) return;
    const float hz = 20.0f * std::pow(1000.0f, filterFreq); // 20 Hz .. 20 kHz
    for (ovsp_morla_filters& f : filter) {
        f.setFrequency(hz);
        f.setQ(filterQ);
        f.setDrive(filterDrive);
    }
}

void Voice::filterSample(float& left, float& right) noexcept {
    if (filterMono && left == right) {
        left = right = filter[0].process(left);
        filterSync = true;
        return;
    }
    if (filterSync) {
        filter[1] = filter[0];
        filterSync = false;
    }
    filterMono = false;
    left = filter[0].process(left);
    right = filter[1].process(right);
}

void Voice::renderBlock(float* mixLeft, float* mixRight, int n) noexcept {
    const VoiceParams& p = *vp;
    if (hasNote && p.routes.sequence != routingSequence) {
        rebuildMatrix();
        routingSequence = p.routes.sequence;
    }
    smoothSlide += (noteSlide - smoothSlide) * slideCoef;
    smoothWheel += (noteWheel - smoothWheel) * wheelCoef;
    const float c = notePressure > smoothPressure ? p.pressureRiseCoef : p.pressureFallCoef;
    smoothPressure = (smoothPressure - notePressure) * c + notePressure;
    if (routesActive || p.routes.sourceMask != 0) runModulators();
    runLfos();

    const double d = targetPitch - currentPitch;
    if (std::fabs(d) >= 0.01) {
        currentPitch += p.glideCoef * d;
        pitchCache = std::numeric_limits<double>::quiet_NaN();
    } else {
        currentPitch = targetPitch;
    }

    updateModulation();
    updateSpread();
    updateSoundSettings();
    multipliersActive_ = pitchMultipliers(multipliers_);
    configureLpg();
    updatePhaseIncrements();

    if (p.outputStage == 0)
        renderVca(mixLeft, mixRight, n);
    else
        renderLpg(mixLeft, mixRight, n);

    if (env1.idle() && !pending) endNote();
}

StereoFrame Voice::signalSample() noexcept {
    const VoiceParams& p = *vp;
    const std::uint32_t oldPhase = ops[0].phase;
    float out[4];
    network_.run(ops, out);
    float left = 0.0f;
    float right = 0.0f;
    if (fold > 0.0f) {
        for (int i = 0; i < 4; ++i) {
            if (carrierLeft_[i] == 0.0f && carrierRight_[i] == 0.0f) continue;
            const float s = foldCarrier(out[i], fold, p.foldMode);
            left += s * carrierLeft_[i];
            right += s * carrierRight_[i];
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            left += out[i] * carrierLeft_[i];
            right += out[i] * carrierRight_[i];
        }
    }

    const std::uint32_t newPhase = ops[0].phase;
    const bool clocked = newPhase < oldPhase;
    const float fraction = clocked && ops[0].increment != 0
                               ? static_cast<float>(newPhase) / static_cast<float>(ops[0].increment)
                               : 0.0f;
    const float u = sub.process(clocked, fraction, static_cast<float>(newPhase) * kPhaseToCycles);
    left += u;
    right += u;

    if (noiseLevel > 0.0f) {
        if (!(noiseWidth == widthCache)) {
            widthCos = std::cos(noiseWidth * (std::numbers::pi_v<float> / 4.0f));
            widthSin = std::sin(noiseWidth * (std::numbers::pi_v<float> / 4.0f));
            widthCache = noiseWidth;
        }
        const float a = noise[0].process() * noiseLevel * widthCos;
        const float b = widthSin > 0.0f ? noise[1].process() * noiseLevel * widthSin : 0.0f;
        left += a + b;
        right += a - b;
    }
    if (p.filterType > 0) filterSample(left, right);
    return {left, right};
}

void Voice::renderVca(float* mixLeft, float* mixRight, int n) noexcept {
    for (int k = 0; k < n; ++k) {
        if (env1.idle()) {
            if (!pending) {
                endNote();
                return;
            }
            startPendingNote();
        }
        const float e1 = env1.process(vp->env1);
        (void)env2.process(vp->env2);
        const StereoFrame s = signalSample();
        const float g = e1 * vp->env1Level * velocityGain;
        mixLeft[k] += g * s.left;
        mixRight[k] += g * s.right;
    }
}

void Voice::renderLpg(float* mixLeft, float* mixRight, int n) noexcept {
    float left[kLpgChunk];
    float right[kLpgChunk];
    float cv[kLpgChunk];
    float gain[kLpgChunk];
    float outLeft[kLpgChunk];
    float outRight[kLpgChunk];
    for (int start = 0; start < n;) {
        const int length = std::min(kLpgChunk, n - start);
        int count = 0;
        bool finished = false;
        for (; count < length; ++count) {
            if (env1.idle()) {
                if (pending) {
                    startPendingNote();
                } else {
                    endNote();
                    if (lpgTail < 1) {
                        finished = true;
                        break;
                    }
                    --lpgTail; // the gate rings out
                }
            }
            if (lpgGainDelay > 0) {
                --lpgGainDelay;
            } else if (lpgGain != lpgGainTarget) {
                lpgGain += lpgGainStep;
                if ((lpgGainStep > 0.0f) == (lpgGain > lpgGainTarget) || lpgGainStep == 0.0f)
                    lpgGain = lpgGainTarget;
            }
            const float fade =
                lpgTail < lpgFadeLength ? static_cast<float>(lpgTail) / lpgFadeLength : 1.0f;
            gain[count] = fade * lpgGain;
            const float e1 = env1.process(vp->env1);
            (void)env2.process(vp->env2);
            const StereoFrame s = signalSample();
            left[count] = s.left;
            right[count] = s.right;
            cv[count] = e1 * vp->env1Level * lpgVelocityGain * 10.0f;
        }
        gateChunk(left, right, cv, outLeft, outRight, count);
        for (int i = 0; i < count; ++i) {
            mixLeft[start + i] += outLeft[i] * gain[i];
            mixRight[start + i] += outRight[i] * gain[i];
        }
        if (finished) return;
        start += count;
    }
}

void Voice::gateChunk(const float* left, const float* right, const float* cv, float* outLeft,
                      float* outRight, int n) noexcept {
    if (lpgMono && std::equal(left, left + n, right)) {
        lpg[0].processBlock(left, cv, outLeft, n);
        std::copy_n(outLeft, n, outRight);
        lpgSync = true;
        return;
    }
    if (lpgSync) {
        lpg[1] = lpg[0];
        lpgSync = false;
    }
    lpgMono = false;
    for (int i = 0; i < n; ++i) {
        const double g = lpg[0].vactrolStep(cv[i]);
        if (lpg[0].updateDue()) lpg[1].smoothGain();
        outLeft[i] = static_cast<float>(lpg[0].filterSample(left[i], g));
        outRight[i] = static_cast<float>(lpg[1].filterSample(right[i], g));
    }
}

} // namespace zorvalinth::dsp
