/*
 * An attack-decay-sustain-release envelope with a short fade for voice stealing, shaped per
 * segment by a quadratic Bezier response curve. Progress through each segment is a 64-bit phase in
 * which 2^32 is the whole segment. process() moves one sample according to the state. run() and
 * skip() walk a block: stretches that stay inside a decay, release, sustain or attack segment go
 * through runSteady() or runAttack(), and process() takes each sample where a segment ends.
 * prepare() sets the rate and clears the cached per-time increments, so it must come before
 * processing.
 */
#include "engine/Envelope.h"

#include "engine/SampleLoops.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth::dsp {

namespace {
// The phase's low 32 bits are the position within the segment, so a phase equal to kSegment marks
// the segment's end.
constexpr std::uint64_t kSegment = 1ull << 32;
constexpr float kFadeTime = 0.003f; // voice-stealing fade, seconds
} // namespace

void ResponseCurve::setResponse(float amount) noexcept {
    // NaN and infinite amounts become 0. For example, amount 0.5 gives p = 0.75, so ax = -0.5, bx
    // = 1.5, ay = 0.5 and by = 0.5, and x(1) = y(1) = 1 still holds.
    const float c = std::isfinite(amount) ? std::clamp(amount, -1.0f, 1.0f) : 0.0f;
    const float p = (c + 1.0f) * 0.5f;
    ax = 1.0f - 2.0f * p;
    bx = 2.0f * p;
    ay = 2.0f * p - 1.0f;
    by = 2.0f - 2.0f * p;
    linear = amount == 0.0f;
}

float ResponseCurve::apply(float x) const noexcept {
    // solveResponseCurve finds the t at which x(t) equals x and returns y(t); applyBlock spells
    // out that arithmetic.
    return linear ? std::clamp(x, 0.0f, 1.0f) : solveResponseCurve(x, bx, ax, ay, by);
}

void ResponseCurve::applyBlock(float* x, int n) const noexcept {
    if (linear) {
        for (int i = 0; i < n; ++i)
            x[i] = selectFloat(x[i] < 0.0f, 0.0f, selectFloat(1.0f < x[i], 1.0f, x[i]));
        return;
    }
    // solveResponseCurve's arithmetic, its square roots taken a stretch at a time. The
    // coefficients are locals, so that the stores to x cannot be taken to change them.
    const float a = ax;
    const float b = bx;
    const float c = ay;
    const float d = by;
    constexpr int kStretch = 64;
    for (int from = 0; from < n; from += kStretch) {
        float* v = x + from;
        const int m = std::min(kStretch, n - from);
        float roots[kStretch];
        for (int i = 0; i < m; ++i) {
            // t solves ax t^2 + bx t = x in the form 2x / (b + root), which stays finite when ax
            // is 0. A negative discriminant is clamped to 0 before the roots are taken.
            const float square = b * b + 4.0f * a * v[i];
            roots[i] = selectFloat(0.0f < square, square, 0.0f);
        }
        squareRoots(roots, m);
        for (int i = 0; i < m; ++i) {
            const float t = 2.0f * v[i] / (b + roots[i]);
            const float y = c * t * t + d * t;
            // Inputs at or below 0, including NaN through the negated test, give 0 and inputs at
            // or above 1 give 1, whatever t came out as.
            v[i] = selectFloat(!(v[i] > 0.0f), 0.0f, selectFloat(v[i] >= 1.0f, 1.0f, y));
        }
    }
}

float ResponseCurve::inverse(float y) const noexcept {
    // The x and y coefficients are swapped, so this solves y(t) = y and returns x(t).
    return linear ? std::clamp(y, 0.0f, 1.0f) : solveResponseCurve(y, by, ay, ax, bx);
}

void Envelope::prepare(double rate) noexcept {
    // A zero, negative or NaN rate falls back to 1, which keeps the divisions in increment()
    // finite.
    sampleRate_ = rate > 0.0 ? rate : 1.0;
    // -1 matches no real time, so the next step() and attackRise() recompute at the new rate.
    cachedTime_ = cachedAttackTime_ = -1.0f;
    fadeIncrement_ = increment(kFadeTime);
    // At 48000 Hz, 3 ms is 144 samples, so settle() moves about 0.00694 a sample.
    settleStep_ = static_cast<float>(1.0 / (sampleRate_ * kFadeTime));
    reset();
}

void Envelope::reset() noexcept {
    kill();
    releaseLevel_ = 0.0f;
    curve_ = ResponseCurve{};
}

void Envelope::setSegment(std::uint8_t newState, float curveAmount) noexcept {
    state_ = newState;
    phase_ = 0;
    curve_.setResponse(curveAmount);
}

