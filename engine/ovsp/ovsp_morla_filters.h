#pragma once

#include "engine/ovsp/ovsp_filter.h"

#include <algorithm>
#include <bit>
#include <cstdint>

// tanh for the filters' saturators: x (1 + a1 t + ... + a4 t^4) / (1 + b1 t + ... + b4 t^4) with
// t = x^2, fitted to the least largest error on |x| <= 9 and held at +-9 beyond (where tanh is
// within 3e-8 of +-1). Largest error against tanh in single precision: 4e-7 (three float steps
// near +-1); the slope at 0 is exactly 1 and the result never leaves -1..1. Branch-free, so
// loops over it vectorise.
[[nodiscard]] inline float ovsp_fast_tanh(float x) noexcept {
    x = std::min(std::max(x, -9.0f), 9.0f);
    const float t = x * x;
    const float t2 = t * t;
    const float num = (1.0f + 0.13380299239f * t) +
                      t2 * ((0.0034947361915f + 2.05957071397e-5f * t) + t2 * 1.33375229701e-8f);
    const float den = (1.0f + 0.46713616676f * t) +
                      t2 * ((0.0258737086367f + 0.000328426772014f * t) + t2 * 7.76924158629e-7f);
    return std::min(std::max(x * num / den, -1.0f), 1.0f); // rounding must not step past +-1
}

// Multi-mode zero-delay-feedback filter with a tanh-saturated feedback path (the voice filter).
// q holds the resonance 0..1. Types:
//   0-2  state variable low, high, band pass      6     four-pole diode ladder low pass
//   3-5  four-pole ladder low, band, high pass     7, 8  Sallen-Key low, high pass
//   9,10 Korg-35 low, high pass
// Every state whose exponent bits are all zero is flushed to exactly 0 after each sample.
//
// Each topology keeps its states and coefficients in a plain record of floats with a per-sample
// step templated on the filter type, so that many filters can also run side by side, one lane
// each (the voices do this), with the very same arithmetic as process.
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

    // The saturator: tanh(x drive) / drive.
    [[nodiscard]] static float saturate(float x, float gain) noexcept {
        return ovsp_fast_tanh(x * gain) / gain;
    }
    // A zero or subnormal state becomes exactly 0 (chosen bit by bit, so it vectorises).
    [[nodiscard]] static float flush(float x) noexcept {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        return std::bit_cast<float>(bits & ((bits & 0x7f800000u) == 0 ? 0u : ~0u));
    }
    // Trapezoidal one-pole low pass on state s; G = g / (1 + g).
    [[nodiscard]] static float onePole(float x, float& s, float G) noexcept {
        const float v = (x - s) * G;
        const float lp = v + s;
        s = lp + v;
        return lp;
    }

    int type = 0;
    float driveAmount = 0.0f;
    float drive = 1.0f;

    struct StateVariable {            // types 0-2
        float ic1 = 0.0f, ic2 = 0.0f; // states
        float g = 0.0f, k = 0.0f, a1 = 0.0f, a2 = 0.0f, a3 = 0.0f;

        template <int Type>
        [[nodiscard]] float step(float in, float drive, float resonance) noexcept;
    } svf;
    struct Ladder {      // types 3-5
        float s[4] = {}; // one-pole states, first stage first
        float g = 0.0f, G = 0.0f, G4 = 0.0f, k = 0.0f;

        template <int Type>
        [[nodiscard]] float step(float in, float drive, float resonance) noexcept;
    } ladder;
    struct Diode { // type 6
        float s[4] = {};
        float g = 0.0f, G = 0.0f, k = 0.0f;

        template <int Type>
        [[nodiscard]] float step(float in, float drive, float resonance) noexcept;
    } diode;
    struct SallenKey { // types 7, 8
        float s1 = 0.0f, s2 = 0.0f;
        float g = 0.0f, G = 0.0f, k = 0.0f;
        float feedback = 0.0f; // high-pass output of the previous sample

        template <int Type>
        [[nodiscard]] float step(float in, float drive, float resonance) noexcept;
    } sallenKey;
    struct Korg35 { // types 9, 10
        float s1 = 0.0f, s2 = 0.0f, s3 = 0.0f;
        float g = 0.0f, G = 0.0f, k = 0.0f;
        float lastStage2 = 0.0f;    // stage-2 output of the previous sample
        float feedbackState = 0.0f; // one-pole that high-passes the feedback

        template <int Type>
        [[nodiscard]] float step(float in, float drive, float resonance) noexcept;
    } korg35;

