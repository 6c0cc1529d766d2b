#pragma once

#include "platform/ovsp/ovsp_denormal.h"
#include "platform/ovsp/ovsp_filter.h"
#include "platform/ovsp/ovsp_morla_knobs.h"

#include <bit>
#include <concepts>
#include <cstdint>

#if defined(__x86_64__)
#include <xmmintrin.h>
#endif

// The vector forms below are always inlined, so no vector crosses a call between code built for
// different targets and the note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

// A float, or a GCC vector of floats that runs one filter per lane: the filters' arithmetic is
// written once for both, the same operations in the same order on every lane.
template <class T>
concept ovsp_filter_value = std::same_as<T, float> || requires(T lanes) {
    { lanes[0] } -> std::same_as<float&>;
    {lanes < lanes};
};

// x limited to lo..hi, chosen bit by bit: with plain comparisons the compiler moves the work
// that follows into branches (floating-point operations may trap) and stops vectorising.
[[nodiscard]] inline float ovsp_clamp(float x, float lo, float hi) noexcept {
    const std::uint32_t below = 0u - static_cast<std::uint32_t>(x < lo);
    const std::uint32_t above = 0u - static_cast<std::uint32_t>(x > hi);
    std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
    bits = (bits & ~below) | (std::bit_cast<std::uint32_t>(lo) & below);
    bits = (bits & ~above) | (std::bit_cast<std::uint32_t>(hi) & above);
    return std::bit_cast<float>(bits);
}

// The same choice lane by lane (a vector's selection never branches): x < lo ? lo : x, then
// x > hi ? hi : that. On x86 those are exactly max(lo, x) and min(hi, that) as the processor
// takes them (the second operand unless the first compares past it, so a NaN stays NaN), which
// wait half as long as GCC's compare and blend on the filters' per-sample chains. Eight lanes
// run only in code built for AVX.
template <ovsp_filter_value Lanes>
requires(!std::same_as<Lanes, float>) [[nodiscard, gnu::always_inline]] inline Lanes
    ovsp_clamp(const Lanes& x, float lo, float hi) noexcept {
#if defined(__x86_64__)
    if constexpr (sizeof(Lanes) == sizeof(__m128)) {
        const __m128 raised = _mm_max_ps(_mm_set1_ps(lo), reinterpret_cast<__m128>(x));
        return reinterpret_cast<Lanes>(_mm_min_ps(_mm_set1_ps(hi), raised));
    } else if constexpr (sizeof(Lanes) == 2 * sizeof(__m128)) {
        const Lanes low = lo - Lanes{};
        const Lanes high = hi - Lanes{};
        Lanes raised, y;
        asm("vmaxps %1, %2, %0" : "=x"(raised) : "x"(x), "x"(low));
        asm("vminps %1, %2, %0" : "=x"(y) : "x"(raised), "x"(high));
        return y;
    }
#endif
    const Lanes raised = x < lo ? lo : x;
    return x > hi ? hi : raised;
}

// tanh for the filters' saturators: x (1 + a1 t + ... + a4 t^4) / (1 + b1 t + ... + b4 t^4) with
// t = x^2, fitted to the least largest error on |x| <= 9 and held at +-9 beyond (where tanh is
// within 3e-8 of +-1). Largest error against tanh in single precision: 4e-7 (three float steps
// near +-1); the slope at 0 is exactly 1 and the result never leaves -1..1. Branch-free, so
// loops over it vectorise.
template <ovsp_filter_value T>
[[nodiscard, gnu::always_inline]] inline T ovsp_fast_tanh(const T& in) noexcept {
    const T x = ovsp_clamp(in, -9.0f, 9.0f);
    const T t = x * x;
    const T t2 = t * t;
    const T num = (1.0f + 0.13380299239f * t) +
                  t2 * ((0.0034947361915f + 2.05957071397e-5f * t) + t2 * 1.33375229701e-8f);
    const T den = (1.0f + 0.46713616676f * t) +
                  t2 * ((0.0258737086367f + 0.000328426772014f * t) + t2 * 7.76924158629e-7f);
    return ovsp_clamp(x * num / den, -1.0f, 1.0f); // rounding must not step past +-1
}

// Multi-mode zero-delay-feedback filter with a tanh-saturated feedback path (the voice filter).
// q holds the resonance 0..1. Types:
//   0-2  state variable low, high, band pass      6     four-pole diode ladder low pass
//   3-5  four-pole ladder low, band, high pass     7, 8  Sallen-Key low, high pass
//   9,10 Korg-35 low, high pass
// Every state whose exponent bits are all zero is flushed to exactly 0 after each sample, unless
// the caller runs with flush-to-zero and denormals-are-zero and says so (see settle).
//
// Each topology keeps its states and coefficients in a plain record of floats with a per-sample
// step templated on the filter type, so that many filters can also run side by side, one lane
// each (the voices do this), with the very same arithmetic as process.
class ovsp_morla_filters : public ovsp_filter {
public:
    static constexpr int kTypeCount = 11;

