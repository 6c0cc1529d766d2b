#pragma once

#include "platform/ovsp/ovsp_meshtide_filters.h"
#include "platform/ovsp/ovsp_meshtide_lines.h"
#include "platform/ovsp/ovsp_meshtide_ramp.h"
#include "platform/ovsp/ovsp_sine_table.h"

#include <cstdint>

namespace ovsp_meshtide {

// Stereo chorus with two voicings: "Fluid", five swept lines cross-coupled through four fixed
// taps, and "Ensemble", three lines per channel at phases a third of a cycle apart with
// limited feedback. Times are in ms.
struct Chorus {
    Chorus();

    void setSampleRate(float rate) noexcept;
    void clear() noexcept;
    // The glides at the values the settings ask for, nothing under way: what a reset starts from.
    void settleGlides() noexcept;
    void setDepth(float amount) noexcept { chorusDepth = amount * 0.9f; }
    void setRate(float hz) noexcept;
    void setTime(float ms) noexcept;
    void setRegenDb(float db) noexcept;
    void setMix(float amount) noexcept { chorusMix = amount; }
    void setEnsemble(bool on) noexcept { ensemble = on; }
    void process(const float* inL, const float* inR, float* outL, float* outR, int frames) noexcept;
    // The sweep and the glides moved on by `frames` frames of silence, as processing would.
    void passSilence(std::int64_t frames) noexcept;

    OnePoleFilter chorusLowPass[2]{{12000.0f, false}, {12000.0f, false}};
    OnePoleFilter chorusHighPass[2]{{200.0f, true}, {200.0f, true}};
    ModLine chorusLine[6]{ModLine(15360), ModLine(15360), ModLine(15360),
                          ModLine(15360), ModLine(15360), ModLine(15360)};
    ChorusTap tap[4];
    LinearRamp timeRamp{0.1f}, depthRamp{0.05f}, mixRamp{0.05f};
    const std::array<float, 512>& sine; // the library's shared sine cycle
    float chorusDepth = 0.0f;
    float chorusPhase[5] = {};
    float chorusIncrement;
    float dry = 0.0f, wet = 0.0f;
    float chorusMix = 1.0f;
    float chorusTime = 15.0f; // ms
    float chorusRegen = 0.001f;
    float ensembleFeedbackL = 0.0f, ensembleFeedbackR = 0.0f;
    float chorusRate = 0.25f; // Hz
    bool ensemble = false;
    float sampleRate = 44100.0f;

private:
    static constexpr int kBlock = LineReadings::kMaxFrames;

    void processBlock(const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    // The other lines' phases from the first's.
    void spreadPhases() noexcept;
    // Frame i of a block, the lines reading where `readings` say.
    void fluidFrame(const LineReadings* readings, int i, float inL, float inR, float& outL,
                    float& outR) noexcept;
    void ensembleFrame(const LineReadings* readings, int i, float inL, float inR, float& outL,
                       float& outR) noexcept;
    // Whether no line reads, within the next n frames, a frame written among them.
    [[nodiscard]] bool readsBehindBlock(const float* time, const float* sweepDepth,
                                        int n) const noexcept;
    // n fluid frames when the lines read behind the block: every line's readings first, then
    // the taps one by one, the filters frame by frame, and the block written to the lines at once.
    void fluidBlock(const LineReadings* readings, const float* dryGain, const float* wetGain,
                    const float* inL, const float* inR, float* outL, float* outR, int n) noexcept;
    // n ensemble frames when the lines read behind the block: every line's readings first, then
    // every frame's feedback from them, the filters frame by frame and the output, and the block
    // written to the lines at once.
    void ensembleBlock(const LineReadings* readings, const float* dryGain, const float* wetGain,
                       const float* inL, const float* inR, float* outL, float* outR,
                       int n) noexcept;
    // The lines by index, for readBehind.
    [[nodiscard]] auto lineAt() noexcept {
        return [this](int k) -> ModLine& { return chorusLine[k]; };
    }
    // Channel c's input to its lines: the frame plus the held feedback, band-limited.
    [[nodiscard]] float ensembleInput(int c, float x, float feedback) noexcept;
    // x through channel c's band-limiting filters, which both voicings' line inputs pass.
    [[nodiscard]] float bandLimited(int c, float x) noexcept;
    // Holds the lines' sums as the next feedback and mixes them into the output frame.
    void ensembleOutput(float sumL, float sumR, float inL, float inR, float& outL,
                        float& outR) noexcept;
    void setTapDelays() noexcept;
};

} // namespace ovsp_meshtide
