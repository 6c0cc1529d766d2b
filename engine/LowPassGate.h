#pragma once

#include "engine/Memo.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <type_traits>

// The circuit's vector forms are always inlined, so no vector crosses a call between code built for
// different targets and the note that their calling convention depends on AVX does not apply.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpsabi"

namespace zorvalinth::dsp {

// Settings of a simulated vactrol low-pass gate. Times in seconds, resistance in ohms.
struct LpgConfig {
    static constexpr int kBoth = 0; // level and brightness close together (5 megohm)
    static constexpr int kGate = 2; // mostly a level gate (5 kilohm)

    int type = kBoth;
    double makeupDb = 4.5;
    double attack = 0.012;
    double decayFast = 0.03;
    double decaySlow = 0.15;
    double mix = 0.5;    // weight of the fast state
    double memory = 0.5; // how much a lit cell slows its own decay
    double darkResistance = 1e7;
    int updateInterval = 16; // samples between vactrol updates
    double response = 1.0;   // time scale
};

// The light-dependent resistor: conductances in siemens, updated once per interval and ramped
// linearly in between.
struct VactrolModel {
    double attack = 0.012;
    double decayFast = 0.03;
    double decaySlow = 0.15;
    double mix = 0.5;
    double memory = 0.5;
    double darkResistance = 1e7;
    int updateInterval = 16;
    double response = 1.0;
    double sampleRate = 48000.0;
    double logScale = 1.2055;
    double gMin = 1e-7;
    double gMax = 0.001;
    double gRangeInv = 1000.0;
    double blockTime = 16.0 / 48000.0;
    double invInterval = 1.0 / 16.0;
    double cvCoef = 1.0;
    double attackCoef = 0.0;
    double gainCoef = 0.0; // per-update lag of the makeup gain (10 ms)
    double gFast = 1e-7;
    double gSlow = 1e-7;
    double gOut = 1e-7;
    double slope = 0.0;
    double cvState = 0.0;
    // The cell's conductance at control voltage litCv: a held voltage repeats it update after
    // update, and it costs an exp and a pow.
    double litCv = std::numeric_limits<double>::quiet_NaN();
    double litConductance = 0.0;
    // The decays' exp, kept with the memory factor m that alone varies in its argument between
    // deriveVactrol calls (which forget them): a settled cell asks for the same one update after
    // update, and keyed on m it is found without first dividing for the argument.
    Memo<double, double> fastDecay;
    Memo<double, double> slowDecay;
};

// x, or 0 when its magnitude is below 1e-30: keeps decaying states out of subnormal arithmetic.
[[nodiscard]] inline double lpgFlushTiny(double x) noexcept {
    return std::fabs(x) < 1e-30 ? 0.0 : x;
}

// The same lane by lane, for a GCC vector of doubles (gates run side by side): the magnitude
// compared, as fabs does, and the lane cleared bit by bit (a shorter chain than two compares).
template <class Lanes>
requires(!std::is_arithmetic_v<Lanes>) [[nodiscard, gnu::always_inline]] inline Lanes
    lpgFlushTiny(const Lanes& x) noexcept {
    using Bits = decltype(x < x);
    const Bits bits = std::bit_cast<Bits>(x);
    const Lanes magnitude = std::bit_cast<Lanes>(bits & 0x7fffffffffffffff);
    return std::bit_cast<Lanes>(bits & ~(magnitude < 1e-30));
}

// The factors of one circuit sample at a given conductance: they do not depend on the signal,
// so a block can compute them apart from the recursion (and share them between channels).
// Value is double, or a GCC vector of doubles for circuits side by side.
template <class Value> struct LpgFactors {
    Value f;          // conductance / C
    Value c;          // 1 / (1 + T (G + 1/R) rOff)
    Value d;          // rOff G T c
    Value inverseDen; // 1 / (1 + 2 T f - T f d)
};
using LpgCircuitFactors = LpgFactors<double>;

// An RC circuit driven through the vactrol's conductance, solved by trapezoidal integration.
struct LpgCircuit {
    double gR = 1.0 / 5e6;
    double rOff = 999999999.9999999;
    double invC = 1.0 / 220e-12;
    double R = 5e6;
    double C = 220e-12;
    bool isGate = false;
    double gain = 1.0;
    double s1 = 0.0;
    double s2 = 0.0;

    void setType(int type) noexcept;

