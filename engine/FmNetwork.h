#pragma once

#include "core/AlgorithmTable.h"
#include "core/Operators.h"
#include "engine/SampleLoops.h"
#include "engine/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvalinth::dsp {

// One period of sine in 4096 steps plus two guard entries, filled once when the library loads.
// The operators read only the first quarter (indices 0..1025).
inline constexpr int kSineTableSize = 4096;
extern float sineTable[kSineTableSize + 2];

void buildSineTable(float* out) noexcept;

// The first quarter of sineTable as value and step to the next entry, so that an interpolated
// lookup reads one pair: value + step x fraction is exactly sineAt. Filled with sineTable.
struct SineStep {
    float value;
    float step;
};
inline constexpr int kQuarterSineEntries = kSineTableSize / 4 + 1;
extern SineStep quarterSine[kQuarterSineEntries];

// Sine of a quarter-period position x in 0..1, linearly interpolated from the table.
[[nodiscard]] inline float sineAt(float x) noexcept {
    const float h = x * (0.25f * kSineTableSize);
    const int i = static_cast<int>(h);
    return sineTable[i] + (sineTable[i + 1] - sineTable[i]) * (h - static_cast<float>(i));
}

// Nearest integer, halves away from zero, for |x| < 2^52 (no library call in the sample loop).
[[nodiscard]] inline std::int64_t roundHalfAway(double x) noexcept {
    const auto t = static_cast<std::int64_t>(x);
    const double rest = x - static_cast<double>(t);
    // Branch-free: the rest is random in the sample loop, so a branch would mispredict.
    return t + static_cast<std::int64_t>(rest >= 0.5) - static_cast<std::int64_t>(rest <= -0.5);
}

// roundHalfAway(x) modulo 2^32 without the conversion to a 64-bit integer, so that loops over
// it vectorise: adding 1.5 x 2^52 leaves the nearest integer (halves to even) in the low
// mantissa bits; halves that went toward zero are then moved away. Exact for |x| < 2^51.
[[nodiscard]] inline std::uint32_t wrappedRound(double x) noexcept {
    constexpr double kMagic = 6755399441055744.0;
    const double y = x + kMagic;
    const double half = x > 0.0 ? 0.5 : -0.5;
    const double away = x - (y - kMagic) == half ? 2.0 * half : 0.0;
    return static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(y + away));
}

#if defined(__SSE2__)
// wrappedRound of two lanes side by side: each lane's double, whose low word is the result.
[[gnu::always_inline]] inline __m128 twoWrappedRounds(const __m128d& x) noexcept {
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const __m128d y = x + magic;
    const __m128d negative = _mm_andnot_pd(_mm_cmpgt_pd(x, _mm_setzero_pd()), _mm_set1_pd(-0.0));
    const __m128d half = _mm_or_pd(_mm_set1_pd(0.5), negative);
    const __m128d away = _mm_and_pd(_mm_cmpeq_pd(x - (y - magic), half), half + half);
    return _mm_castpd_ps(y + away);
}
#endif

// A phase increment in phase units, rounded to the nearest integer and reduced modulo 2^32
// through a 64-bit integer, so that any frequency, however high, wraps instead of overflowing
// the conversion. Non-finite input gives 0.
[[nodiscard]] inline std::uint32_t phaseIncrement(double x) noexcept {
    constexpr double kCycle = 4294967296.0;
    if (x >= 0.0 && x < kCycle) return static_cast<std::uint32_t>(roundHalfAway(x)); // usual case
    if (!std::isfinite(x)) return 0;
    return static_cast<std::uint32_t>(roundHalfAway(std::fmod(x, kCycle)));
}

// Longest stretch the block operations take at once.
inline constexpr int kFmMaxBlock = 64;

// One phase-modulation operator. Phases are u32 fixed point: 2^32 is one cycle.
struct FmOperator {
    std::uint32_t phase = 0;
    std::uint32_t increment = 0; // per oversampled sample, set once per sub-block
    float amplitude = 0.0f;      // carrier level, or modulation index of a modulator
    float warp = 0.0f;           // -1 triangle .. 0 sine .. +1 rounder, squarer wave
    float history1 = 0.0f;       // last two outputs (operator 4's feedback)
    float history2 = 0.0f;

    [[nodiscard]] float process(std::uint32_t modulation) noexcept {
        const std::uint32_t p = phase;
        phase = p + increment;
        const float d =
            static_cast<float>(static_cast<std::uint32_t>(p + modulation)) * (4.0f / 4294967296.0f);
        const int q = static_cast<int>(d);
        float f = d - static_cast<float>(q);
        if (q & 1) f = 1.0f - f;
        f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
        if (warp > 0.0f) {
            f = warp * sineAt(f) + (1.0f - warp) * f;
        } else if (warp < 0.0f) {
            f = -warp * arcsineWarp(f) + (1.0f + warp) * f;
        }
        return sineAt(f) * static_cast<float>(1 - (q & 2)); // negative in quadrants 2 and 3
    }

