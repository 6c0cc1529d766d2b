#pragma once

#include "engine/ovsp/ovsp_filter.h"

#include <cmath>
#include <numbers>

// One-pole DC blocker (pole at 0.995). Its state deliberately survives reset and rate changes,
// so re-preparing an owner does not restart the settling of an offset.
class ovsp_filter_dc_blocker : public ovsp_filter {
public:
    ovsp_filter_dc_blocker() noexcept : ovsp_filter(0.707f) {}

    float process(float in) noexcept override { return step(in, x1, y1); }
    // One step of the recursion on a float or, lane by lane the same, on a vector of them.
    template <class T> static T step(T in, T& x1, T& y1) noexcept {
        const T y = in - x1 + 0.995f * y1;
        x1 = in;
        y1 = y;
        return y;
    }

    float x1 = 0.0f;
    float y1 = 0.0f;
};

// One-pole DC blocker with its corner in hertz at the sample rate, as a coupling capacitor after a
// stage: a corner of a few hertz takes the offset an asymmetric curve makes out while leaving the
// lowest notes whole (the fixed pole above sits at 38 Hz at 48 kHz, higher at higher rates).
// Outputs under 1e-10 (-200 dB) are flushed, so that silence in settles to exact silence.
class ovsp_filter_dc_coupling {
public:
    void setCorner(float hz, float rate) noexcept {
        pole = rate > 0.0f ? std::exp(-2.0f * std::numbers::pi_v<float> * hz / rate) : 0.0f;
    }
    float process(float in) noexcept {
        const float y = in - x1 + pole * y1;
        x1 = in;
        y1 = std::fabs(y) < 1e-10f ? 0.0f : y;
        return y1;
    }
    void reset() noexcept { x1 = y1 = 0.0f; }

    float pole = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
};
