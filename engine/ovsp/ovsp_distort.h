#pragma once

#include "engine/ovsp/ovsp_block.h"

// Memoryless waveshaper with an input drive and a wet share; subclasses give the curve.
class ovsp_distort : public ovsp_block {
public:
    virtual void setDrive(float /*gain*/) noexcept {}
    virtual void setMix(float /*amount*/) noexcept {}

    float drive = 1.0f; // input gain of the shaper
    float mix = 1.0f;   // wet share (the cubic sigmoid only)
};

// Soft clipper: linear (gain 2) below 1/3, a parabola up to 2/3, then flat at +-1.
class ovsp_distort_parabolic final : public ovsp_distort {
public:
    void setDrive(float gain) noexcept override { drive = gain; }
    float process(float in) noexcept override;
};

// Cubic sigmoid with a dry/wet mix. The two cubic pieces do not meet: at |drive x| = 0.39685 the
// curve steps down from 0.5625 to 0.4375, which is part of its sound.
class ovsp_distort_cubic_sigmoid final : public ovsp_distort {
public:
    void setDrive(float gain) noexcept override { drive = gain; }
    void setMix(float amount) noexcept override { mix = amount; }
    float process(float in) noexcept override;
};
