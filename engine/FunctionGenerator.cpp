/*
 * Steps a rise/fall generator once per control step: a 32.32 phase runs from 0 to full scale 2^32,
 * moved by moveToward at increments from timeRate and stepIncrement, and the response curve shapes
 * it into the output. In follower mode the phase chases the curve's inverse of the input.
 * Otherwise a trigger edge or cycling starts a Rise, which turns into Fall at the top and, if
 * cycling, back into Rise at zero, carrying over the step's unused remainder.
 */
#include "engine/FunctionGenerator.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::dsp {

namespace {

constexpr std::uint64_t kFull = 1ull << 32;
constexpr std::uint32_t kHysteresis = 429497; // 1e-4 of full scale
constexpr float kMinTime = 0.0005f;           // seconds
constexpr float kMaxTime = 30.0f;
constexpr float kTimeRange = kMaxTime / kMinTime; // 59999.996 in single precision
constexpr double kMinCycle = 0.02;                // seconds: at most 50 cycles per second

// Stages per second for a time in seconds, moved on a log scale by mod and scaled by 2^-both.
double timeRate(float time, float mod, float both) noexcept {
    float t = std::fmax(kMinTime, std::fmin(time, kMaxTime));
    // With mod set, the clamped time is placed on a log scale (kMinTime 0, kMaxTime 1), shifted by
    // mod, clamped and mapped back: 0.0005 s with mod 0.5 becomes 0.0005 x sqrt(60000), about
    // 0.122 s.
    if (mod != 0.0f) {
        const float position =
            std::fmax(0.0f, std::fmin(std::log(t / kMinTime) / std::log(kTimeRange) + mod, 1.0f));
        t = kMinTime * std::pow(kTimeRange, position);
    }
    // bothMod 1 halves the rate; 0.1 s with no mod gives 10 stages per second. A rate that
    // overflows gives 0, which stops the stage.
    const double rate = std::exp2(-static_cast<double>(both)) / t;
    return std::isfinite(rate) ? rate : 0.0;
}

// Moves phase toward target by increment; -1 while on the way, else the unused fraction of
// the step (0..1).
double moveToward(std::uint64_t& phase, std::uint64_t target, std::uint64_t increment) noexcept {
    // A zero increment leaves phase where it is and never reports arrival.
    if (increment == 0) return -1.0;
    const std::uint64_t d = phase > target ? phase - target : target - phase;
    if (d > increment) {
        phase = phase > target ? phase - increment : phase + increment;
        return -1.0;
    }
    phase = target;
    // On arrival, a distance of a quarter of the increment leaves 0.75 of the step unused.
    return 1.0 - static_cast<double>(d) / static_cast<double>(increment);
}

std::uint64_t leftover(double r, std::uint64_t increment) noexcept {
    // The unused fraction as phase of the next stage's increment; zero, negative or NaN gives 0.
    // The cap keeps a carried-over Rise below the top and a Fall started at kFull minus it above
    // zero.
    const double x = std::round(r * static_cast<double>(increment));
    if (!(x > 0.0)) return 0;
    return std::min<std::uint64_t>(static_cast<std::uint64_t>(x), kFull - 1);
}

} // namespace

std::uint64_t stepIncrement(double stepRate, double rate) noexcept {
    // A zero, negative or NaN rate means no motion. A stage shorter than one step takes the whole
    // range at once; otherwise stepRate 3000 at rate 10 gives 300 steps of 14316558.
    if (!(rate > 0.0)) return 0;
    const double n = stepRate / rate;
    if (!(n > 1.0)) return kFull;
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(kFull / n + 0.5));
}

void FunctionGenerator::restart() noexcept {
    const double rate = stepRate;
    *this = FunctionGenerator{};
    stepRate = rate;
}

float FunctionGenerator::process(const FunctionSettings& settings,
                                 const FunctionInputs& inputs) noexcept {
    if (!(settings.response == lastResponse)) {
        lastResponse = settings.response;
        curve.setResponse(settings.response);
        // Cleared so the early return below does not hand back an output shaped by the old curve.
        outputAtZero = 0;
    }

    if (inputs.trigger && !lastTrigger) {
        stage = Rise;
        eor = 0;
        triggerHold = 1;
    }
    lastTrigger = inputs.trigger;

    const bool cycling = (settings.cycle || inputs.cycleMod) && !inputs.inTargeted;
    if (stage == Idle && cycling) {
        stage = Rise;
        eor = 0;
    }
    // At rest at zero and following nothing, a step would only recompute the output it left.
    if (stage == Idle && phase == 0 && !inputs.inTargeted && outputAtZero) {
        triggerHold = 0;
        return output;
    }

    std::uint64_t target = 0;
    if (inputs.inTargeted) {
        if (triggerHold) {
            target = kFull;
        } else {
            const float h = curve.inverse(std::fmax(0.0f, std::fmin(inputs.in, 1.0f)));
            target = h <= 0.0f   ? 0
                     : h >= 1.0f ? kFull
                                 : static_cast<std::uint64_t>(static_cast<double>(h) * kFull);
        }
    } else {
        triggerHold = 0;
        if (stage == Idle && phase != 0) {
            stage = Fall;
            eor = 1;
        }
    }

    double riseRate = timeRate(settings.rise, inputs.riseMod, inputs.bothMod);
    double fallRate = timeRate(settings.fall, inputs.fallMod, inputs.bothMod);
    // A cycle under kMinCycle slows both stages by one factor: 5 ms each gives 0.01 s, so both
    // rates are scaled by 0.5 to 100, a 20 ms cycle.
    if (cycling && riseRate > 0.0 && fallRate > 0.0) {
        const double cycle = 1.0 / riseRate + 1.0 / fallRate;
        if (cycle < kMinCycle) {
            riseRate *= cycle / kMinCycle;
            fallRate *= cycle / kMinCycle;
        }
    }
    const std::uint64_t riseIncrement = stepIncrement(stepRate, riseRate);
    const std::uint64_t fallIncrement = stepIncrement(stepRate, fallRate);

    if (inputs.inTargeted) {
        // eor flips only when the target is more than kHysteresis away, so a target hovering at
        // the phase does not make it flicker.
        if (target + kHysteresis < phase)
            eor = 1;
        else if (phase + kHysteresis < target)
            eor = 0;
        moveToward(phase, target, phase < target ? riseIncrement : fallIncrement);
        if (phase >= kFull) triggerHold = 0;
    } else if (stage == Rise) {
        const double r = moveToward(phase, kFull, riseIncrement);
        if (r >= 0.0) {
            stage = Fall;
            eor = 1;
            // The unused part of the step is spent on the fall, so the cycle loses no time at the
            // turn.
            if (cycling) phase = kFull - leftover(r, fallIncrement);
        }
    } else if (stage == Fall) {
        const double r = moveToward(phase, 0, fallIncrement);
        if (r >= 0.0) {
            eor = 0;
            if (cycling) {
                stage = Rise;
                phase = leftover(r, riseIncrement);
            } else {
                stage = Idle;
            }
        }
    }

    const float x = phase >= kFull ? 1.0f : static_cast<float>(phase) * (1.0f / 4294967296.0f);
    output = curve.apply(x);
    outputAtZero = phase == 0;
    return output;
}

} // namespace zorvalinth::dsp
