#include "engine/FeedbackLanes.h"

#include "engine/WideVectors.h"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace zorvalinth::dsp {

namespace {

// One voice's operator 4 and the samples it waits on.
struct FeedbackLane {
    FmOperator* op;
    double scale; // FmNetworkPlan::feedbackScale
    const std::uint32_t* modulation;
    float* out;
};

#if defined(__SSE2__)

constexpr int kMaxSamples = VoiceBlock::kMaxSamples;

// Four lanes to a vector (GCC vector extension) for the samples and phase words.
constexpr int kGroupWidth = 4;
using Floats = float __attribute__((vector_size(16)));
using Ints = std::int32_t __attribute__((vector_size(16)));
using Words = std::uint32_t __attribute__((vector_size(16)));

// Their doubles in two SSE2 vectors: the compiler's own vectors of four doubles convert from
// floats in pieces, partly through memory, which would lengthen the wait of every sample.
struct Doubles {
    __m128d low;
    __m128d high;

    [[gnu::always_inline]] static Doubles at(const double* x) noexcept {
        return {_mm_loadu_pd(x), _mm_loadu_pd(x + 2)};
    }
    [[gnu::always_inline]] void store(double* x) const noexcept {
        _mm_storeu_pd(x, low);
        _mm_storeu_pd(x + 2, high);
    }
};

[[gnu::always_inline]] inline Doubles widen(const Floats& x) noexcept {
    const auto f = reinterpret_cast<__m128>(x);
    return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))};
}

[[gnu::always_inline]] inline Doubles operator+(const Doubles& a, const Doubles& b) noexcept {
    return {a.low + b.low, a.high + b.high};
}

[[gnu::always_inline]] inline Doubles operator*(const Doubles& a, const Doubles& b) noexcept {
    return {a.low * b.low, a.high * b.high};
}

constexpr float kSteps = 0.25f * kSineTableSize; // table steps per quarter period

// wrappedRound of each lane, for any shift the feedback can make.
[[gnu::always_inline]] inline Words wrappedRounds(const Doubles& x) noexcept {
    return reinterpret_cast<Words>(
        _mm_shuffle_ps(twoWrappedRounds(x.low), twoWrappedRounds(x.high), _MM_SHUFFLE(2, 0, 2, 0)));
}

// wrappedRounds of each lane by adding 1.5 x 2^52 alone, which leaves the nearest integer in
// the low word (halves to even), so that the correction of halves is off the path every sample
// waits on. Only a shift exactly halfway may go the other way, which takes a product landing on
// a half, a chance of about 2^-31 a sample at full feedback: then all lanes take
// wrappedRounds. The check only decides a branch, so no sample waits on it.
[[gnu::always_inline]] inline Words roundedShifts(const Doubles& x) noexcept {
    const __m128d magic = _mm_set1_pd(6755399441055744.0);
    const Doubles y = {x.low + magic, x.high + magic};
    const auto halfway = [&](const __m128d& v, const __m128d& rounded) {
        const __m128d rest = _mm_andnot_pd(_mm_set1_pd(-0.0), v - (rounded - magic));
        return _mm_cmpeq_pd(rest, _mm_set1_pd(0.5));
    };
    const __m128d halves = _mm_or_pd(halfway(x.low, y.low), halfway(x.high, y.high));
    if (_mm_movemask_pd(halves) != 0) [[unlikely]]
        return wrappedRounds(x);
    return reinterpret_cast<Words>(
        _mm_shuffle_ps(_mm_castpd_ps(y.low), _mm_castpd_ps(y.high), _MM_SHUFFLE(2, 0, 2, 0)));
}

// static_cast<float>(p) for each lane, as an integer modulo 2^32 (2^32 itself wraps to 0).
// Below 2^31 the signed conversions round it (2^31 comes back as the conversion's 0x80000000,
// hence the intrinsics); above, where floats are 256 apart, halves to even are rounded in
// integers, which takes less time than converting.
[[gnu::always_inline]] inline Words roundedPhases(const Words& p) noexcept {
    const auto small = reinterpret_cast<Words>(
        _mm_cvttps_epi32(_mm_cvtepi32_ps(reinterpret_cast<const __m128i&>(p))));
    const Words large = (p + (0x7Fu + ((p >> 8) & 1u))) & ~0xFFu;
    return reinterpret_cast<const Ints&>(p) < 0 ? large : small;
}

// A phase's position in its quarter period times 2^30: 2^30 - within in odd quadrants,
// selected, a step shorter than working it out.
[[gnu::always_inline]] inline Words quarterScaled(const Words& phase) noexcept {
    const Ints odd = reinterpret_cast<Ints>(phase << 1) < 0;
    const Words within = phase & 0x3FFFFFFFu;
    return odd ? 0x40000000u - within : within;
}

