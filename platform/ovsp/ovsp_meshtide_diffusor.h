#pragma once

#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_meshtide_filters.h"
#include "platform/ovsp/ovsp_meshtide_lines.h"
#include "platform/ovsp/ovsp_meshtide_ramp.h"

#include <cstdint>
#include <memory>

namespace ovsp_meshtide {

// One fractional all-pass stage: a swept delay line with feedback and feed-forward gain.
struct DiffusorStage : ModLine {
    DiffusorStage() : ModLine(7936) {}

    float coefficient = -0.3f;
    float lastOutput = 0.0f; // the line's output of the previous sample
};

// Two chains of five modulated all-pass stages (left, right) with a tone low-pass and a
// switchable low cut. Delays and ramps are updated once per 16-sample control tick, and that
// period runs on across blocks.
struct Diffusor {
    static constexpr int kTickFrames = 16;

    Diffusor();

    void setSampleRate(float rate) noexcept;
    void clear() noexcept;
    // The glides at the values the settings ask for, nothing under way: what a reset starts from.
    void settleGlides() noexcept;
    void setDepth(float amount) noexcept { vaporDepth = amount * 0.95f; }
    void setRate(float hz) noexcept;
    void setTime(float amount) noexcept;
    void setDiffusion(float amount) noexcept;
    void setMix(float amount) noexcept { vaporMix = amount; }
    void setLowCut(bool on) noexcept { loCut = on ? 1.0f : 0.0f; }
    // The control ticks of `frames` frames of silence, as processing them would run them.
    void passSilence(std::int64_t frames) noexcept;
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) noexcept;

    OnePoleFilter diffusorLowPass[2]{{3750.0f, false}, {3750.0f, false}};
    ovsp_filter_rbj_high_pass diffusorHighPass[2]; // 350 Hz, q 0.707
    std::unique_ptr<DiffusorStage> stage[10];      // 0-4 left chain, 5-9 right chain
    LinearRamp vaporTimeRamp{0.003125f}, vaporMixRamp{0.003125f}, vaporDepthRamp{0.003125f};
    LinearRamp loCutRamp{0.00625f};
    float vaporDry = 0.0f, vaporWet = 0.0f;
    float vaporMix = 1.0f;
    float loCut = 0.0f;
    float loCutAmount = 0.0f;
    int tickCounter = 0;
    float vaporTimeSamples;
    float vaporTime = 0.5f;
    float vaporPhase = 0.0f; // 0..1000
    float vaporIncrement;    // per control tick
    float vaporDepth = 0.095f;
    float vaporRate = 0.079f; // Hz
    float vaporSine[2500];    // two and a half periods of 1000 entries
    float sampleRate = 44100.0f;

private:
    void controlTick() noexcept;
    // Up to one control tick of frames through both chains and the tone filters.
    void runTick(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    // The chains over a tick that reads ahead, on their signals in place.
    void runAhead(float* left, float* right, int n) noexcept;
    // The chains' outputs through the tone low-pass and low cut, mixed with the dry input.
    void tone(const float* const chainOut[2], const float* const dry[2], float* const out[2],
              int n) noexcept;
    // The tone filters over the chains' outputs into pairs of left and right. Flush false leaves
    // the low-pass's flush out; where it would have changed a state, the filters stay as they
    // were and the result is false.
    template <bool Flush>
    bool toneFilters(const float* const chainOut[2], float* lows, float* cuts, int n) noexcept;
    // The tone filters' outputs (pairs of left and right) mixed with the dry input.
    void mix(const float* lows, const float* cuts, const float* const dry[2], float* const out[2],
             int n) const noexcept;
};

} // namespace ovsp_meshtide
