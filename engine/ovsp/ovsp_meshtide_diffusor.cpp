#include "engine/ovsp/ovsp_meshtide_diffusor.h"

#include "engine/ovsp/ovsp_convert.h"
#include "engine/ovsp/ovsp_denormal.h"
#include "engine/ovsp/ovsp_phase.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ovsp_meshtide {

namespace {
constexpr float kPhaseSpan = 1000.0f;
// Sweep offsets (in 1/1000 of a cycle) of stages 2-4 and 5-9; stages 0 and 1 use offset 0.
constexpr float kStageOffset[10] = {0, 0, 200, 400, 600, 500, 700, 900, 1100, 1300};
} // namespace

Diffusor::Diffusor() {
    for (auto& s : stage)
        s = std::make_unique<DiffusorStage>();
    for (ovsp_filter_rbj_high_pass& hp : diffusorHighPass)
        hp.setFrequency(350.0f);
    for (int m = 0; m < 2500; ++m)
        vaporSine[m] = static_cast<float>(std::sin(2.0 * std::numbers::pi * m / 1000.0));
    vaporTimeSamples = 0.01025f * sampleRate;
    vaporIncrement = 16.0f * vaporRate * 1000.0f / sampleRate;
}

void Diffusor::setSampleRate(float rate) noexcept {
    sampleRate = rate;
    for (int c = 0; c < 2; ++c) {
        diffusorLowPass[c].setSampleRate(rate);
        diffusorHighPass[c].setSampleRate(rate);
    }
    for (auto& s : stage)
        s->setSampleRate(rate);
    for (LinearRamp* ramp : {&vaporTimeRamp, &vaporMixRamp, &vaporDepthRamp, &loCutRamp})
        ramp->setTimes(ramp->upTime, rate);
    tickCounter = 0;
    vaporTimeSamples = (vaporTime * 0.0195f + 0.0005f) * rate;
    vaporIncrement = 16.0f * vaporRate * 1000.0f / rate;
}

void Diffusor::clear() noexcept {
    for (auto& s : stage) {
        s->clear();
        s->lastOutput = 0.0f;
    }
    for (int c = 0; c < 2; ++c) {
        diffusorLowPass[c].clear();
        diffusorHighPass[c].reset();
    }
    tickCounter = 0;
}

void Diffusor::setRate(float hz) noexcept {
    vaporRate = hz;
    vaporIncrement = 16.0f * hz * 1000.0f / sampleRate;
}

void Diffusor::setTime(float amount) noexcept {
    vaporTime = amount;
    vaporTimeSamples = (amount * 0.0195f + 0.0005f) * sampleRate; // 0.5 ms to 20 ms
}

void Diffusor::setDiffusion(float amount) noexcept {
    for (auto& s : stage)
        s->coefficient = -0.6f * amount;
}

float Diffusor::sweep(float offset) const noexcept {
    const float p = vaporPhase + offset;
    const int i = std::clamp(ovsp_to_int(p), 0, 2498);
    const float f = p - static_cast<float>(i);
    return (1.0f - f) * vaporSine[i] + f * vaporSine[i + 1];
}

void Diffusor::controlTick() noexcept {
    const float mix = vaporMixRamp.next(vaporMix);
    loCutAmount = loCutRamp.next(loCut);
    const float depth = vaporDepthRamp.next(vaporDepth);
    const float time = vaporTimeRamp.next(vaporTimeSamples);
    vaporDry = 1.0f - mix * mix;
    vaporWet = 1.0f - (mix - 1.0f) * (mix - 1.0f);
    vaporPhase += vaporIncrement;
    if (vaporPhase >= kPhaseSpan) vaporPhase -= kPhaseSpan;
    // The first left stage is longer (0.5 ms plus half the time) to set the chains apart.
    stage[0]->setDelaySamples((sweep(0.0f) * depth + 1.0f) * (0.0005f * sampleRate + 0.51f * time));
    for (int k = 1; k < 10; ++k)
        stage[k]->setDelaySamples((sweep(kStageOffset[k]) * depth + 1.0f) * time);
}

float Diffusor::chain(int first, float in) noexcept {
    float u = in;
    for (int k = first + 4; k >= first; --k) {
        DiffusorStage& s = *stage[k];
        const float v = ovsp_flush(u - s.coefficient * s.lastOutput);
        const float d = s.read();
        s.write(v);
        s.lastOutput = d;
        u = s.coefficient * v + d;
    }
    return u;
}

float Diffusor::tone(int channel, float chainOut, float dryIn) noexcept {
    const float h = diffusorLowPass[channel].process(chainOut);
    const float l = diffusorHighPass[channel].process(h);
    return vaporWet * ((1.0f - loCutAmount) * h + loCutAmount * l) + vaporDry * dryIn;
}

void Diffusor::passSilence(std::int64_t frames) noexcept {
    if (frames <= 0) return;
    const int first = (kTickFrames - tickCounter) % kTickFrames; // frames before the next tick
    const int left = static_cast<int>((tickCounter + frames) % kTickFrames);
    if (frames > first) {
        const std::int64_t ticks = (frames - 1 - first) / kTickFrames + 1;
        vaporPhase = ovsp_phase_after(vaporPhase, vaporIncrement, ticks - 1, kPhaseSpan);
        vaporMixRamp.pass(vaporMix, ticks - 1);
        loCutRamp.pass(loCut, ticks - 1);
        vaporDepthRamp.pass(vaporDepth, ticks - 1);
        vaporTimeRamp.pass(vaporTimeSamples, ticks - 1);
        controlTick(); // the last tick sets the stages' delays
    }
    tickCounter = left;
}

void Diffusor::process(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept {
    int i = 0;
    while (i < frames) {
        if (tickCounter == 0) controlTick();
        const int n = std::min(frames - i, kTickFrames - tickCounter);
        tickCounter = (tickCounter + n) % kTickFrames;
        for (const int end = i + n; i < end; ++i) {
            const float l = inL[i];
            const float r = inR[i];
            outL[i] = tone(0, chain(0, l), l);
            outR[i] = tone(1, chain(5, r), r);
        }
    }
}

} // namespace ovsp_meshtide
