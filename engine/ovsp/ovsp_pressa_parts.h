#pragma once

#include "engine/ovsp/ovsp_pressa_math.h"

class ovsp_filter_rbj;

// Building blocks of the multiband compressor. Lanes are processed four at a time: left and right
// of two bands.
namespace ovsp_pressa {

using Lanes = Vec4;

// Fixed design and user settings of one band, with its envelope coefficients.
struct BandSettings {
    // Recomputes attackCoef and releaseCoef (nothing when the rate is not positive).
    void updateCoefficients() noexcept;

    float sampleRate = 44100.0f;
    float samplesPerMs = 44.1f;
    float depth = 1.0f; // 0..1, scales every other amount
    float down = 1.0f;  // 0..1, share of the downward ratio
    float up = 1.0f;    // 0..1, share of the upward ratio
    float timeScale = 1.0f;
    float attackMs, releaseMs;
    float downRatio, upRatio;
    float thresholdDb;
    float preGain, makeup; // linear
    float attackCoef = 0.0f, releaseCoef = 0.0f;
};

// Two cascaded biquad sections over four lanes (a fourth-order Linkwitz-Riley half per lane),
// with an alternating 1e-12 offset on the fed-back output against denormals.
struct QuadBiquad {
    struct Section {
        Lanes b0{}, b1{}, b2{}, a1{}, a2{};
        Lanes x1{}, x2{}, y1{}, y2{};
    };

    // Both sections of the lane take the filter's normalised coefficients.
    void copyLane(int lane, const ovsp_filter_rbj& filter) noexcept;
    void clear() noexcept;
    [[nodiscard]] Lanes process(const Lanes& in, float offset) noexcept;

    Section section[2];
};

struct GainComputerReadings {
    Lanes inputLevel{}; // |input after inGain|
    Lanes gainDb{};
    Lanes outputLevel{};
};

// Upward and downward compression around one threshold, per lane, with make-up gain. A
// disabled lane outputs 0 and keeps its last reading.
struct GainComputer {
    void configureLane(int lane, const BandSettings& band, bool enable) noexcept;
    [[nodiscard]] Lanes process(const Lanes& x, Lanes& envelope,
                                GainComputerReadings& readings) const noexcept;

    Lanes inGain{}, makeupGain{}, attack{}, release{};
    Lanes threshold{}; // dB
    Lanes slopeAbove{}, slopeBelow{};
    Int4 enabled{}; // all bits set for an enabled lane
};

} // namespace ovsp_pressa
