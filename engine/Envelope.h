#pragma once

#include "core/ModulatorShapes.h"

#include <cstdint>

namespace zorvalinth::dsp {

// Quadratic Bezier from (0, 0) to (1, 1) with control point (p, 1 - p), shared by the envelopes
// and the function generators: x(t) = ax t^2 + bx t, y(t) = ay t^2 + by t.
struct ResponseCurve {
    float ax = 0.0f;
    float bx = 1.0f;
    float ay = 0.0f;
    float by = 1.0f;
    bool linear = true;

    // Amount -1..1: 0 straight, +1 slow start, -1 fast start.
    void setResponse(float amount) noexcept;
    [[nodiscard]] float apply(float x) const noexcept;
    // apply over n values in place, in loops that vectorise.
    void applyBlock(float* x, int n) const noexcept;
    // The x at which the curve reaches y.
    [[nodiscard]] float inverse(float y) const noexcept;
};

// Envelope times in seconds, sustain 0..1, curves -1..1; written by the engine controller.
struct EnvelopeSettings {
    float attack = 0.005f;
    float decay = 0.2f;
    float sustain = 0.8f;
    float release = 0.2f;
    float attackCurve = 0.0f;
    float fallCurve = 0.0f;
};

// Attack-decay-sustain-release envelope with a 3 ms fade for voice stealing, run per
// oversampled sample. Segment positions are u32.32 fixed point: 2^32 is a whole segment.
class Envelope {
public:
    enum State : std::uint8_t { Idle = 0, Attack, Decay, Sustain, Release, Fade };

    void prepare(double rate) noexcept;
    // Starts the attack from the current value, at the curve position that gives that value.
    void gate(const EnvelopeSettings& settings) noexcept;
    void setSegment(std::uint8_t newState, float curveAmount) noexcept;
    // Note off: release from the current value with the fall curve.
    void release(const EnvelopeSettings& settings) noexcept;
    // Voice stealing: a 3 ms smoothstep from the current value to 0.
    void fade() noexcept;
    // Silences at once (choke, end of all voices).
    void kill() noexcept;
    // Idle at 0 with a linear curve (voice reset).
    void reset() noexcept;
    [[nodiscard]] float process(const EnvelopeSettings& settings) noexcept;
    // Up to n samples of process() into out, stopping once the envelope is idle (the sample
    // that ended it included); returns how many were written.
    [[nodiscard]] int run(const EnvelopeSettings& settings, float* out, int n) noexcept;
    // n samples of process() whose values are not needed: where a segment only moves along,
    // just its last value is computed.
    void skip(const EnvelopeSettings& settings, int n) noexcept;

    [[nodiscard]] std::uint8_t state() const noexcept { return state_; }
    [[nodiscard]] bool idle() const noexcept { return state_ == Idle; }
    [[nodiscard]] float value() const noexcept { return value_; }

private:
    [[nodiscard]] std::uint64_t increment(float time) const noexcept;
    [[nodiscard]] std::uint64_t step(float time) noexcept;
    [[nodiscard]] bool advance(float time) noexcept;
    // How many of the next n samples only move along the decay or release segment (or hold
    // the sustain), with nothing ending; run and skip take those samples together.
    [[nodiscard]] int steadySamples(const EnvelopeSettings& settings, int n) noexcept;
    // The next m steady samples' values into out (every one) or only the last (out null).
    void runSteady(const EnvelopeSettings& settings, float* out, int m) noexcept;
    // How many of the next n samples stay inside the attack segment; runAttack takes them in
    // one loop with process()'s arithmetic, writing every value to out (when not null).
    [[nodiscard]] int attackSamples(const EnvelopeSettings& settings, int n) noexcept;
    void runAttack(const EnvelopeSettings& settings, float* out, int m) noexcept;
    // The attack's rise limit per sample, worked out again only when the attack time changes.
    float attackRise(float attack) noexcept;
    template <bool kEvery>
    int runSamples(const EnvelopeSettings& settings, float* out, int n) noexcept;
    [[nodiscard]] bool settle(float level) noexcept;
    [[nodiscard]] float position() const noexcept;

    double sampleRate_ = 1.0;
    std::uint8_t state_ = Idle;
    float value_ = 0.0f;
    std::uint64_t phase_ = 0;
    ResponseCurve curve_;
    float releaseLevel_ = 0.0f;
    float cachedTime_ = -1.0f;
    float cachedAttackTime_ = -1.0f;
    float attackStep_ = 1.0f;
    std::uint64_t cachedIncrement_ = 0;
    std::uint64_t fadeIncrement_ = 0;
    float settleStep_ = 1.0f;
};

} // namespace zorvalinth::dsp
