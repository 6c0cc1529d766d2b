#pragma once

#include "platform/ovsp/ovsp_block.h"

#include <cmath>

// Abstract filter: a block with a cutoff frequency and a Q (or resonance). Settings are
// idempotent: a change smaller than 1e-12 does not recompute the coefficients.
class ovsp_filter : public ovsp_block {
public:
    // A rate change clears the signal state and recomputes the coefficients.
    void setSampleRate(float rate) noexcept override {
        ovsp_block::setSampleRate(rate);
        reset();
        calculateCoefficients();
    }

    virtual void setFrequency(float hz) noexcept {
        if (changes(frequency, hz)) {
            frequency = hz;
            calculateCoefficients();
        }
    }
    virtual void setQ(float newQ) noexcept {
        if (changes(q, newQ)) {
            q = newQ;
            calculateCoefficients();
        }
    }
    [[nodiscard]] virtual float getFrequency() const noexcept { return frequency; }
    [[nodiscard]] virtual float getQ() const noexcept { return q; }
    // Resonance 0..1; each filter family maps it to its own Q range.
    virtual void setResonance(float amount) noexcept { setQ(amount); }
    virtual void calculateCoefficients() noexcept {}

    float frequency = 1000.0f; // Hz
    float q;

protected:
    explicit ovsp_filter(float initialQ) noexcept : q(initialQ) {}

    // NaN never counts as a change, so a non-finite setting leaves the filter as it was.
    [[nodiscard]] static bool changes(float current, float requested) noexcept {
        return std::fabs(current - requested) >= 1e-12f;
    }
};
