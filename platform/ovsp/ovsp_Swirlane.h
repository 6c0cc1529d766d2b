#pragma once

#include "platform/ovsp/ovsp_block.h"
#include "platform/ovsp/ovsp_filter_rbj.h"
#include "platform/ovsp/ovsp_filter_rbj_silence.h"
#include "platform/ovsp/ovsp_swirlane_pair.h"
#include "platform/ovsp/ovsp_swirlane_parts.h"
#include "platform/ovsp/ovsp_swirlane_section.h"
#include "platform/ovsp/ovsp_swirlane_vocabulary.h"

// Dual phaser ("Vortane" in the parameter table). Section A makes the left output, section B
// the right; B takes the left input ("In A"), A's output ("Out A") or the right input ("In B").
// Two square/triangle generators sweep the sections along a fixed notch-frequency curve; sweep
// work runs once per 8 samples. Filters, generators and smoothing follow the host rate, so the
// response is the 44.1 kHz design's at any rate.
class ovsp_Swirlane final : public ovsp_block {
public:
    using enum ovsp_swirlane::Parameter; // the setParameter indexes
    using enum ovsp_swirlane::Input;

    ovsp_Swirlane();

    void reset() noexcept override;
    void setSampleRate(float rate) noexcept override;
    // Indexes and units as ovsp_swirlane::Parameter names them; other indexes are ignored.
    void setParameter(int index, float value) noexcept override;
    float process(float in) noexcept override;
    // Inputs and outputs may be the same arrays.
    void processStereo(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept;
    // Smoothed sweep position (-1..1) of section A (0) or B (any other value).
    [[nodiscard]] float lfoValue(int which) const noexcept;
    // Moves the generators and control ticks on by `frames` frames of silence, as processing
    // them would.
    void passSilence(std::int64_t frames) noexcept;

    ovsp_swirlane::PhaserSection sectionA, sectionB;
    ovsp_filter_rbj_low_pass outputLowPass[2];  // 18 kHz: [0] left after A, [1] right after B
    ovsp_filter_rbj_high_pass inputHighPass[2]; // 20 Hz: [0] left input, [1] B's own input
    ovsp_swirlane::SweepLfo lfo[2];
    ovsp_swirlane::SweepSmoother sweep[2];
    float raw[kParameterCount] = {};
    float offset = -1.0f;
    float depth[2] = {0.0999f, 0.0999f};
    float aFromLfo1 = 0.0f, aFromOffset = 1.0f;
    float bFromLfo1 = -1.0f, bFromLfo2 = 0.0f, bFromOffset = 0.0f;
    int topology = kInA; // what section B takes (ovsp_swirlane::Input)
    int tickCounter = 0;
    int inputCycle = 0; // of the input high-passes on silence (ovsp_rbj_silence)

private:
    // processStereo() frame by frame, for B after A or a section off or fading out; with both
    // sections on, each on its own input, they run side by side a block at a time instead.
    void processFrames(const float* inL, const float* inR, float* outL, float* outR,
                       int frames) noexcept;
    // Steps the control ticks through the next `frames` frames, noting the coefficients of each
    // span between them.
    void planSweeps(ovsp_swirlane::SweepPlan& plan, int frames) noexcept;
    void controlTick() noexcept;
    // Where the generators ask section A (0) or B (1) to sweep to.
    [[nodiscard]] float sweepTarget(int section) const noexcept;
    void updateGenerator1Rate() noexcept;
    void updateRouting() noexcept;
    void setSectionParameter(ovsp_swirlane::PhaserSection& section, int which, int field,
                             float value) noexcept;
};
