#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace ovsp_meshtide {

// A value that follows its target in a fixed number of equal steps. Fed a new target every
// call, it acts like a one-pole smoother covering 1 / steps of the remaining distance per call.
struct LinearRamp {
    explicit LinearRamp(float seconds) noexcept { setTimes(seconds, 44100.0f); }

    // Glide length in calls: seconds x rate, at least 1; a glide under way restarts with it.
    void setTimes(float seconds, float rate) noexcept;
    // Moves one step toward x and returns the new value (x itself once arrived).
    [[nodiscard]] float next(float x) noexcept;
    // next(x) for each of n calls into out; a ramp that has arrived gives x throughout.
    void nextBlock(float x, float* out, int n) noexcept {
        if (remaining == 0 && target == x) {
            std::fill_n(out, n, x);
            output = x;
            return;
        }
        for (int i = 0; i < n; ++i)
            out[i] = next(x);
    }
    // Whether the two ramps hold the same bits, so that the same targets move them alike.
    [[nodiscard]] bool sameAs(const LinearRamp& other) const noexcept {
        return std::memcmp(this, &other, sizeof(LinearRamp)) == 0;
    }
    // Arrived at x: no glide under way, next(x) gives x.
    void jumpTo(float x) noexcept {
        target = current = output = x;
        step = 0.0f;
        remaining = 0;
    }
    // `calls` calls of next(x): once the glide has arrived they change nothing.
    void pass(float x, std::int64_t calls) noexcept {
        for (; calls > 0 && !(remaining == 0 && target == x && output == x); --calls)
            static_cast<void>(next(x));
    }

    float target = 0.0f;
    float current = 0.0f;
    float step = 0.0f;
    float output = 0.0f;
    int remaining = 0;
    int upSteps = 1;
    int downSteps = 1;
    double upInverse = 1.0; // 1 / upSteps
    double downInverse = 1.0;
    // Most steps a glide takes, where quotient() stays exact.
    static constexpr int kMaxSteps = 1 << 24;
    float upTime = 0.0f;
    float downTime = 0.0f;

private:
    // d / steps rounded to float, `inverse` being 1 / steps in double where d is a normal float
    // away from 0. The product in double leaves the glide's chain through current sooner than
    // the division. It rounds to the same float: d / steps (steps up to kMaxSteps) is either a
    // float or at least 2^-49 of itself from any midpoint between floats, farther than the
    // product's error of 2^-52. Zero, tiny values and NaN take the division itself.
    [[nodiscard]] static float quotient(float d, int steps, double inverse) noexcept {
        if (!(std::fabs(d) >= 0x1p-100f)) return d / static_cast<float>(steps);
        return static_cast<float>(static_cast<double>(d) * inverse);
    }
};

inline float LinearRamp::next(float x) noexcept {
    if (x != target) {
        target = x;
        double inverse = upInverse;
        if (current > x) {
            remaining = downSteps;
            inverse = downInverse;
        } else if (x > current) {
            remaining = upSteps;
        }
        if (remaining > 0) step = quotient(x - current, remaining, inverse);
    }
    float result = x;
    if (remaining > 0) {
        current += step;
        --remaining;
        result = current;
    }
    output = result;
    return result;
}

} // namespace ovsp_meshtide
