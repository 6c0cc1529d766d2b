#pragma once

#include "platform/ovsp/ovsp_filter.h"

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
// stage: a corner of a few hertz takes out an offset (an asymmetric curve's, the voices' sum's)
// while leaving the lowest notes whole (the fixed pole above sits at 38 Hz at 48 kHz, higher at
// higher rates). Outputs under the owner's flush level are flushed, so that silence in settles to
// exact silence.
class ovsp_filter_dc_coupling {
public:
    explicit ovsp_filter_dc_coupling(float flushBelow) noexcept : flushBelow(flushBelow) {}

    void setCorner(float hz, float rate) noexcept {
        pole = rate > 0.0f ? std::exp(-2.0f * std::numbers::pi_v<float> * hz / rate) : 0.0f;
    }
    float process(float in) noexcept {
        // The flush of the last sum is chosen beside the next multiply and add rather than before
        // them, so that a frame waits on those two and a select only.
        const float d = in - x1;
        const bool flushed = std::fabs(sum) < flushBelow;
        sum = flushed ? pole * 0.0f + d : pole * sum + d;
        x1 = in;
        y1 = std::fabs(sum) < flushBelow ? 0.0f : sum;
        return y1;
    }
    void reset() noexcept { x1 = y1 = sum = 0.0f; }

    float pole = 0.0f;
    float x1 = 0.0f;
    float y1 = 0.0f;
    float sum = 0.0f; // y1 before the flush
    float flushBelow;
};
