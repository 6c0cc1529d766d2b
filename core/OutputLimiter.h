#pragma once

#include <cstdint>

namespace zorvalinth {

struct ParameterState;

// The output limiter: a gain follower towards the -1 dBFS threshold (1 ms attack, 100 ms
// release) followed by a tanh soft clip above it, so that output never reaches T + K (about
// -0.1 dBFS). Switched by a parameter (on at 0.5 or more). Audio thread, except prepare.
class OutputLimiter {
public:
    static constexpr float kThreshold = 0.891251f; // T: 10^(-1/20)
    static constexpr float kKnee = 0.09730196f;    // K

    // At activation: coefficients for the rate exactly as the host passed it (0 for a rate
    // that is not positive: the gain then follows its target at once), gain 1.
    void prepare(double sampleRate, const ParameterState* switchState) noexcept;
    void process(float* left, float* right, uint32_t frames) noexcept;

    [[nodiscard]] float gain() const noexcept { return gain_; }
    [[nodiscard]] float attackCoefficient() const noexcept { return attackCoefficient_; }
    [[nodiscard]] float releaseCoefficient() const noexcept { return releaseCoefficient_; }

private:
    // Whether a frame below the threshold leaves the gain as it is.
    [[nodiscard]] bool gainHolds() const noexcept;
    // The first frame from `from` whose peak is over the threshold, or `frames`.
    static uint32_t quietUntil(const float* left, const float* right, uint32_t from,
                               uint32_t frames) noexcept;

    float attackCoefficient_ = 0.0f;
    float releaseCoefficient_ = 0.0f;
    float gain_ = 1.0f;
    const ParameterState* switch_ = nullptr;
};

} // namespace zorvalinth
