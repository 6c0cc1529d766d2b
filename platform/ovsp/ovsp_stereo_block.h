#pragma once

#include "platform/ovsp/ovsp_block.h"

// Base of the library's stereo processors. `Processor` defines the stereo block
// processStereo(inL, inR, outL, outR, frames), whose inputs and outputs may be the same arrays;
// the mono process runs one frame with the input on both sides and returns the mean of the two
// outputs.
template <class Processor> class ovsp_stereo_block : public ovsp_block {
public:
    float process(float in) noexcept override {
        float left = in, right = in;
        static_cast<Processor*>(this)->processStereo(&left, &right, &left, &right, 1);
        return (left + right) * 0.5f;
    }
};