void Envelope::gate(const EnvelopeSettings& settings) noexcept {
    curve_.setResponse(settings.attackCurve);
    state_ = Attack;
    // The attack resumes where the curve already yields the current value, so there is no jump.
    // For example, a linear curve at value 0.25 starts the phase at 2^30.
    const float x0 = std::clamp(curve_.inverse(value_), 0.0f, 1.0f);
    phase_ = static_cast<std::uint64_t>(static_cast<double>(x0) * kSegment);
}

void Envelope::release(const EnvelopeSettings& settings) noexcept {
    releaseLevel_ = value_;
    setSegment(Release, settings.fallCurve);
}

void Envelope::fade() noexcept {
    releaseLevel_ = value_;
    state_ = Fade;
    phase_ = 0;
}

void Envelope::kill() noexcept {
    state_ = Idle;
    value_ = 0.0f;
    phase_ = 0;
}

std::uint64_t Envelope::increment(float time) const noexcept {
    const double n = static_cast<double>(time) * sampleRate_;
    // At 48000 Hz a 0.2 s time gives n = 9600, and the increment rounds 2^32 / 9600 to 447392. The
    // floor of 1 ensures that every segment ends.
    if (!(n > 1.0)) return kSegment; // a one-sample segment (also for a NaN time)
    return std::max<std::uint64_t>(1, static_cast<std::uint64_t>(kSegment / n + 0.5));
}

std::uint64_t Envelope::step(float time) noexcept {
    // The fade uses its own precomputed increment, so it never displaces the cached increment of
    // the other segment time.
    if (time == kFadeTime) return fadeIncrement_;
    if (time != cachedTime_) {
        cachedIncrement_ = increment(time);
        cachedTime_ = time;
    }
    return cachedIncrement_;
}

bool Envelope::advance(float time) noexcept {
    phase_ += step(time);
    if (phase_ >= kSegment) {
        // Held at exactly kSegment, position() would read 0, so callers branch on the returned
        // flag instead.
        phase_ = kSegment;
        return true;
    }
    return false;
}

bool Envelope::settle(float level) noexcept {
    // This closes any gap between the value and the level, such as a sustain changed during the
    // decay, by at most one settle step a sample, snapping once within a step.
    if (std::fabs(value_ - level) <= settleStep_) {
        value_ = level;
        return true;
    }
    value_ += value_ < level ? settleStep_ : -settleStep_;
    return false;
}

float Envelope::position() const noexcept {
    return static_cast<float>(phase_ & (kSegment - 1)) * (1.0f / 4294967296.0f);
}

float Envelope::process(const EnvelopeSettings& s) noexcept {
    switch (state_) {
    case Attack: {
        const bool done = advance(s.attack);
        const float target = done ? 1.0f : curve_.apply(position());
        // For example, a 0.005 s attack at 48000 Hz is 240 samples, so the value may rise at most
        // 2/240 a sample. A target below the value is taken at once.
        const float rise = attackRise(s.attack);
        if (target - value_ <= rise) {
            value_ = target;
            // The decay begins only once the value has reached 1. Until then the attack repeats
            // with the phase held at its end.
            if (done) setSegment(Decay, s.fallCurve);
        } else {
            value_ += rise;
        }
        break;
    }
    case Decay:
        if (advance(s.decay)) {
            if (settle(s.sustain)) state_ = Sustain;
        } else {
            // The curve's 0 to 1 carries the value from 1 down to the sustain level.
            value_ = curve_.apply(position()) * (s.sustain - 1.0f) + 1.0f;
        }
        break;
    case Sustain:
        value_ = s.sustain;
        break;
    case Release:
        if (advance(s.release)) {
            if (settle(0.0f)) state_ = Idle;
        } else {
            value_ = (1.0f - curve_.apply(position())) * releaseLevel_;
        }
        break;
    case Fade:
        if (advance(kFadeTime)) {
            value_ = 0.0f;
            state_ = Idle;
        } else {
            const float a = position();
            // A smoothstep, 3a^2 - 2a^3, takes the value from the release level to 0.
            value_ = (1.0f - (3.0f - 2.0f * a) * a * a) * releaseLevel_;
        }
        break;
    default:
        // Idle leaves value_ alone and yields 0.
        return 0.0f;
    }
    return value_;
}

int Envelope::steadySamples(const EnvelopeSettings& s, int n) noexcept {
    if (state_ == Sustain) return n;
    if (state_ != Decay && state_ != Release) return 0;
    // Samples whose advance stays below the segment's end, each a value of its position alone.
    const std::uint64_t increment = step(state_ == Decay ? s.decay : s.release);
    if (phase_ >= kSegment) return 0;
    if (increment == 0) return n; // not prepared: the segment never moves
    // This counts the samples whose phase stays at or below kSegment - 1. For example, phase 0
    // with increment 2^31 gives 1, because a second step would reach 2^32 and end the segment.
    const std::uint64_t inside = (kSegment - 1 - phase_) / increment;
    return static_cast<int>(std::min<std::uint64_t>(inside, static_cast<std::uint64_t>(n)));
}

