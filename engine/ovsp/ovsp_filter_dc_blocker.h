#pragma once

#include "engine/ovsp/ovsp_filter.h"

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
