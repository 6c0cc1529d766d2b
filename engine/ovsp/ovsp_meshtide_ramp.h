#pragma once

#include <algorithm>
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
    float upTime = 0.0f;
    float downTime = 0.0f;
};

inline float LinearRamp::next(float x) noexcept {
    if (x != target) {
        target = x;
        if (current > x)
            remaining = downSteps;
        else if (x > current)
            remaining = upSteps;
        if (remaining > 0) step = (x - current) / static_cast<float>(remaining);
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