void Envelope::runSteady(const EnvelopeSettings& s, float* out, int m) noexcept {
    if (state_ == Sustain) {
        value_ = s.sustain;
        if (out != nullptr) std::fill_n(out, m, value_);
        return;
    }
    const std::uint64_t increment = step(state_ == Decay ? s.decay : s.release);
    const std::uint64_t start = phase_;
    // steadySamples' bound keeps this sum below kSegment, so no segment ends inside the stretch.
    phase_ += increment * static_cast<std::uint64_t>(m);
    // The same arithmetic as process() at each position, without its branches.
    const bool decay = state_ == Decay;
    const float scale = decay ? s.sustain - 1.0f : releaseLevel_;
    const ResponseCurve curve = curve_;
    const auto value = [&](std::uint64_t phase) {
        const float x = static_cast<float>(phase & (kSegment - 1)) * (1.0f / 4294967296.0f);
        const float y = curve.apply(x);
        return decay ? y * scale + 1.0f : (1.0f - y) * scale;
    };
    if (out == nullptr) {
        value_ = value(phase_);
        return;
    }
    // Every phase of the stretch lies inside the segment, below 2^32.
    const auto first = static_cast<std::uint32_t>(start);
    // Every phase here is below 2^32, so 32-bit wrapping arithmetic gives the same positions as
    // the 64-bit phase.
    const auto step32 = static_cast<std::uint32_t>(increment);
    for (int i = 0; i < m; ++i)
        out[i] = static_cast<float>(first + step32 * static_cast<std::uint32_t>(i + 1)) *
                 (1.0f / 4294967296.0f);
    curve.applyBlock(out, m);
    if (decay) {
        for (int i = 0; i < m; ++i)
            out[i] = out[i] * scale + 1.0f;
    } else {
        for (int i = 0; i < m; ++i)
            out[i] = (1.0f - out[i]) * scale;
    }
    // The last sample becomes the value, so a following process(), release() or fade() continues
    // from it.
    value_ = out[m - 1];
}

float Envelope::attackRise(float attack) noexcept {
    if (attack != cachedAttackTime_) {
        const double samples = static_cast<double>(attack) * sampleRate_;
        // The limit allows a full rise in half the attack time. An attack of one sample or less
        // rises in a single sample.
        attackStep_ = samples > 1.0 ? static_cast<float>(2.0 / samples) : 1.0f;
        cachedAttackTime_ = attack;
    }
    return attackStep_;
}

int Envelope::attackSamples(const EnvelopeSettings& s, int n) noexcept {
    if (state_ != Attack) return 0;
    const std::uint64_t increment = step(s.attack);
    if (phase_ >= kSegment) return 0;
    if (increment == 0) return n; // not prepared: the segment never moves
    const std::uint64_t inside = (kSegment - 1 - phase_) / increment;
    return static_cast<int>(std::min<std::uint64_t>(inside, static_cast<std::uint64_t>(n)));
}

void Envelope::runAttack(const EnvelopeSettings& s, float* out, int m) noexcept {
    const std::uint64_t increment = step(s.attack);
    // process()'s attack on locals: the curve chased with the rise limited per sample.
    const ResponseCurve curve = curve_;
    const float rise = attackRise(s.attack);
    std::uint64_t phase = phase_;
    float value = value_;
    for (int i = 0; i < m; ++i) {
        phase += increment;
        const float x = static_cast<float>(phase & (kSegment - 1)) * (1.0f / 4294967296.0f);
        const float target = curve.apply(x);
        // This is the same chase as process()'s attack branch. The segment's end is never reached
        // here, because attackSamples bounds m.
        value = target - value <= rise ? target : value + rise;
        if (out != nullptr) out[i] = value;
    }
    phase_ = phase;
    value_ = value;
}

template <bool kEvery>
int Envelope::runSamples(const EnvelopeSettings& s, float* out, int n) noexcept {
    int k = 0;
    // Each pass consumes at least one sample. The sample that leaves the envelope idle is counted
    // before the loop stops.
    while (k < n && !idle()) {
        if (const int m = steadySamples(s, n - k); m > 0) {
            runSteady(s, kEvery ? out + k : nullptr, m);
            k += m;
            continue;
        }
        if (const int m = attackSamples(s, n - k); m > 0) {
            runAttack(s, kEvery ? out + k : nullptr, m);
            k += m;
            continue;
        }
        const float v = process(s);
        // With kEvery false, out is null and is never written.
        if (kEvery) out[k] = v;
        ++k;
    }
    return k;
}

int Envelope::run(const EnvelopeSettings& s, float* out, int n) noexcept {
    return runSamples<true>(s, out, n);
}

void Envelope::skip(const EnvelopeSettings& s, int n) noexcept {
    (void)runSamples<false>(s, nullptr, n);
}

} // namespace zorvalinth::dsp