// Where a lane's phase stands, as FmOperator::process and sineAt work it out, in integers: the
// position in its quarter period times 2^30 (exactly representable as a float), and the sign
// of its quadrant as a float's sign bit. The table entry of the unrounded phase is almost
// always the rounded one's (rounding moves a phase by at most 128 of the 2^20 an entry spans),
// so the table read can start on it before the rounding is done.
struct QuarterPositions {
    Words scaled;
    Words sign;
    Words guess; // the table entry of the unrounded phase

    [[gnu::always_inline]] static QuarterPositions of(const Words& p) noexcept {
        const Words rounded = roundedPhases(p);
        return {quarterScaled(rounded), rounded & 0x80000000u, quarterScaled(p) >> 20};
    }

    [[gnu::always_inline]] Floats position() const noexcept {
        return __builtin_convertvector(reinterpret_cast<Ints>(scaled), Floats) * 0x1p-30f;
    }
};

// The table's value and step at four lanes' entries, two lanes' pairs to a vector. The indices
// leave the vector two to a 64-bit word, half the moves to integer registers.
struct SinePairs {
    __m128 first; // lanes 0 and 1
    __m128 second;

    [[gnu::always_inline]] static SinePairs at(const Words& index) noexcept {
        const auto pair = [](std::uint64_t i) {
            return reinterpret_cast<const __m64*>(&quarterSine[static_cast<std::uint32_t>(i)]);
        };
        const auto i = reinterpret_cast<__m128i>(index);
        const auto low = static_cast<std::uint64_t>(_mm_cvtsi128_si64(i));
        const auto high = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(i, i)));
        return {_mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(low)), pair(low >> 32)),
                _mm_loadh_pi(_mm_loadl_pi(_mm_setzero_ps(), pair(high)), pair(high >> 32))};
    }

    // sineAt's value + step x fraction, negated where `sign` has the sign bit. Negating the
    // value and the fraction negates the sum exactly (no step cancels a non-zero value), and
    // the sign then waits on nothing from the table.
    [[gnu::always_inline]] Floats interpolate(const Floats& fraction,
                                              const Words& sign) const noexcept {
        const auto value =
            reinterpret_cast<Words>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
        const auto step =
            reinterpret_cast<Floats>(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
        return reinterpret_cast<Floats>(value ^ sign) +
               step * reinterpret_cast<Floats>(reinterpret_cast<Words>(fraction) ^ sign);
    }
};

// sineAt of scaled positions from their pairs, signed as SinePairs::interpolate: the
// fraction is the integer's low bits.
[[gnu::always_inline]] inline Floats sinesAt(const SinePairs& pairs, const Words& scaled,
                                             const Words& sign) noexcept {
    const Words fraction = scaled & 0xFFFFFu;
    return pairs.interpolate(
        __builtin_convertvector(reinterpret_cast<Ints>(fraction), Floats) * 0x1p-20f, sign);
}

// sineAt of scaled positions, signed as SinePairs::interpolate: the index is the integer's
// high bits.
[[gnu::always_inline]] inline Floats sinesOf(const Words& scaled, const Words& sign) noexcept {
    return sinesAt(SinePairs::at(scaled >> 20), scaled, sign);
}

// sinesOf the positions, their pairs read at the guessed entries, and again where one was
// wrong.
[[gnu::always_inline]] inline Floats guessedSinesOf(const QuarterPositions& at,
                                                    const Words& sign) noexcept {
    SinePairs pairs = SinePairs::at(at.guess);
    const Words index = at.scaled >> 20;
    const auto right = _mm_cmpeq_epi32(reinterpret_cast<const __m128i&>(index),
                                       reinterpret_cast<const __m128i&>(at.guess));
    if (_mm_movemask_epi8(right) != 0xFFFF) [[unlikely]]
        pairs = SinePairs::at(index);
    return sinesAt(pairs, at.scaled, sign);
}

// sineAt of positions given in table steps (x 1024), signed as SinePairs::interpolate.
[[gnu::always_inline]] inline Floats sinesOfSteps(const Floats& h, const Words& sign) noexcept {
    const Ints index = __builtin_convertvector(h, Ints);
    return SinePairs::at(reinterpret_cast<const Words&>(index))
        .interpolate(h - __builtin_convertvector(index, Floats), sign);
}

