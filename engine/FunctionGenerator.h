#pragma once

#include "engine/Envelope.h"

#include <cstdint>

namespace zorvalinth::dsp {

struct FunctionSettings {
    float rise = 0.1f; // seconds
    float fall = 0.4f; // seconds
    float response = 0.0f;
    std::uint8_t cycle = 0;
    std::uint8_t trigMode = 1; // 1 "Trig": restarts at each note; 0 "Free"
    float level = 1.0f;
};

// Summed modulation of the generator's inputs for one control step.
struct FunctionInputs {
    float in = 0.0f;
    std::uint8_t inTargeted = 0; // follower mode
    float riseMod = 0.0f;
    float fallMod = 0.0f;
    float bothMod = 0.0f;
    std::uint8_t trigger = 0;
    std::uint8_t cycleMod = 0;
};

// Rise/fall function generator stepped once per control step; phase in 32.32 fixed point.
struct FunctionGenerator {
    enum Stage : std::uint8_t { Idle = 0, Rise, Fall };

    double stepRate = 3000.0; // control steps per second
    std::uint8_t stage = Idle;
    std::uint64_t phase = 0;
    float output = 0.0f;
    std::uint8_t eor = 0; // end of rise
    std::uint8_t triggerHold = 0;
    std::uint8_t lastTrigger = 0;
    ResponseCurve curve;
    float lastResponse = 0.0f;
    std::uint8_t outputAtZero = 0; // output is the present curve at phase 0

    float process(const FunctionSettings& settings, const FunctionInputs& inputs) noexcept;
    // Whether process() without a trigger, a cycle or an input to follow would only hand back
    // the output it holds: idle at zero, on the curve of the present response, not cycling.
    [[nodiscard]] bool resting(const FunctionSettings& settings) const noexcept {
        return stage == Idle && phase == 0 && outputAtZero && settings.response == lastResponse &&
               !settings.cycle;
    }
    // What such a process() changes.
    void stayAtRest() noexcept {
        lastTrigger = 0;
        triggerHold = 0;
    }
    // Back to the start state (idle, phase 0), keeping the step rate.
    void restart() noexcept;
};

// Phase increment per control step for a rate in cycles (or stages) per second.
[[nodiscard]] std::uint64_t stepIncrement(double stepRate, double rate) noexcept;

} // namespace zorvalinth::dsp
