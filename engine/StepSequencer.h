#pragma once

#include "engine/Memo.h"

#include <cstdint>

namespace zorvalinth::dsp {

inline constexpr int kSequencerSteps = 16;

// What a sequencer's phase increment per control step follows from.
struct SequencerRate {
    double stepRate; // control steps per second
    float rate;      // the rate setting, Hz
    float rateMod;   // octaves
};

// What a sequencer's gate length and slew limit follow from, and the two.
struct SequencerShape {
    double stepRate;
    float gateLength; // the setting, share of a step
    float slew;       // the setting, seconds
};
struct SequencerLimits {
    double gateLength; // within 0.02..1
    float maxStep;     // the value's largest move per control step while slewing
};

struct SequencerSettings {
    float steps[kSequencerSteps] = {};        // -1..1
    std::uint8_t gates[kSequencerSteps] = {}; // step gate on
    float rate = 4.0f;                        // Hz
    int length = 16;
    std::uint8_t direction = 0; // 0 Fwd, 1 Rev, 2 Pend, 3 Rand
    float gateLength = 0.5f;
    float slew = 0.002f; // seconds for a full -1..1 swing
    float level = 1.0f;
    std::uint8_t trigMode = 1; // 1 "Trig": restarts at each note
    // Not a setting: the last phase increment the sequencers worked out (all on the audio thread).
    // Sequencers at the same rate and modulation, such as the voices', share it; it is a
    // function of its inputs alone, so whichever asks first, the bits are the same.
    mutable Memo<SequencerRate, std::uint64_t> incrementMemo;
};

struct SequencerInputs {
    std::uint8_t clockTargeted = 0; // external clock
    std::uint8_t clock = 0;
    std::uint8_t reset = 0;
    float rateMod = 0.0f; // octaves
};

// 16-step sequencer stepped once per control step; phase in 32.32 fixed point.
struct StepSequencer {
    enum Direction : std::uint8_t { Forward = 0, Reverse, Pendulum, Random };

    double stepRate = 3000.0; // control steps per second
    int step = 0;
    int pendulumDirection = 1;
    std::uint64_t phase = 0;
    float value = 0.0f;
    std::uint8_t gate = 0;
    std::uint8_t lastClock = 0;
    std::uint8_t lastReset = 0;
    std::uint32_t clockCounter = 0;
    std::uint32_t clockPeriod = 0;
    std::uint8_t clockSeen = 0;
    std::uint8_t periodValid = 0;
    std::uint32_t random = 1;
    Memo<SequencerShape, SequencerLimits> limitsMemo; // kept while the settings stand

    void tick(const SequencerSettings& settings, const SequencerInputs& inputs) noexcept;
    void advance(const SequencerSettings& settings, int length) noexcept;
    // Phase advance per control step at the rate setting modulated by rateMod octaves.
    [[nodiscard]] std::uint64_t increment(float rateSetting, float rateMod) const noexcept;
    // The gate length and slew limit of the settings at this step rate.
    [[nodiscard]] SequencerLimits limits(float gateLength, float slew) const noexcept;
    // Back to the start state with the given random seed, keeping the step rate.
    void restart(std::uint32_t seed) noexcept;
    // Note start in Trig mode: first step of the direction, phase 0, gate off.
    void retrigger(const SequencerSettings& settings) noexcept;
};

[[nodiscard]] std::uint32_t xorshift32(std::uint32_t x) noexcept;

} // namespace zorvalinth::dsp
