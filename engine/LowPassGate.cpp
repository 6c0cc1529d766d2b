/*
 * Models a vactrol low-pass gate: a smoothed control voltage sets an LED current, the current sets
 * a photocell's resistance, and that resistance's conductance is followed by a fast and a slow
 * path, each with its own attack and decay. prepare must run first, since it fixes the sample rate
 * that deriveVactrol turns into per-update coefficients. configure clamps the settings and, on a
 * change of type, runs the old circuit beside the new one for a 5 ms crossfade.
 */
#include "engine/LowPassGate.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace zorvalinth::dsp {

namespace {

constexpr double kGateResistance = 5000.0; // ohms, LPG Gate
constexpr double kBothResistance = 5e6;    // ohms, LPG Both
constexpr double kCapacitance = 220e-12;   // farads
constexpr double kMinCurrent = 1e-5;       // LED current range, amperes
constexpr double kMaxCurrent = 0.04;

// Resistance of the cell lit by the LED current of control voltage cv (0..10).
double cellResistance(double cv, double logScale, double darkResistance) noexcept {
    // logScale 10/ln 4000 maps cv 0..10 onto the whole current range: cv 0 gives 1e-5 A, cv 10
    // gives 1e-5 x 4000 = 0.04 A. The resulting resistance is held between 1 kilohm and the dark
    // resistance.
    const double current =
        std::clamp(kMinCurrent * std::exp(cv / logScale), kMinCurrent, kMaxCurrent);
    return std::clamp(3.464 / std::pow(current, 1.4) + 1136.212, 1000.0, darkResistance);
}

} // namespace

void LpgCircuit::setType(int type) noexcept {
    isGate = type == LpgConfig::kGate;
    R = isGate ? kGateResistance : kBothResistance;
    C = kCapacitance;
    gR = 1.0 / R;
    invC = 1.0 / C;
}

double lpgStaticGain(double cv, double darkResistance) noexcept {
    const double r = cellResistance(cv, 10.0 / std::log(4000.0), darkResistance);
    // The gate's resistor set against twice the cell: the brightest cell, 1000 ohms, gives
    // 5000/7000, about 0.71.
    return kGateResistance / (2.0 * r + kGateResistance);
}

void LowPassGate::prepare(double rate) noexcept {
    // A rate of zero or below is taken as 1, so the divisions below stay finite.
    sampleRate_ = rate > 0.0 ? rate : 1.0;
    halfPeriod_ = 0.5 / sampleRate_;
    // A 5 ms crossfade rounded to samples, at least one: 240 at 48 kHz.
    crossfadeLength_ = std::max(1, static_cast<int>(sampleRate_ * 0.005 + 0.5));
    crossfadeStep_ = 1.0 / crossfadeLength_;
    vactrol_.sampleRate = sampleRate_;
    // deriveVactrol reads vactrol_.sampleRate, so that must be set first; reset then starts every
    // conductance at the new gMin.
    deriveVactrol();
    circuit_.setType(config_.type);
    reset();
}

void LowPassGate::reset() noexcept {
    vactrol_.gFast = vactrol_.gSlow = vactrol_.gOut = vactrol_.gMin;
    vactrol_.cvState = 0.0;
    vactrol_.slope = 0.0;
    updateCounter_ = 0;
    updateDue_ = false;
    gainSmoothed_ = makeupGain_;
    circuit_.gain = circuit_.isGate ? gainSmoothed_ : 1.0;
    circuit_.s1 = circuit_.s2 = 0.0;
    previousCircuit_.s1 = previousCircuit_.s2 = 0.0;
    crossfading_ = false;
    crossfadePosition_ = 0.0;
}

void LowPassGate::deriveVactrol() noexcept {
    VactrolModel& v = vactrol_;
    v.attack = std::max(config_.attack, 0.0001);
    v.decayFast = std::max(config_.decayFast, 0.0001);
    v.decaySlow = std::max(config_.decaySlow, 0.0001);
    v.mix = std::clamp(config_.mix, 0.0, 1.0);
    v.memory = std::clamp(config_.memory, 0.0, 0.8);
    v.darkResistance = std::clamp(config_.darkResistance, 1e4, 1e9);
    v.updateInterval = std::clamp(config_.updateInterval, 1, 4096);
    v.response = std::clamp(config_.response, 0.1, 10.0);
    v.logScale = 10.0 / std::log(4000.0);
    v.gMax = 0.001;
    // gMax matches the 1 kilohm floor in cellResistance, and gMin matches the dark cell.
    v.gMin = 1.0 / v.darkResistance;
    v.gRangeInv = 1.0 / (v.gMax - v.gMin);
    v.blockTime = v.updateInterval / v.sampleRate;
    v.invInterval = 1.0 / v.updateInterval;
    // These are one-pole coefficients per update: cvCoef has a 2 kHz corner (4000 pi = 2 pi x
    // 2000), attackCoef has a time constant of response x attack, and gainCoef one of 10 ms.
    v.cvCoef = std::clamp(1.0 - std::exp(-v.blockTime * 4000.0 * std::numbers::pi), 0.0, 1.0);
    v.attackCoef = std::exp(-v.blockTime / (v.response * v.attack));
    v.gainCoef = std::exp(-v.blockTime / 0.01);
    v.gFast = std::clamp(v.gFast, v.gMin, v.gMax);
    v.gSlow = std::clamp(v.gSlow, v.gMin, v.gMax);
    v.gOut = std::clamp(v.gOut, v.gMin, v.gMax);
    // NaN equals no cvState, so the next updateVactrol recomputes the lit conductance.
    v.litCv = std::numeric_limits<double>::quiet_NaN(); // the cell may have changed
    v.fastDecay.invalidate();                           // and the decays' times
    v.slowDecay.invalidate();
}