// The lanes' operator 4 field by field, spare lanes zero (no feedback, no warp, a silent
// operator), and the samples each lane reads and writes: spare lanes read zeros and write to a
// scratch row.
struct FeedbackColumns {
    static constexpr int kLanes = 2 * kGroupWidth;
    std::uint32_t phase[kLanes] = {};
    std::uint32_t increment[kLanes] = {};
    double last[kLanes] = {}; // the last two outputs, exactly
    double before[kLanes] = {};
    double halfScale[kLanes] = {}; // half the feedback scale: halving the sum of outputs is exact
    float warp[kLanes] = {};
    const std::uint32_t* modulation[kLanes];
    float* out[kLanes];
    bool rounder = false; // some lane warps toward a squarer wave (sine of the position)
    bool sharper = false; // some lane warps toward a triangle (arcsine of the position)
};

template <class Vector, class T>
[[gnu::always_inline]] inline Vector vectorAt(const T* x) noexcept {
    Vector v;
    std::memcpy(&v, x, sizeof v);
    return v;
}

// Four lanes' operator 4, its state in registers while a block runs.
struct FeedbackGroup {
    Words phase;
    Words increment;
    Doubles last;
    Doubles before;
    Doubles halfScale;
    Floats warp;
    // The lane's warp as weights in table steps, of the warped shape and of the position:
    // scaling by 1024 is exact, so the warped position comes out in the steps the table lookup
    // wants, one multiplication sooner. An unwarped lane weighs the shape by zero, which adds
    // exactly nothing, so that lanes of one warp sign need no selection.
    Floats weight; // warp toward a squarer wave, -warp toward a triangle, 0 unwarped
    Floats keep;   // 1 - |warp|

    [[gnu::always_inline]] static FeedbackGroup at(const FeedbackColumns& c, int g) noexcept {
        const int l = g * kGroupWidth;
        const auto w = vectorAt<Floats>(c.warp + l);
        const Floats zero = {};
        const Floats magnitude = w < zero ? -w : w;
        return {vectorAt<Words>(c.phase + l), vectorAt<Words>(c.increment + l),
                Doubles::at(c.last + l),      Doubles::at(c.before + l),
                Doubles::at(c.halfScale + l), w,
                magnitude * kSteps,           (1.0f - magnitude) * kSteps};
    }

    [[gnu::always_inline]] void store(FeedbackColumns& c, int g) const noexcept {
        const int l = g * kGroupWidth;
        std::memcpy(c.phase + l, &phase, sizeof phase);
        last.store(c.last + l);
        before.store(c.before + l);
    }

    // One sample: FmOperator::process with the feedback of FmNetworkPlan::feedBack. Every step
    // on the way from the last output to the next is kept short, since each sample waits on it.
    template <bool Warped>
    [[gnu::always_inline]] Floats run(const Words& modulation, bool rounder,
                                      bool sharper) noexcept {
        const Doubles sum = last + before;
        const Doubles shift = sum * halfScale;
        const QuarterPositions at = QuarterPositions::of(phase + modulation + roundedShifts(shift));
        phase += increment;
        Floats out;
        if constexpr (Warped)
            out = sinesOfSteps(warpedSteps(at, rounder, sharper), at.sign);
        else
            out = guessedSinesOf(at, at.sign);
        before = last;
        last = widen(out);
        return out;
    }

    // The warped position of each lane in table steps: both warps where the lanes have both
    // signs, and the lane's own selected.
    [[gnu::always_inline]] Floats warpedSteps(const QuarterPositions& at, bool rounder,
                                              bool sharper) const noexcept {
        const Floats f = at.position();
        const Floats kept = keep * f;
        if (!sharper) return weight * guessedSinesOf(at, Words{}) + kept;
        const auto root = reinterpret_cast<Floats>(_mm_sqrt_ps(reinterpret_cast<__m128>(1.0f - f)));
        Floats arcsine;
        for (int l = 0; l < kGroupWidth; ++l)
            arcsine[l] = FmOperator::arcsineWarp(f[l], root[l]);
        const Floats down = weight * arcsine + kept;
        if (!rounder) return down;
        // Beside the arcsine, a guessed read gains nothing, and without AVX2 it runs short of
        // registers.
        const Floats zero = {};
        return warp > zero ? weight * sinesOf(at.scaled, Words{}) + kept : down;
    }
};

// The n samples of `Groups` groups, all of a sample together: each lane waits on its previous
// sample, the lanes beside it fill that wait, as does moving the samples in and out of vectors.
template <int Groups, bool Warped>
[[gnu::always_inline]] inline void runGroups(FeedbackColumns& c, int n) noexcept {
    FeedbackGroup groups[Groups];
    for (int g = 0; g < Groups; ++g)
        groups[g] = FeedbackGroup::at(c, g);
    for (int s = 0; s < n; ++s)
#pragma GCC unroll 2 // keeps every state in a register
        for (int g = 0; g < Groups; ++g) {
            const std::uint32_t* const* modulation = c.modulation + g * kGroupWidth;
            const Words m = {modulation[0][s], modulation[1][s], modulation[2][s],
                             modulation[3][s]};
            const Floats y = groups[g].template run<Warped>(m, c.rounder, c.sharper);
            for (int l = 0; l < kGroupWidth; ++l)
                c.out[g * kGroupWidth + l][s] = y[l];
        }
    for (int g = 0; g < Groups; ++g)
        groups[g].store(c, g);
}