    ovsp_morla_filters() noexcept;

    void reset() noexcept override;
    float process(float in) noexcept override;
    // Limited to 20 Hz .. 0.45 x sampleRate (the upper limit wins when they cross).
    void setFrequency(float hz) noexcept override;
    // Resonance, limited to 0..1.
    void setQ(float resonance) noexcept override;
    void calculateCoefficients() noexcept override;

    // Drive amount 0..1 scales the gain into the saturators from 1 to 6.
    void setDrive(float amount) noexcept;
    // Types outside 0..10 are ignored; the states are kept so a switch does not click.
    void setType(int newType) noexcept;

    // setFrequency, then setQ, with the coefficients worked out once.
    void setFrequencyAndQ(float hz, float resonance) noexcept;
    // setFrequencyAndQ without the coefficients: true when the frequency or the resonance moved,
    // and the coefficients are due.
    [[nodiscard]] bool acceptFrequencyAndQ(float hz, float resonance) noexcept;
    // The running topology's coefficients from `other`, a filter of the same type: what
    // calculateCoefficients gives at other's rate, frequency and resonance.
    void takeCoefficients(const ovsp_morla_filters& other) noexcept;
    // Whether rate, type, frequency, resonance and drive are bit for bit `other`'s: then so are
    // the coefficients, which follow from them.
    [[nodiscard]] bool sameSettings(const ovsp_morla_filters& other) const noexcept;
    // `other`'s settings and coefficients, this filter's states: what the same settings calls
    // give a filter that had `other`'s settings before them.
    void takeSettings(const ovsp_morla_filters& other) noexcept;

    // Gains of the saturators: the drive and its inverse (kept, so a sample need not divide).
    template <class T> struct DriveOf { T gain, inverse; };
    using Drive = DriveOf<float>;
    // The saturator: tanh(x gain) / gain.
    template <ovsp_filter_value T>
    [[nodiscard, gnu::always_inline]] static T saturate(const T& x,
                                                        const DriveOf<T>& drive) noexcept {
        return ovsp_fast_tanh(x * drive.gain) * drive.inverse;
    }
    // A zero or subnormal state becomes exactly 0 (chosen bit by bit, so it vectorises).
    [[nodiscard]] static float flush(float x) noexcept {
        const std::uint32_t bits = std::bit_cast<std::uint32_t>(x);
        return std::bit_cast<float>(bits & ((bits & 0x7f800000u) == 0 ? 0u : ~0u));
    }
    template <ovsp_filter_value Lanes>
    requires(!std::same_as<Lanes, float>) [[nodiscard, gnu::always_inline]] static Lanes
        flush(const Lanes& x) noexcept {
        return ovsp_flush_lanes(x);
    }
    // A state at the end of a sample: flushed, or as computed where the caller runs with
    // flush-to-zero and denormals-are-zero (Flush false). No result is subnormal there, so the two
    // differ at most in the sign of a zero, and no later value depends on that sign (nothing
    // divides by a state, takes its root or reads its sign bit): every output keeps its value.
    template <bool Flush, ovsp_filter_value T>
    [[nodiscard, gnu::always_inline]] static T settle(const T& x) noexcept {
        if constexpr (Flush) return flush(x);
        return x;
    }
    // Trapezoidal one-pole low pass on state s; G = g / (1 + g).
    template <ovsp_filter_value T>
    [[nodiscard, gnu::always_inline]] static T onePole(const T& x, T& s, const T& G) noexcept {
        const T v = (x - s) * G;
        const T lp = v + s;
        s = lp + v;
        return lp;
    }

    int type = 0;
    float driveAmount = 0.0f;
    float drive = 1.0f;
    float inverseDrive = 1.0f;

    // Each record runs one filter on floats, or one filter per lane on vectors (T). Its first
    // kStates fields are the states, the rest coefficients that a sample only reads (so filters
    // run side by side need store back only the states).
    template <class T> struct StateVariableOf { // types 0-2
        static constexpr int kStates = 2;
        T ic1{}, ic2{};
        T g{}, k{}, a1{}, a2{}, a3{};

        template <int Type, bool Flush = true>
        [[nodiscard, gnu::always_inline]] T step(const T& in, const DriveOf<T>& drive,
                                                 const T& resonance) noexcept;
    };
    // The four-pole ladder (types 3-5) and, with its own k and kDiodeDrive times the drive, the
    // diode ladder (type 6). Besides G, G4 and k it keeps G^2, G^3, 1 / (g + 1) and 1 / (k G4 + 1),
    // so that a sample divides only in its saturator.
    template <class T> struct LadderOf {
        static constexpr int kStates = 4;
        T s[4] = {}; // one-pole states, first stage first
        T g{}, G{}, G4{}, k{};
        T G2{}, G3{}, sumScale{}, inputScale{};

        template <int Type, bool Flush = true>
        [[nodiscard, gnu::always_inline]] T step(const T& in, const DriveOf<T>& drive,
                                                 const T& resonance) noexcept;
    };
    template <class T> struct SallenKeyOf { // types 7, 8
        static constexpr int kStates = 3;
        T s1{}, s2{};
        T feedback{}; // high-pass output of the previous sample
        T g{}, G{}, k{};

        template <int Type, bool Flush = true>
        [[nodiscard, gnu::always_inline]] T step(const T& in, const DriveOf<T>& drive,
                                                 const T& resonance) noexcept;
    };
    template <class T> struct Korg35Of { // types 9, 10
        static constexpr int kStates = 5;
        T s1{}, s2{}, s3{};
        T lastStage2{};    // stage-2 output of the previous sample
        T feedbackState{}; // one-pole that high-passes the feedback
        T g{}, G{}, k{};

        template <int Type, bool Flush = true>
        [[nodiscard, gnu::always_inline]] T step(const T& in, const DriveOf<T>& drive,
                                                 const T& resonance) noexcept;
    };
    using StateVariable = StateVariableOf<float>;
    using Ladder = LadderOf<float>;
    using SallenKey = SallenKeyOf<float>;
    using Korg35 = Korg35Of<float>;