void LowPassGate::configure(const LpgConfig& config) noexcept {
    const int oldType = config_.type;
    config_ = config;
    makeupGain_ = std::pow(10.0, std::clamp(config.makeupDb, -24.0, 24.0) / 20.0);
    deriveVactrol();
    const VactrolModel& v = vactrol_;
    config_.attack = v.attack;
    config_.decayFast = v.decayFast;
    config_.decaySlow = v.decaySlow;
    config_.mix = v.mix;
    config_.memory = v.memory;
    config_.darkResistance = v.darkResistance;
    config_.updateInterval = v.updateInterval;
    config_.response = v.response;
    if (config_.type != oldType) {
        // The old circuit, filter state included, keeps running in filterSample until the
        // crossfade ends.
        previousCircuit_ = circuit_;
        circuit_.setType(config_.type);
        circuit_.gain = circuit_.isGate ? gainSmoothed_ : 1.0;
        crossfading_ = true;
        crossfadePosition_ = 0.0;
    }
}

void LowPassGate::updateVactrol(double cv) noexcept {
    VactrolModel& v = vactrol_;
    v.cvState = lpgFlushTiny(v.cvState + (cv - v.cvState) * v.cvCoef);
    if (v.cvState != v.litCv) {
        v.litCv = v.cvState;
        v.litConductance = 1.0 / cellResistance(v.cvState, v.logScale, v.darkResistance);
    }
    const double gT = v.litConductance;
    const double lit =
        std::clamp(((1.0 - v.mix) * v.gSlow + v.mix * v.gFast - v.gMin) * v.gRangeInv, 0.0, 1.0);
    const double m = 1.0 - lit * v.memory;
    const double a = v.attackCoef;
    const auto decay = [&v, m](Memo<double, double>& memo, double time) {
        return memo.get(m,
                        [&v, m, time] { return std::exp(-v.blockTime / (time * v.response * m)); });
    };
    // Each path uses the attack coefficient while below the target and decays otherwise, moving
    // exponentially toward gT.
    const double fast = v.gFast < gT ? a : decay(v.fastDecay, v.decayFast);
    v.gFast = (v.gFast - gT) * fast + gT;
    const double slow = gT > v.gSlow ? a : decay(v.slowDecay, v.decaySlow);
    v.gSlow = (v.gSlow - gT) * slow + gT;
    v.gFast = std::clamp(v.gFast, v.gMin, v.gMax);
    v.gSlow = std::clamp(v.gSlow, v.gMin, v.gMax);
    // slope spreads the move from gOut to the new mix over updateInterval samples.
    v.slope = (v.gFast * v.mix + v.gSlow * (1.0 - v.mix) - v.gOut) * v.invInterval;
}

void LowPassGate::smoothGain() noexcept {
    // One-pole step toward the makeup gain; only a Gate circuit applies it, and the other type
    // stays at 1.
    gainSmoothed_ += (makeupGain_ - gainSmoothed_) * (1.0 - vactrol_.gainCoef);
    circuit_.gain = circuit_.isGate ? gainSmoothed_ : 1.0;
    if (crossfading_) previousCircuit_.gain = previousCircuit_.isGate ? gainSmoothed_ : 1.0;
}

void LowPassGate::update(float cv, LowPassGate* follower) noexcept {
    updateDue_ = true;
    updateVactrol(cv);
    updateCounter_ = vactrol_.updateInterval - 1;
    smoothGain();
    if (follower != nullptr) follower->smoothGain();
}

double LowPassGate::processCircuit(LpgCircuit& k, double x, double g) noexcept {
    return LpgCircuit::step(x, k.s1, k.s2, k.gain, halfPeriod_, k.factors(g, halfPeriod_));
}

double LowPassGate::filterSample(double input, double conductance) noexcept {
    const double x = lpgFlushTiny(input);
    const double current = processCircuit(circuit_, x, conductance);
    if (!crossfading_) return current;
    const double previous = processCircuit(previousCircuit_, x, conductance);
    crossfadePosition_ += crossfadeStep_;
    // A linear fade from the old circuit to the new; once the position reaches 1, the old circuit
    // is no longer run.
    if (crossfadePosition_ < 1.0)
        return (1.0 - crossfadePosition_) * previous + crossfadePosition_ * current;
    crossfading_ = false;
    crossfadePosition_ = 0.0;
    return current;
}

void LowPassGate::processBlock(const float* input, const float* cv, float* output, int n) noexcept {
    for (int i = 0; i < n; ++i)
        output[i] = static_cast<float>(filterSample(input[i], vactrolStep(cv[i])));
}

} // namespace zorvalinth::dsp
