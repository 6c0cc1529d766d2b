#pragma once

#include "platform/ovsp/ovsp_filter.h"

// RBJ cookbook biquads, coefficients normalised by a0. Alpha is sin(w0) * sinh(1 / (2q)) rather
// than the cookbook's sin(w0) / (2q), so the -3 dB point of the low and high pass sits near, not
// at, the set frequency. process() adds an offset of 1e-12 whose sign alternates every sample to
// the feedback history, which keeps a decaying tail out of subnormal numbers.
// The frequency must stay below half the sample rate; owners keep it in range.
class ovsp_filter_rbj : public ovsp_filter {
public:
    void reset() noexcept override;
    float process(float in) noexcept override;
    // true: a running pass-through (b0 = 1, everything else 0); false: clean state and the
    // filter's own coefficients again.
    void setBypass(bool bypass) noexcept override;
    // Resonance 0..1 maps to Q 1..11.
    void setResonance(float amount) noexcept override { setQ(10.0f * amount + 1.0f); }
    // The shared intermediates w0, cosW0, sinW0 and alpha; subclasses add their numerators.
    void calculateCoefficients() noexcept override;
    // process() without the anti-denormal offset.
    virtual float processUnguarded(float in) noexcept;
    // What process() does here, inline for owners that know the filter's type.
    float step(float in) noexcept {
        const float y = filterSample(in);
        x2 = x1;
        x1 = in;
        y2 = y1 + denormalOffset;
        y1 = y;
        denormalOffset = -denormalOffset;
        return y;
    }

    float a1 = 0.0f, a2 = 0.0f, b0 = 1.0f, b1 = 0.0f, b2 = 0.0f;
    float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;
    float w0 = 0.0f, cosW0 = 1.0f, sinW0 = 0.0f, alpha = 0.0f;
    float denormalOffset = 1e-12f;

protected:
    ovsp_filter_rbj() noexcept : ovsp_filter(0.707f) {}

    // Shared denominator: a1 and a2 from the intermediates; returns a0.
    float setPoles() noexcept;
    [[nodiscard]] float filterSample(float in) const noexcept {
        return b0 * in + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    }
};

class ovsp_filter_rbj_low_pass : public ovsp_filter_rbj {
public:
    ovsp_filter_rbj_low_pass() noexcept { calculateCoefficients(); }
    void calculateCoefficients() noexcept override;
};

class ovsp_filter_rbj_high_pass : public ovsp_filter_rbj {
public:
    ovsp_filter_rbj_high_pass() noexcept { calculateCoefficients(); }
    void calculateCoefficients() noexcept override;
};

// Constant 0 dB peak band pass.
class ovsp_filter_rbj_band_pass : public ovsp_filter_rbj {
public:
    ovsp_filter_rbj_band_pass() noexcept { calculateCoefficients(); }
    void calculateCoefficients() noexcept override;
    // Resonance 0..1 maps to Q 1..8.
    void setResonance(float amount) noexcept override { setQ(7.0f * amount + 1.0f); }
};

// Band pass whose output gain grows with Q (1.2 + 0.2 (q - 0.8)), so a narrow band does not
// lose loudness against a wide one.
class ovsp_filter_rbj_band_pass_gain_comp : public ovsp_filter_rbj_band_pass {
public:
    float process(float in) noexcept override {
        return ovsp_filter_rbj_band_pass::process(in) * (1.2f + 0.2f * (q - 0.8f));
    }
};