    StateVariable svf;
    Ladder ladder;
    Ladder diode;
    SallenKey sallenKey;
    Korg35 korg35;

private:
    [[nodiscard]] float limitedFrequency(float hz) const noexcept;
    [[nodiscard]] static float limitedQ(float resonance) noexcept;
};

template <class T>
template <int Type, bool Flush>
inline T ovsp_morla_filters::StateVariableOf<T>::step(const T& in, const DriveOf<T>& drive,
                                                      const T&) noexcept {
    const T v3 = in - ic2;
    const T bp = a1 * ic1 + a2 * v3;
    const T lp = ic2 + a2 * ic1 + a3 * v3;
    ic2 = settle<Flush>(2.0f * lp - ic2);
    ic1 = settle<Flush>(saturate(2.0f * bp - ic1, drive));
    if constexpr (Type == 0) return lp;
    if constexpr (Type == 2) return bp;
    return in - k * bp - lp;
}

template <class T>
template <int Type, bool Flush>
inline T ovsp_morla_filters::LadderOf<T>::step(const T& in, const DriveOf<T>& drive,
                                               const T& resonance) noexcept {
    constexpr float kDiode = ovsp_morla::kDiodeDrive;
    const DriveOf<T> gains =
        Type == 6 ? DriveOf<T>{kDiode * drive.gain, drive.inverse * (1.0f / kDiode)} : drive;
    const T sum = (s[0] * G3 + s[1] * G2 + s[2] * G + s[3]) * sumScale;
    const T u = saturate((in - k * sum) * inputScale, gains);
    const T lp1 = onePole(u, s[0], G);
    const T lp2 = onePole(lp1, s[1], G);
    const T lp3 = onePole(lp2, s[2], G);
    const T lp4 = onePole(lp3, s[3], G);
    for (T& state : s)
        state = settle<Flush>(state);
    if constexpr (Type == 3) return lp4;
    if constexpr (Type == 4) return 4.0f * lp2 - 8.0f * lp3 + 4.0f * lp4;
    if constexpr (Type == 5) return u - 4.0f * lp1 + 6.0f * lp2 - 4.0f * lp3 + lp4;
    return ovsp_morla::diodeMakeup(resonance) * lp4;
}

template <class T>
template <int Type, bool Flush>
inline T ovsp_morla_filters::SallenKeyOf<T>::step(const T& in, const DriveOf<T>& drive,
                                                  const T&) noexcept {
    const T c = saturate(k * feedback, drive) + in;
    const T lp1 = onePole(c, s1, G);
    const T lp2 = onePole(lp1, s2, G);
    s1 = settle<Flush>(s1);
    s2 = settle<Flush>(s2);
    const T h = c - 2.0f * lp1 + lp2;
    // The fed-back high pass is a state too: unflushed, it can circle at a few subnormal ulps
    // for ever after the signal has died.
    feedback = settle<Flush>(h);
    if constexpr (Type == 8) return h;
    return lp2;
}

template <class T>
template <int Type, bool Flush>
inline T ovsp_morla_filters::Korg35Of<T>::step(const T& in, const DriveOf<T>& drive,
                                               const T&) noexcept {
    const T lp = onePole(lastStage2, feedbackState, G);
    const T fb = saturate((lastStage2 - lp) * k, drive);
    const T l1 = onePole(in, s1, G);
    const T l2 = onePole(l1 + fb, s2, G);
    const T l3 = onePole(l2, s3, G);
    s1 = settle<Flush>(s1);
    s2 = settle<Flush>(s2);
    s3 = settle<Flush>(s3);
    feedbackState = settle<Flush>(feedbackState);
    lastStage2 = l2;
    if constexpr (Type == 10) return in - 2.0f * l1 + l2;
    return l3;
}

#pragma GCC diagnostic pop
