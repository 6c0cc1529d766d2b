#pragma once

#include "platform/ovsp/ovsp_convert.h"

#include <algorithm>
#include <numbers>

// How each distortion algorithm turns its knobs (0..1) into its settings, and the fixed curves
// that more than its processor reads: the processor ovsp_Grindel runs them on floats, the level
// model behind breeding on doubles. Their constants are floats, so that the processor's
// arithmetic is exactly what is written here and the double forms follow it. An algorithm's
// knob map sits here, beside its sound in ovsp_Grindel.cpp.
namespace ovsp_grindel {

// A knob's straight map, scale x knob + offset.
struct KnobLine {
    float scale;
    float offset;
    template <class T> [[nodiscard]] constexpr T operator()(T knob) const noexcept {
        return scale * knob + offset;
    }
};

// 1 - (k - 1)^2: a knob curve that rises quickly and flattens toward 1.
template <class T> [[nodiscard]] constexpr T easeOut(T knob) noexcept {
    return 1.0f - (knob - 1.0f) * (knob - 1.0f);
}

// Fuzz: the gain into the measured curve, 1 to 32.4 (AMOUNT).
inline constexpr KnobLine fuzzDrive{31.415926f, 1.0f};

// Saturate: the parabolic saturator's drive, 1.5 to 16.5 (AMOUNT).
inline constexpr KnobLine saturateDrive{15.0f, 1.5f};

// Distort: the cubic sigmoid's drive, 1 to 5 (GAIN); AMOUNT is its wet share.
inline constexpr KnobLine distortDrive{4.0f, 1.0f};

// Clip: the gain before the clipper, 1 to 10 (GAIN); LOW and HIGH are the clip levels.
inline constexpr KnobLine clipGain{9.0f, 1.0f};

// Clip's curve: u times the gain, held within low..high.
template <class T> [[nodiscard]] constexpr T clip(T u, T gain, T low, T high) noexcept {
    return std::max(std::min(gain * u, high), low);
}

// Warp: radians of its sine per unit of input, 0.5 to 4.5 cycles (FREQ).
[[nodiscard]] constexpr double warpFrequency(double freq) noexcept {
    return (4.0 * freq + 0.5) * 2.0 * std::numbers::pi;
}

// Degrade quantises a fixed point of this many fraction bits.
inline constexpr int kDegradeFractionBits = 23;

// Degrade: the sample-and-hold clock's step, a fraction of the sample rate (RATE).
inline constexpr KnobLine holdStep{-0.99f, 1.0f};

// Degrade: the low fraction bits cleared, 8 to 24; none at 0 (BITS).
template <class T> [[nodiscard]] inline int degradeShift(T bits) noexcept {
    return bits != 0.0f ? ovsp_to_int(24.0f - 16.0f * (1.0f - bits)) : 0;
}

// Degrade: frames between the error bits' refreshes, 0 to 100 (ERROR).
template <class T> [[nodiscard]] inline int errorPeriod(T error) noexcept {
    return ovsp_to_int(100.0f * error);
}

// Ringmod: the carrier's frequency in Hz, 40 to 840 (FREQ).
inline constexpr KnobLine ringFrequency{800.0f, 40.0f};

// Ringmod: the carrier's gain before it is clipped to +-1, 1 to 3 (SHAPE).
inline constexpr KnobLine ringShape{2.0f, 1.0f};

// X Noise: the noise band's centre in Hz, 50 to 3050 (FREQ).
inline constexpr KnobLine noiseFrequency{3000.0f, 50.0f};

// Wavy: radians of its sine per unit of input, up to 10 cycles (FREQ).
template <class T> [[nodiscard]] constexpr T wavyFrequency(T freq) noexcept {
    return 62.83185307179586f * freq;
}

// Rectify: the negative half's slope, 1 to -1 (SLOPE); ROUND is the share of the curve.
inline constexpr KnobLine rectifySlope{-2.0f, 1.0f};

// Rectify's curve before its DC blocker: the negative half bent toward u^2 by round, its slope
// turned by slope; the positive half a blend of the line and a parabola.
template <class T> [[nodiscard]] constexpr T rectify(T u, T slope, T round) noexcept {
    const T a = round;
    const T b = slope;
    return u < 0.0f ? a * u * u + b * u * (1.0f - a)
                    : ((1.0f - b) * u * u + b * u) * a + (1.0f - a) * u;
}

// Tube Clip: the gain into the curve, 1 to 10 (DRIVE); BITE sets the knee, MIX the wet share.
inline constexpr KnobLine tubeDrive{9.0f, 1.0f};

// Tube Clip's curve is a parabola 0.5 (v + kTubeCentre)^2 - 1: its slope at rest.
inline constexpr float kTubeCentre = 1.41f;

// Tube Clip: the knee's arc, a circle of radius arc x sqrt 2 meeting the line and the ceiling
// (BITE: 0 the widest, 1 a hard corner).
template <class T> [[nodiscard]] constexpr T tubeArc(T bite) noexcept {
    return (1.0f - bite) / 0.41421356237309515f;
}

// Nerd Rage: the squared level above which input is recorded, 0 to 0.2 (THRESH); GAIN through
// easeOut.
template <class T> [[nodiscard]] constexpr T rageThreshold(T thresh) noexcept {
    return 0.2f * thresh * thresh;
}

// Nerd Rage's loop: under the threshold it plays its recording backward, over and over, each pass
// at this share of the last one's gain (DECAY through easeOut). A pass lasts as long as the
// recording, up to 5000 frames; at the knob's top the share is 1, and the replay holds for ever.
template <class T> [[nodiscard]] constexpr T rageDecay(T decay) noexcept {
    return easeOut(decay);
}

} // namespace ovsp_grindel
