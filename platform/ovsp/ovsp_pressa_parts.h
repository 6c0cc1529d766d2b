#pragma once

#include "platform/ovsp/ovsp_pressa_math.h"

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

// Under this (-180 dB) a lane holds no sound, only the crossovers' anti-denormal residue: thirty
// times the largest that residue grows on silence (at any rate, after the largest pre-gain), and
// far under the -100 dB the gain law reads below.
inline constexpr float kSilentLevel = 1e-9f;

// |x| per lane: the sign bit cleared, one instruction against a compare and a select.
[[nodiscard]] inline Lanes magnitude(const Lanes& x) noexcept {
    return std::bit_cast<Lanes>(std::bit_cast<Int4>(x) & 0x7fffffff);
}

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
    // Every state under kSilentLevel: nothing rings in it but its anti-denormal residue.
    [[nodiscard]] bool silent() const noexcept;
    [[nodiscard]] Lanes process(const Lanes& in, float offset) noexcept {
        Lanes v = in;
        for (Section& s : section) {
            const Lanes y = s.b0 * v + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = v;
            s.y2 = s.y1 + offset;
            s.y1 = y;
            v = y;
        }
        return v;
    }

    Section section[2];
};

// dB <-> log2: 20 log10(e) = 6.0206 log2(e), 10^(g / 20) = 2^(g / 6.0206).
inline constexpr float kDbPerOctave = 6.0205999f;
inline constexpr float kOctavesPerDb = 1.0f / kDbPerOctave;

// The gain law at any width of lanes: the gain in dB an envelope calls for (a slope above and
// one below the threshold)...
template <class V>
[[nodiscard]] inline V gainDbFor(const V& envelope, const V& threshold, const V& slopeAbove,
                                 const V& slopeBelow) noexcept {
    const V levelDb =
        select(envelope < 0.00001f, splat<V>(-100.0f), kDbPerOctave * log2Lanes(envelope));
    const V over = levelDb - threshold;
    return -over * select(over > 0.0f, slopeAbove, slopeBelow);
}
// ...and the scaled input at that gain with the make-up; 0 in a disabled lane.
template <class V>
[[nodiscard]] inline V gainedBy(const V& a, const V& db, const IntLanes<V>& enabled,
                                const V& makeupGain) noexcept {
    const V g = select(enabled, exp2Lanes(db * kOctavesPerDb), splat<V>(0.0f));
    return a * g * makeupGain;
}

struct GainComputerReadings {
    Lanes inputLevel{}; // |input after inGain|
    Lanes gainDb{};
    Lanes outputLevel{};
};

// Upward and downward compression around one threshold, per lane, with make-up gain. A
// disabled lane outputs 0 and keeps its last reading. process() is one frame; a block splits it
// into the envelope's recursion (follow) and the frames' independent gains (gainDb, apply).
struct GainComputer {
    void configureLane(int lane, const BandSettings& band, bool enable) noexcept;
    [[nodiscard]] Lanes process(const Lanes& x, Lanes& envelope,
                                GainComputerReadings& readings) const noexcept;

    // The input scaled by inGain; the envelope follows its magnitude. Where a compare would
    // keep -0 the envelope moves the same, since it never goes below +0.
    [[nodiscard]] Lanes follow(const Lanes& x, Lanes& envelope) const noexcept {
        const Lanes a = x * inGain;
        const Lanes level = magnitude(a);
        envelope += (level - envelope) * select(envelope < level, attack, release);
        return a;
    }
    // After follow() on a frame of digital silence: a lane whose scaled input and envelope are
    // both under kSilentLevel rests. Its envelope stays at exactly 0 and it passes 0 on, so that
    // silence comes out silent however far the gains would lift it.
    static void quieten(Lanes& a, Lanes& envelope) noexcept {
        const Int4 resting = (envelope < kSilentLevel) & (magnitude(a) < kSilentLevel);
        envelope = select(resting, Lanes{}, envelope);
        a = select(resting, Lanes{}, a);
    }
    [[nodiscard]] Lanes gainDb(const Lanes& envelope) const noexcept {
        return gainDbFor(envelope, threshold, slopeAbove, slopeBelow);
    }
    [[nodiscard]] Lanes apply(const Lanes& a, const Lanes& db) const noexcept {
        return gainedBy(a, db, enabled, makeupGain);
    }
    // The meters' view of the frame just computed.
    void read(const Lanes& a, const Lanes& db, const Lanes& out,
              GainComputerReadings& readings) const noexcept {
        readings.inputLevel = select(a < 0.0f, -a, a);
        readings.gainDb = select(enabled, db, readings.gainDb);
        readings.outputLevel = select(out < 0.0f, -out, out);
    }

    Lanes inGain{}, makeupGain{}, attack{}, release{};
    Lanes threshold{}; // dB
    Lanes slopeAbove{}, slopeBelow{};
    Int4 enabled{}; // all bits set for an enabled lane
};

// The law of one of a gain computer's lanes on eight lanes, for several frames of a band at once
// (its left and right lanes follow the same law). Plain arrays: the eight-lane vectors stay
// inside the code built for them.
struct WideGainLaw {
    [[nodiscard]] static WideGainLaw of(const GainComputer& c, int lane) noexcept;

    alignas(32) float makeupGain[8];
    alignas(32) float threshold[8];
    alignas(32) float slopeAbove[8];
    alignas(32) float slopeBelow[8];
    alignas(32) std::int32_t enabled[8];
    // Envelopes below this leave the gain exactly 1 (0: none do, as where quiet parts are lifted).
    alignas(32) float settled[8];
};

// A stretch of frames between the recursions and the gains: per band (indexed as the
// compressor's bands) the left and right of each frame side by side, four frames to a vector,
// the last vector filled up with copies of the last frame.
struct Stretch {
    static constexpr int kFrames = 16;
    static constexpr int kPairs = 2 * kFrames;

    alignas(32) float in[3][kPairs];       // scaled inputs
    alignas(32) float envelope[3][kPairs]; // the envelopes after each frame
    alignas(32) float gainDb[3][kPairs];   // the gains the envelopes call for
    alignas(32) float out[3][kPairs];      // gained outputs
};

// The gains of `frames` frames of a stretch, each band by its law, the outputs written into it.
void stretchGains(const WideGainLaw (&laws)[3], Stretch& s, int frames) noexcept;

} // namespace ovsp_pressa
