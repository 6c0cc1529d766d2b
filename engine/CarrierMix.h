#pragma once

#include "core/Operators.h"
#include "engine/WideVectors.h"

namespace zorvalinth::dsp {

// The audible carriers of a block, in operator order: their outputs and gains on each side.
struct CarrierMix {
    const float* x[kOperatorCount] = {};
    float gainLeft[kOperatorCount] = {};
    float gainRight[kOperatorCount] = {};
    int count = 0;
};

// left and right = the sum of the carriers, each through the wavefolder (amount > 0, mode as
// foldCarrier) and times its gain, in one pass; no carriers give zeros.
void mixCarriers(const CarrierMix& mix, float amount, int mode, float* left, float* right, int n,
                 VectorWidth width = VectorWidth::Wide) noexcept;

} // namespace zorvalinth::dsp
