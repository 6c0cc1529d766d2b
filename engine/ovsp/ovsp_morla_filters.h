#pragma once

#include "engine/ovsp/ovsp_filter.h"

// Multi-mode zero-delay-feedback filter with a tanh-saturated feedback path (the voice filter).
// q holds the resonance 0..1. Types:
//   0-2  state variable low, high, band pass      6     four-pole diode ladder low pass
//   3-5  four-pole ladder low, band, high pass     7, 8  Sallen-Key low, high pass
//   9,10 Korg-35 low, high pass
// Every state whose exponent bits are all zero is flushed to exactly 0 after each sample.
class ovsp_morla_filters : public ovsp_filter {
public:
    static constexpr int kTypeCount = 11;

    ovsp_morla_filters() noexcept;

    void reset() noexcept override;
    float process(float in) noexcept override;
    // Limited to 20 Hz .. 0.45 x sampleRate (the upper limit wins when they cross).
    void setFrequency(float hz) noexcept override;
    // Resonance, limited to 0..1.
    void setQ(float resonance) noexcept override;
    void calculateCoefficients() noexcept override;

    // Drive amount 0..1 scales the gain into the saturators from 1 to 6.
    void setDrive(float amount) noexcept;
    // Types outside 0..10 are ignored; the states are kept so a switch does not click.
    void setType(int newType) noexcept;

    int type = 0;
    float driveAmount = 0.0f;
    float drive = 1.0f;

    struct StateVariable {
        float ic1 = 0.0f, ic2 = 0.0f; // states
        float g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;
    } svf;
    struct Ladder {
        float s[4] = {}; // one-pole states, first stage first
        float g = 0.0f, G = 0.0f, G4 = 0.0f, k = 0.0f;
    } ladder;
    struct Diode {
        float s[4] = {};
        float g = 0.0f, G = 0.0f, k = 0.0f;
    } diode;
    struct SallenKey {
        float s1 = 0.0f, s2 = 0.0f;
        float g = 0.0f, G = 0.0f, k = 0.0f;
        float feedback = 0.0f; // high-pass output of the previous sample
    } sallenKey;
    struct Korg35 {
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        float g = 0.0f, G = 0.0f, k = 0.0f;
        float lastStage2 = 0.0f;    // stage-2 output of the previous sample
        float feedbackState = 0.0f; // one-pole that high-passes the feedback
    } korg35;

private:
    // Low-pass outputs of the four ladder stages and the saturated ladder input.
    struct LadderTaps {
        float u, lp1, lp2, lp3, lp4;
    };

    float processStateVariable(float in) noexcept;
    static LadderTaps runLadder(float in, float (&s)[4], float g, float G, float G4, float k,
                                float stageDrive) noexcept;
    float processSallenKey(float in) noexcept;
    float processKorg35(float in) noexcept;
};