private:
    // Low-pass outputs of the four ladder stages and the saturated ladder input.
    struct LadderTaps {
        float u, lp1, lp2, lp3, lp4;
    };
    [[nodiscard]] static LadderTaps runLadder(float in, float (&s)[4], float g, float G, float G4,
                                              float k, float stageDrive) noexcept;
};

template <int Type>
float ovsp_morla_filters::StateVariable::step(float in, float drive, float) noexcept {
    const float v3 = in - ic2;
    const float bp = a1 * ic1 + a2 * v3;
    const float lp = ic2 + a2 * ic1 + a3 * v3;
    ic2 = flush(2.0f * lp - ic2);
    ic1 = flush(saturate(2.0f * bp - ic1, drive));
    if constexpr (Type == 0) return lp;
    if constexpr (Type == 2) return bp;
    return in - k * bp - lp;
}

inline ovsp_morla_filters::LadderTaps ovsp_morla_filters::runLadder(float in, float (&s)[4],
                                                                    float g, float G, float G4,
                                                                    float k,
                                                                    float stageDrive) noexcept {
    const float sum = (s[0] * G * G * G + s[1] * G * G + s[2] * G + s[3]) / (g + 1.0f);
    LadderTaps t;
    t.u = saturate((in - k * sum) / (k * G4 + 1.0f), stageDrive);
    t.lp1 = onePole(t.u, s[0], G);
    t.lp2 = onePole(t.lp1, s[1], G);
    t.lp3 = onePole(t.lp2, s[2], G);
    t.lp4 = onePole(t.lp3, s[3], G);
    for (float& state : s)
        state = flush(state);
    return t;
}

template <int Type> float ovsp_morla_filters::Ladder::step(float in, float drive, float) noexcept {
    const LadderTaps t = runLadder(in, s, g, G, G4, k, drive);
    if constexpr (Type == 3) return t.lp4;
    if constexpr (Type == 4) return 4.0f * t.lp2 - 8.0f * t.lp3 + 4.0f * t.lp4;
    return t.u - 4.0f * t.lp1 + 6.0f * t.lp2 - 4.0f * t.lp3 + t.lp4;
}

template <int Type>
float ovsp_morla_filters::Diode::step(float in, float drive, float resonance) noexcept {
    const LadderTaps t = runLadder(in, s, g, G, G * G * G * G, k, 1.5f * drive);
    return (1.0f + 0.5f * resonance) * t.lp4;
}

template <int Type>
float ovsp_morla_filters::SallenKey::step(float in, float drive, float) noexcept {
    const float c = saturate(k * feedback, drive) + in;
    const float lp1 = onePole(c, s1, G);
    const float lp2 = onePole(lp1, s2, G);
    s1 = flush(s1);
    s2 = flush(s2);
    const float h = c - 2.0f * lp1 + lp2;
    // The fed-back high pass is a state too: unflushed, it can circle at a few subnormal ulps
    // for ever after the signal has died.
    feedback = flush(h);
    if constexpr (Type == 8) return h;
    return lp2;
}

template <int Type> float ovsp_morla_filters::Korg35::step(float in, float drive, float) noexcept {
    const float lp = onePole(lastStage2, feedbackState, G);
    const float fb = saturate((lastStage2 - lp) * k, drive);
    const float l1 = onePole(in, s1, G);
    const float l2 = onePole(l1 + fb, s2, G);
    const float l3 = onePole(l2, s3, G);
    s1 = flush(s1);
    s2 = flush(s2);
    s3 = flush(s3);
    feedbackState = flush(feedbackState);
    lastStage2 = l2;
    if constexpr (Type == 10) return in - 2.0f * l1 + l2;
    return l3;
}