template <int Groups>
[[gnu::always_inline]] inline void runGroups(FeedbackColumns& c, int n) noexcept {
    if (c.rounder || c.sharper) return runGroups<Groups, true>(c, n);
    return runGroups<Groups, false>(c, n);
}

[[gnu::always_inline]] inline void runFeedbackColumns(FeedbackColumns& c, int groups,
                                                      int n) noexcept {
    if (groups == 1) return runGroups<1>(c, n);
    return runGroups<2>(c, n);
}

void runFeedbackNarrow(FeedbackColumns& c, int groups, int n) noexcept {
    runFeedbackColumns(c, groups, n);
}

#if ZV_WIDE_VECTORS
// The same operations in the same order per lane (the target adds no fused multiply-add), with
// AVX2's lane extractions and blends.
ZV_WIDE_TARGET void runFeedbackWide(FeedbackColumns& c, int groups, int n) noexcept {
    runFeedbackColumns(c, groups, n);
}
#endif

// The waiting feedback of `count` voices (at most eight) over n samples.
void runFeedbackLanes(const FeedbackLane* lanes, int count, int n, VectorWidth width) noexcept {
    static constexpr std::uint32_t kNoModulation[kMaxSamples] = {};
    float scratch[kMaxSamples];
    FeedbackColumns c;
    for (int l = 0; l < count; ++l) {
        const FmOperator& op = *lanes[l].op;
        c.phase[l] = op.phase;
        c.increment[l] = op.increment;
        c.last[l] = op.history1;
        c.before[l] = op.history2;
        c.halfScale[l] = 0.5 * lanes[l].scale;
        c.warp[l] = op.warp;
        c.rounder = c.rounder || op.warp > 0.0f;
        c.sharper = c.sharper || op.warp < 0.0f;
    }
    for (int l = 0; l < FeedbackColumns::kLanes; ++l) {
        c.modulation[l] = l < count ? lanes[l].modulation : kNoModulation;
        c.out[l] = l < count ? lanes[l].out : scratch;
    }
    const int groups = (count + kGroupWidth - 1) / kGroupWidth;
#if ZV_WIDE_VECTORS
    if (width == VectorWidth::Wide && hasWideVectors())
        runFeedbackWide(c, groups, n);
    else
        runFeedbackNarrow(c, groups, n);
#else
    (void)width;
    runFeedbackNarrow(c, groups, n);
#endif
    for (int l = 0; l < count; ++l) {
        FmOperator& op = *lanes[l].op;
        op.phase = c.phase[l];
        op.history1 = static_cast<float>(c.last[l]);
        op.history2 = static_cast<float>(c.before[l]);
    }
}

#else

// Without SSE2, each lane alone.
void runFeedbackLanes(const FeedbackLane* lanes, int count, int n, VectorWidth width) noexcept {
    for (int l = 0; l < count; ++l) {
        FmNetworkPlan plan;
        plan.feedbackScale = lanes[l].scale;
        plan.feedBack(*lanes[l].op, lanes[l].modulation, lanes[l].out, n);
    }
}

#endif

} // namespace

void FeedbackLanes::run(Voice* const* voices, int count, VectorWidth width) noexcept {
    // Lanes for the voices whose waiting sources are the whole block; a voice alone runs its own.
    Voice* together[kMaxVoices];
    int joined = 0;
    int n = 0;
    for (int v = 0; v < count; ++v) {
        Voice& voice = *voices[v];
        const Voice::FeedbackWait& wait = voice.feedbackWait_;
        if (wait.count == 0) continue;
        if (wait.from() == 0 && (joined == 0 || wait.to() == n)) {
            n = wait.to();
            together[joined++] = &voice;
        } else {
            voice.completeSources();
        }
    }
    if (joined <= 1) {
        if (joined == 1) together[0]->completeSources();
        return;
    }
    FeedbackLane columns[kMaxVoices];
    for (int l = 0; l < joined; ++l) {
        Voice& voice = *together[l];
        columns[l] = {&voice.ops[3], voice.network_.feedbackScale, voice.feedbackWait_.modulation,
                      voice.feedbackWait_.outputs[3]};
    }
    runFeedbackLanes(columns, joined, n, width);
    for (int l = 0; l < joined; ++l)
        together[l]->mixWaitingSources();
}

} // namespace zorvalinth::dsp