    // n (at most kFmMaxBlock) samples with the given phase modulation per sample: the same
    // outputs as n calls of process, computed eight samples to a vector (AVX2's where the
    // processor has them and width allows) all but the table reads.
    void processBlock(const std::uint32_t* modulation, float* out, int n,
                      VectorWidth width = VectorWidth::Wide) noexcept;

    // (2/pi) arcsin f through the Abramowitz and Stegun 4.4.46 arccos polynomial, evaluated in
    // Estrin's form so that its terms do not wait on each other.
    [[nodiscard]] static float arcsineWarp(float f) noexcept {
        return arcsineWarp(f, std::sqrt(1.0f - f));
    }
    // The same with root = sqrt(1 - f) already computed, for a float or a vector of them (the
    // vector form is always inlined, so the note that its calling convention depends on AVX does
    // not apply).
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"
    template <typename Value>
    [[nodiscard, gnu::always_inline]] static Value arcsineWarp(const Value& f,
                                                               const Value& root) noexcept {
        const Value f2 = f * f;
        const Value f4 = f2 * f2;
        const Value low = (1.5707963f - 0.2145988f * f) + f2 * (0.08897899f - 0.050174303f * f);
        const Value high =
            (0.03089188f - 0.017088126f * f) + f2 * (0.00667009f - 0.0012624911f * f);
        return 1.0f - root * 0.63661975f * (low + f4 * high);
    }
#pragma GCC diagnostic pop
};

struct FmNetworkPlan;

// One voice's network for FmNetworkPlan::runSourcesPair: what runSources takes.
struct FmSources {
    const FmNetworkPlan* plan;
    FmOperator* ops;
    float* outputs[4];
    std::uint32_t* feedbackModulation;
};

// The network is drawn for four operators: a nibble says which run, a byte holds their run order
// two bits each, at most three edges come into one, and the last one alone feeds back.
static_assert(kOperatorCount == 4,
              "the FM network's masks and tables are drawn for four operators");

// The FM network's settings for one sub-block: which edges are on, the phase shift per unit of
// output of each modulator, and which operators are heard or feed another at all (the others
// only advance their phase).
struct FmNetworkPlan {
    std::uint8_t edges = 0;
    std::uint8_t active = 0x0F;     // bit i: operator i + 1 must be computed
    std::uint8_t order = 0xE4;      // the operators' run order, two bits each from the lowest
    std::uint8_t heard[4] = {};     // bit j of heard[i]: operator i + 1 hears active operator j + 1
    double modulationScale[3] = {}; // amplitude x depth x 2^32 of operators 1-3
    double feedbackScale = 0.0;     // amplitude x feedback x 2^32 of operator 4

    // audible: operators whose output reaches the mix with a non-zero gain.
    static FmNetworkPlan make(const FmOperator ops[4], std::uint16_t routingWord, float depth,
                              float feedback, std::uint8_t audible) noexcept;

    static constexpr int kMaxBlock = kFmMaxBlock;

    // Operator 4 hears itself: its samples depend on each other one by one.
    [[nodiscard]] bool feedsBack() const noexcept { return (active & 0x08) && feedbackScale > 0.0; }

    // n (at most kMaxBlock) consecutive samples, operator by operator: within a sample modulation
    // flows only upward, so every operator but a self-modulating operator 4 runs without a
    // sample-to-sample dependency.
    void runBlock(FmOperator ops[4], float (*outputs)[kMaxBlock], int n) const noexcept;
    // runBlock up to a self-modulating operator 4 (feedsBack): its output row is left as it is,
    // and what the other operators add to its phase goes to feedbackModulation, for feedBack
    // (or voices side by side) to finish.
    void runSources(FmOperator ops[4], float* const outputs[4], std::uint32_t* feedbackModulation,
                    int n) const noexcept;
    // runSources of two voices over n samples each, operator beside operator, so that the
    // processor works on one voice's chain of operators while the other's waits: the same
    // outputs as two calls.
    static void runSourcesPair(const FmSources& a, const FmSources& b, int n) noexcept;
    // n samples of operator 4 hearing the average of its last two outputs as well as modulation.
    void feedBack(FmOperator& op, const std::uint32_t* modulation, float* out,
                  int n) const noexcept;
};

// One sample of the four operators: modulation flows from lower to higher operators without
// delay; operator 4 also hears the average of its last two outputs, scaled by feedback.
void runFmNetwork(FmOperator ops[4], std::uint16_t routingWord, float depth, float outputs[4],
                  float feedback) noexcept;

} // namespace zorvalinth::dsp
