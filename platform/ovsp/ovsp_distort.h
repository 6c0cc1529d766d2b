#pragma once

#include "platform/ovsp/ovsp_block.h"

#include <bit>
#include <cmath>
#include <cstdint>

// Four frames of a block side by side, for the memoryless curves' block loops.
typedef float ovsp_distort_lanes __attribute__((vector_size(16)));
typedef std::int32_t ovsp_distort_lane_bits __attribute__((vector_size(16)));

[[nodiscard]] inline float ovsp_distort_magnitude(float x) noexcept {
    return std::fabs(x);
}

[[nodiscard]] inline double ovsp_distort_magnitude(double x) noexcept {
    return std::fabs(x);
}

[[nodiscard]] inline ovsp_distort_lanes ovsp_distort_magnitude(ovsp_distort_lanes x) noexcept {
    return std::bit_cast<ovsp_distort_lanes>(std::bit_cast<ovsp_distort_lane_bits>(x) & 0x7fffffff);
}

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
    // The curve on a float or, with the same bits in each lane, on ovsp_distort_lanes.
    template <class T> [[nodiscard]] T curve(T in) const noexcept { return shape(in * drive); }
    // The curve on the driven input a, which may also be a double (the level model's reading):
    // every piece is computed and the range picks one, so a block loop needs no branches.
    template <class T> [[nodiscard]] static T shape(T a) noexcept {
        const T m = ovsp_distort_magnitude(a);
        const T one = T{} + 1.0f;
        const T sign = a < 0.0f ? -one : one;
        const T t = 2.0f - 3.0f * m;
        const T knee = sign * (3.0f - t * t) / 3.0f;
        return m < 0.333333f ? 2.0f * a : m > 0.666666f ? sign : knee;
    }
};

// Cubic sigmoid with a dry/wet mix. The two cubic pieces do not meet: at |drive x| = 0.39685 the
// curve steps down from 0.5625 to 0.4375, which is part of its sound.
class ovsp_distort_cubic_sigmoid final : public ovsp_distort {
public:
    void setDrive(float gain) noexcept override { drive = gain; }
    void setMix(float amount) noexcept override { mix = amount; }
    float process(float in) noexcept override;
    // The curve on a float or, with the same bits in each lane, on ovsp_distort_lanes.
    template <class T> [[nodiscard]] T curve(T in) const noexcept { return shape(in, drive, mix); }
    // The curve at a drive and a wet share, which may also run on doubles (the level model's
    // reading): every piece is computed and the range picks one, so a block loop needs no
    // branches.
    template <class T, class S> [[nodiscard]] static T shape(T in, S drive, S mix) noexcept {
        const T a = in * drive;
        const T b = ovsp_distort_magnitude(a);
        const T one = T{} + 1.0f;
        const T t = b - 0.7937f;
        const T c = b < 0.39685f ? 9.0f * b * b * b : b > 0.7631f ? one : 9.0f * t * t * t + 1.0f;
        const T y = c * (a < 0.0f ? -one : one) * mix + (1.0f - mix) * in;
        return a == 0.0f ? T{} : y;
    }
};
