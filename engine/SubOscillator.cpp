#include "engine/SubOscillator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

void SubOscillator::prepare(double rate) noexcept {
    sampleRate = rate > 0.0 ? rate : 1.0;
    lowpassCoef = static_cast<float>(std::exp(-2.0 * std::numbers::pi * lowpassHz / sampleRate));
    smoothCoef = static_cast<float>(1.0 - std::exp(-1.0 / (sampleRate * 0.005)));
    outputScale = 0.70710677f;
    reset();
}

void SubOscillator::reset() noexcept {
    toggleA = toggleB = false;
    activeType = type;
    level = carry = activeType == TwoOctavePulse ? 1.0f : -1.0f;
    warp = warpTarget;
    levelSmoothed = levelTarget;
    lowpassState = 0.0f;
    position = 0.0f;
    pulseShape = false;
}

namespace {

constexpr float kPhaseToCycles = 1.0f / 4294967296.0f;

// Fills n values of a one-pole smoother x += (target - x) x coef and returns the last; a smoother
// whose next step changes nothing stays where it is, so that case is a plain fill.
float smooth(float x, float target, float coef, float* out, int n) noexcept {
    if (x + (target - x) * coef == x) {
        std::fill_n(out, n, x);
        return x;
    }
    for (int s = 0; s < n; ++s)
        out[s] = x += (target - x) * coef;
    return x;
}

} // namespace

void SubOscillator::processBlock(std::uint32_t phase, std::uint32_t increment, float* left,
                                 float* right, int n) noexcept {
    for (int s = 0; s < n;) {
        // This sample runs on its own (a wrap clocks the dividers); the samples up to the next
        // wrap follow in bulk.
        const std::uint32_t before = phase + increment * static_cast<std::uint32_t>(s);
        const std::uint32_t after = before + increment;
        const bool clocked = after < before;
        const float fraction =
            clocked ? static_cast<float>(after) / static_cast<float>(increment) : 0.0f;
        const float u = process(clocked, fraction, static_cast<float>(after) * kPhaseToCycles);
        left[s] += u;
        right[s] += u;
        ++s;
        int next = n;
        if (increment != 0) {
            // The k-th advance from `after` wraps, at sample s + k - 1.
            const std::uint64_t k = ((1ull << 32) - after + increment - 1) / increment;
            next = static_cast<int>(std::min<std::uint64_t>(n, s + k - 1));
        }
        processStretch(phase, increment, s, next, left, right);
        s = next;
    }
}

void SubOscillator::processStretch(std::uint32_t phase, std::uint32_t increment, int from, int to,
                                   float* left, float* right) noexcept {
    const int n = to - from;
    if (n <= 0) return;
    // Without a clock the dividers hold: carry is the level, and the position follows operator 1.
    const float periods = positionOffset();
    const float span = positionSpan();
    float positions[kMaxBlock + 1]; // positions[s] is the one sample s reads (its predecessor's)
    positions[0] = position;
    for (int s = 0; s < n; ++s) {
        const std::uint32_t after = phase + increment * static_cast<std::uint32_t>(from + s + 1);
        positions[s + 1] = (periods + static_cast<float>(after) * kPhaseToCycles) * span;
    }
    const bool pulse = activeType == TwoOctavePulse;

    float warps[kMaxBlock];
    const float lastWarp = smooth(warp, warpTarget, smoothCoef, warps, n);
    float y[kMaxBlock];
    y[0] = carry; // the level, plus what is left of the band-limited step of a clock just before
    std::fill_n(y + 1, n - 1, level);
    const bool flat = warps[0] == 0.0f && lastWarp == 0.0f; // the smoother is monotonic
    if (!flat) {
        float shape[kMaxBlock];
        if (pulse)
            std::transform(positions, positions + n, shape, pulseTriangle);
        else
            std::transform(positions, positions + n, shape, plainTriangle);
        for (int s = 0; s < n; ++s)
            y[s] += (shape[s] * 1.7320508f - y[s]) * warps[s];
    }
    warp = lastWarp;
    carry = level;
    position = positions[n];
    pulseShape = pulse;

    float lowpass[kMaxBlock];
    if (flat && y[0] == level && level + (lowpassState - level) * lowpassCoef == lowpassState) {
        std::fill_n(lowpass, n, lowpassState); // settled on the held level
    } else {
        float state = lowpassState;
        for (int s = 0; s < n; ++s)
            lowpass[s] = state = y[s] + (state - y[s]) * lowpassCoef;
        lowpassState = state;
    }

    float levels[kMaxBlock];
    const bool silent = levelSmoothed == 0.0f && levelTarget == 0.0f;
    levelSmoothed = smooth(levelSmoothed, levelTarget, smoothCoef, levels, n);
    if (silent) return;
    for (int s = 0; s < n; ++s) {
        const float u = (lowpass[s] * scale + offset) * levels[s] * outputScale;
        left[from + s] += u;
        right[from + s] += u;
    }
}

} // namespace zorvalinth::dsp
