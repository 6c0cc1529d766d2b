#include "engine/Voice.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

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

void Voice::renderOscillators(float* left, float* right, int n) noexcept {
    const VoiceParams& p = *vp;
    const std::uint32_t startPhase = ops[0].phase;
    const std::uint32_t increment = ops[0].increment;
    float out[4][kChunk];
    network_.runBlock(ops, out, n);

    std::fill_n(left, n, 0.0f);
    std::fill_n(right, n, 0.0f);
    for (int i = 0; i < 4; ++i) {
        const float gainLeft = carrierLeft_[i];
        const float gainRight = carrierRight_[i];
        if (gainLeft == 0.0f && gainRight == 0.0f) continue;
        float* x = out[i];
        if (fold > 0.0f) foldCarriers(x, x, n, fold, p.foldMode);
        for (int s = 0; s < n; ++s) {
            left[s] += x[s] * gainLeft;
            right[s] += x[s] * gainRight;
        }
    }

    sub.processBlock(startPhase, increment, left, right, n); // clocked by operator 1's wraps

    if (noiseLevel > 0.0f) {
        if (!(noiseWidth == widthCache)) {
            widthCos = std::cos(noiseWidth * (std::numbers::pi_v<float> / 4.0f));
            widthSin = std::sin(noiseWidth * (std::numbers::pi_v<float> / 4.0f));
            widthCache = noiseWidth;
        }
        for (int s = 0; s < n; ++s) {
            const float a = noise[0].process() * noiseLevel * widthCos;
            const float b = widthSin > 0.0f ? noise[1].process() * noiseLevel * widthSin : 0.0f;
            left[s] += a + b;
            right[s] += a - b;
        }
    }
    if (p.filterType > 0)
        for (int s = 0; s < n; ++s)
            filterSample(left[s], right[s]);
}

void Voice::renderVca(float* mixLeft, float* mixRight, int n) noexcept {
    float e1[kChunk];
    float left[kChunk];
    float right[kChunk];
    for (int k = 0; k < n;) {
        if (env1.idle()) {
            if (!pending) {
                endNote();
                return;
            }
            startPendingNote();
        }
        // Envelopes first, up to the sample after which envelope 1 has ended: the oscillators
        // of that stretch then run as one block.
        const int most = std::min(kChunk, n - k);
        int length = 0;
        if (env1.state() == Envelope::Sustain && env2.state() == Envelope::Sustain) {
            // Both envelopes hold: nothing ends within this stretch.
            length = most;
            std::fill_n(e1, length, env1.process(vp->env1));
            (void)env2.process(vp->env2);
        }
        while (length < most && !env1.idle()) {
            e1[length++] = env1.process(vp->env1);
            (void)env2.process(vp->env2);
        }
        renderOscillators(left, right, length);
        const float gain = vp->env1Level * velocityGain;
        for (int s = 0; s < length; ++s) {
            mixLeft[k + s] += e1[s] * gain * left[s];
            mixRight[k + s] += e1[s] * gain * right[s];
        }
        k += length;
    }
}

void Voice::renderLpg(float* mixLeft, float* mixRight, int n) noexcept {
    float left[kChunk];
    float right[kChunk];
    float cv[kChunk];
    float gain[kChunk];
    float outLeft[kChunk];
    float outRight[kChunk];
    for (int start = 0; start < n;) {
        const int most = std::min(kChunk, n - start);
        int length = 0;
        bool finished = false;
        while (length < most) {
            if (env1.idle()) {
                if (pending) {
                    if (length > 0) break; // the stretch so far belongs to the old note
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
            gain[length] = fade * lpgGain;
            const float e1 = env1.process(vp->env1);
            (void)env2.process(vp->env2);
            cv[length] = e1 * vp->env1Level * lpgVelocityGain * 10.0f;
            ++length;
        }
        if (length > 0) {
            renderOscillators(left, right, length);
            gateChunk(left, right, cv, outLeft, outRight, length);
            for (int i = 0; i < length; ++i) {
                mixLeft[start + i] += outLeft[i] * gain[i];
                mixRight[start + i] += outRight[i] * gain[i];
            }
        }
        if (finished) return;
        start += length;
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
