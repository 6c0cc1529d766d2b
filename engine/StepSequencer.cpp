/*
 * Runs a 16-step sequencer one control step per tick. Its own clock adds a cached phase increment
 * and moves one step each time the 32.32 phase passes a full step. An external clock moves one
 * step per rising edge instead, and the ticks between edges give the period that sizes the gate.
 * Each tick then sets the gate and slews the output value toward the current step's level.
 */
#include "engine/StepSequencer.h"

#include "engine/FunctionGenerator.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zorvalinth::dsp {

namespace {
// One step is 2^32 phase units, so the upper 32 bits of phase count whole steps.
constexpr std::uint64_t kFullStepPhase = 1ull << 32;
constexpr float kMinRate = 0.05f; // Hz
constexpr float kMaxRate = 50.0f;

// Keeps length at 1 or more, so the modulo in advance never divides by zero.
int clampLength(int length) noexcept {
    return std::clamp(length, 1, kSequencerSteps);
}
} // namespace

// A zero state maps to zero and stays there.
std::uint32_t xorshift32(std::uint32_t x) noexcept {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}

// Default construction would put stepRate back to 3000, so it is saved first.
void StepSequencer::restart(std::uint32_t seed) noexcept {
    const double rate = stepRate;
    *this = StepSequencer{};
    stepRate = rate;
    random = seed;
}

void StepSequencer::retrigger(const SequencerSettings& settings) noexcept {
    const int length = clampLength(settings.length);
    if (settings.direction == Random) {
        random = xorshift32(random);
        step = static_cast<int>(random % static_cast<std::uint32_t>(length));
    } else {
        step = settings.direction == Reverse ? length - 1 : 0;
    }
    pendulumDirection = 1;
    phase = 0;
    value = settings.steps[step];
    gate = 0;
}

void StepSequencer::advance(const SequencerSettings& settings, int length) noexcept {
    switch (settings.direction) {
    case Reverse:
        // Adds length - 1 rather than subtracting 1 so the operand stays non-negative: step 0 of 4
        // gives 3.
        step = (step + length - 1) % length;
        break;
    // With length 1, step becomes 1, then -1, then 1 again; the min below brings it back to 0.
    case Pendulum:
        step += pendulumDirection;
        if (step >= length) {
            pendulumDirection = -1;
            step = length - 2;
        }
        if (step < 0) {
            step = 1;
            pendulumDirection = 1;
        }
        step = std::min(step, length - 1);
        break;
    case Random:
        random = xorshift32(random);
        step = static_cast<int>(random % static_cast<std::uint32_t>(length));
        break;
    default:
        step = (step + 1) % length;
        break;
    }
}

std::uint64_t StepSequencer::increment(float rateSetting, float rateMod) const noexcept {
    const float base = std::fmax(kMinRate, std::fmin(rateSetting, kMaxRate));
    // The rate is clamped both before and after the octave modulation.
    const float rate = std::fmax(kMinRate, std::fmin(base * std::exp2(rateMod), kMaxRate));
    return stepIncrement(stepRate, rate);
}

SequencerLimits StepSequencer::limits(float gateLength, float slew) const noexcept {
    // Full swing is 2 units over slew seconds: a slew of 0.002 at 3000 steps per second gives 2 /
    // 6 ≈ 0.33 per tick.
    return {std::fmax(0.02f, std::fmin(gateLength, 1.0f)),
            static_cast<float>(2.0 / (std::fmin(slew, 1.0f) * std::max(stepRate, 1.0)))};
}

void StepSequencer::tick(const SequencerSettings& settings, const SequencerInputs& in) noexcept {
    const int length = clampLength(settings.length);

    // Only a rising edge of reset acts.
    if (in.reset && !lastReset) {
        step = settings.direction == Reverse ? length - 1 : 0;
        pendulumDirection = 1;
        phase = 0;
        gate = 0;
    }
    lastReset = in.reset;

    if (!in.clockTargeted) {
        lastClock = in.clock;
        phase += settings.incrementMemo.get({stepRate, settings.rate, in.rateMod},
                                            [&] { return increment(settings.rate, in.rateMod); });
        if (phase > kFullStepPhase - 1) {
            phase -= kFullStepPhase;
            advance(settings, length);
            // Even an increment above 2^32 moves at most one step per tick.
            phase = std::min(phase, kFullStepPhase - 1);
        }
    } else {
        if (clockCounter < std::numeric_limits<std::uint32_t>::max()) ++clockCounter;
        // The period is taken only from the second edge on; a period of 0 does not count.
        if (in.clock && !lastClock) {
            if (clockSeen) {
                clockPeriod = clockCounter;
                periodValid = clockCounter != 0;
            }
            clockCounter = 0;
            clockSeen = 1;
            advance(settings, length);
        }
        lastClock = in.clock;
    }

    const int i = std::clamp(step, 0, kSequencerSteps - 1);
    const SequencerLimits& limit =
        limitsMemo.get({stepRate, settings.gateLength, settings.slew},
                       [&] { return limits(settings.gateLength, settings.slew); });
    if (!settings.gates[i]) {
        gate = 0;
    } else {
        const double g = limit.gateLength;
        if (!in.clockTargeted)
            gate = static_cast<double>(phase) < g * kFullStepPhase;
        else if (periodValid)
            gate = clockCounter < clockPeriod * g;
        else
            gate = 1;
    }

    const float target = settings.steps[i];
    // maxStep is used only while slew > 0, where it stays finite.
    if (settings.slew > 0.0f) {
        value += std::clamp(target - value, -limit.maxStep, limit.maxStep);
    } else {
        value = target;
    }
}

} // namespace zorvalinth::dsp
