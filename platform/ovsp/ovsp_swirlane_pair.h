#pragma once

#include "platform/ovsp/ovsp_swirlane_parts.h"
#include "platform/ovsp/ovsp_swirlane_section.h"

class ovsp_filter_rbj;

namespace ovsp_swirlane {

// Both sections' all-pass coefficients for each span of frames between control ticks, worked
// out before the audio loop so that the sweep's tangents do not hold up the stage chains.
struct SweepPlan {
    static constexpr int kMaxFrames = 64;
    static constexpr int kMaxSpans = kMaxFrames / kTickFrames + 1;

    void add(float coefficientA, float coefficientB, int spanEnd) noexcept {
        coefficient[spans][0] = coefficientA;
        coefficient[spans][1] = coefficientB;
        end[spans++] = spanEnd;
    }

    float coefficient[kMaxSpans][2] = {};
    int end[kMaxSpans] = {}; // the frame after each span
    int spans = 0;
};

// One side of the phaser: the input high-pass, the section and the output low-pass it runs
// through, and its samples.
struct PairSide {
    ovsp_filter_rbj& inputFilter;
    PhaserSection& section;
    ovsp_filter_rbj& outputFilter;
    const float* in;
    float* out;
};

// Runs sections A and B, both switched on and each on its own input, side by side in the lanes
// of one vector over the plan's frames, with the bits of running them frame by frame. The
// feedback makes each section one chain of dependent operations per frame; side by side, B's
// shorter or equal chain costs little more than A's alone.
void runSectionPair(const PairSide& a, const PairSide& b, const SweepPlan& plan) noexcept;

} // namespace ovsp_swirlane