    [[nodiscard]] LpgCircuitFactors factors(double g, double t) const noexcept {
        return factors(g, t, invC, gR, rOff);
    }
    // The same for a circuit given by its constants, so that many can run side by side (always
    // inlined, as are step and the vector flush: their callers are built for several targets).
    template <class Value>
    [[nodiscard, gnu::always_inline]] static LpgFactors<Value>
    factors(const Value& g, const Value& t, const Value& invC, const Value& gR,
            const Value& rOff) noexcept {
        LpgFactors<Value> k{};
        k.f = g * invC;
        k.c = 1.0 / (1.0 + t * (g + gR) * rOff);
        k.d = rOff * g * t * k.c;
        k.inverseDen = 1.0 / (1.0 + 2.0 * t * k.f - t * k.f * k.d);
        return k;
    }
    // One sample of the recursion at half period t; states and gain are given apart, so that
    // many circuits can run side by side from arrays.
    template <class Value>
    [[nodiscard, gnu::always_inline]] static Value step(const Value& x, Value& s1, Value& s2,
                                                        const Value& gain, const Value& t,
                                                        const LpgFactors<Value>& k) noexcept {
        return recur(drive(x, gain, t, k.f), s1, s2, t, k);
    }
    // The step in two: the input's term, which does not depend on the states (so a block can
    // work it out ahead), and the recursion on the states.
    template <class Value>
    [[nodiscard, gnu::always_inline]] static Value drive(const Value& x, const Value& gain,
                                                         const Value& t, const Value& f) noexcept {
        return x * gain * t * f;
    }
    template <class Value>
    [[nodiscard, gnu::always_inline]] static Value recur(const Value& driven, Value& s1, Value& s2,
                                                         const Value& t,
                                                         const LpgFactors<Value>& k) noexcept {
        const Value o = s1 * k.c;
        const Value y = (driven + o * t * k.f + s2) * k.inverseDen;
        const Value out = y * k.d + o;
        s2 = lpgFlushTiny(2.0 * y - s2);
        s1 = lpgFlushTiny(2.0 * out - s1);
        return out;
    }
};

// One channel of the low-pass gate. Audio thread, per oversampled sample.
class LowPassGate {
public:
    void prepare(double rate) noexcept;
    void reset() noexcept;
    // New settings (clamped and written back); a change of type crossfades the circuits in 5 ms.
    void configure(const LpgConfig& config) noexcept;
    void updateVactrol(double cv) noexcept;
    double processCircuit(LpgCircuit& circuit, double input, double conductance) noexcept;
    // n samples of this gate with its own vactrol.
    void processBlock(const float* input, const float* cv, float* output, int n) noexcept;

    // The per-sample control part: vactrol update when due, conductance ramp, gain smoothing.
    // Returns the conductance for this sample; updateDue() tells whether an update ran.
    double vactrolStep(float cv) noexcept {
        if (samplesToUpdate() == 0)
            update(cv);
        else
            advance(1);
        VactrolModel& v = vactrol_;
        v.gOut = std::clamp(v.gOut + v.slope, v.gMin, v.gMax);
        return v.gOut;
    }

    // The control part split up, for gates that run side by side. Between updates the
    // conductance ramps: each sample takes g = clamp(g + slope, lowest, highest), the sample of
    // an update with the new slope.
    struct Ramp {
        double g, slope, lowest, highest;
    };
    [[nodiscard]] Ramp ramp() const noexcept {
        return {vactrol_.gOut, vactrol_.slope, vactrol_.gMin, vactrol_.gMax};
    }
    // Samples before the next update (0: the coming sample updates).
    [[nodiscard]] int samplesToUpdate() const noexcept { return updateCounter_; }
    // The update of the coming sample, at control voltage cv. A follower gate (the right gate of
    // a stereo voice) smooths its gain along.
    void update(float cv, LowPassGate* follower = nullptr) noexcept;
    // `samples` samples (no update among them) have ramped the conductance.
    void advance(int samples) noexcept {
        updateCounter_ -= samples;
        updateDue_ = updateDue_ && samples == 0;
    }
    // The conductance where the ramp has got to.
    void setConductance(double g) noexcept { vactrol_.gOut = g; }
    // Follows the makeup gain by one update (the right gate follows the left one's updates).
    void smoothGain() noexcept;
    // The circuit (and any crossfade) for one sample at the given conductance.
    double filterSample(double input, double conductance) noexcept;

    [[nodiscard]] bool updateDue() const noexcept { return updateDue_; }
    [[nodiscard]] double conductance() const noexcept { return vactrol_.gOut; }
    [[nodiscard]] const LpgConfig& config() const noexcept { return config_; }
    // The active circuit, for running many gates' circuits side by side; that is only right
    // while no crossfade between circuit types is running.
    [[nodiscard]] LpgCircuit& circuit() noexcept { return circuit_; }
    [[nodiscard]] const LpgCircuit& circuit() const noexcept { return circuit_; }
    [[nodiscard]] bool crossfading() const noexcept { return crossfading_; }
    [[nodiscard]] double halfPeriod() const noexcept { return halfPeriod_; }

private:
    void deriveVactrol() noexcept;

    LpgConfig config_;
    VactrolModel vactrol_;
    int updateCounter_ = 0;
    bool updateDue_ = false;
    LpgCircuit circuit_;
    LpgCircuit previousCircuit_;
    double sampleRate_ = 48000.0;
    double halfPeriod_ = 0.5 / 48000.0;
    double gainSmoothed_ = 1.6788040181225603;
    double makeupGain_ = 1.6788040181225603; // 10^(4.5/20)
    bool crossfading_ = false;
    double crossfadePosition_ = 0.0;
    double crossfadeStep_ = 1.0 / 240.0;
    int crossfadeLength_ = 240;
};

// Steady-state gain of the gate divider for a constant control voltage 0..10.
[[nodiscard]] double lpgStaticGain(double cv, double darkResistance) noexcept;

} // namespace zorvalinth::dsp

#pragma GCC diagnostic pop
