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
    constexpr std::uint64_t kCycle = 1ull << 32;
    if (settledSilence() &&
        phase + std::uint64_t{increment} * static_cast<std::uint64_t>(n) < kCycle) {
        // Nothing is heard, nothing moves and no wrap clocks the dividers: only the position.
        const std::uint32_t last = phase + increment * static_cast<std::uint32_t>(n);
        advancePosition(static_cast<float>(last) * kPhaseToCycles);
        return;
    }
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
        if (after + std::uint64_t{increment} * static_cast<std::uint64_t>(n - s) >= kCycle) {
            // The k-th advance from `after` wraps, at sample s + k - 1.
            const std::uint64_t k = (kCycle - after + increment - 1) / increment;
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
    const auto phaseAfter = [&](int s) {
        return static_cast<float>(phase + increment * static_cast<std::uint32_t>(from + s + 1)) *
               kPhaseToCycles;
    };
    // Without a clock the dividers hold: the position follows operator 1 within one period.
    const float periods = positionOffset();
    const float span = positionSpan();
    const bool silent = levelSmoothed == 0.0f && levelTarget == 0.0f; // and stays so
    if (silent && warp == 0.0f && warpTarget * smoothCoef == 0.0f) {
        // Nothing is heard and there is no triangle: only the states move.
        lowpassHeld(nullptr, n);
        carry = level;
        position = (periods + phaseAfter(n - 1)) * span;
        pulseShape = activeType == TwoOctavePulse;
        return;
    }
    float warps[kMaxBlock];
    const float lastWarp = smooth(warp, warpTarget, smoothCoef, warps, n);
    float lowpass[kMaxBlock];
    if (warps[0] == 0.0f && lastWarp == 0.0f) { // no triangle (the smoother is monotonic)
        lowpassHeld(lowpass, n);
    } else {
        float positions[kMaxBlock + 1]; // positions[s] is the one sample s reads
        positions[0] = position;
        for (int s = 0; s < n; ++s)
            positions[s + 1] = (periods + phaseAfter(s)) * span;
        float shape[kMaxBlock];
        if (activeType == TwoOctavePulse)
            std::transform(positions, positions + n, shape, pulseTriangle);
        else
            std::transform(positions, positions + n, shape, plainTriangle);
        float y[kMaxBlock];
        y[0] =
            carry; // the level, plus what is left of the band-limited step of a clock just before
        std::fill_n(y + 1, n - 1, level);
        for (int s = 0; s < n; ++s)
            y[s] += (shape[s] * 1.7320508f - y[s]) * warps[s];
        float state = lowpassState;
        for (int s = 0; s < n; ++s)
            lowpass[s] = state = y[s] + (state - y[s]) * lowpassCoef;
        lowpassState = state;
    }
    warp = lastWarp;
    carry = level;
    position = (periods + phaseAfter(n - 1)) * span;
    pulseShape = activeType == TwoOctavePulse;

    if (silent) return;
    float levels[kMaxBlock];
    levelSmoothed = smooth(levelSmoothed, levelTarget, smoothCoef, levels, n);
    for (int s = 0; s < n; ++s) {
        const float u = (lowpass[s] * scale + offset) * levels[s] * outputScale;
        left[from + s] += u;
        right[from + s] += u;
    }
}

void SubOscillator::lowpassHeld(float* out, int n) noexcept {
    float state = lowpassState;
    float input = carry;
    int s = 0;
    for (; s < n; ++s) {
        const float next = input + (state - input) * lowpassCoef;
        if (next == state && input == level) break; // settled on the held level
        state = next;
        if (out != nullptr) out[s] = state;
        input = level;
    }
    if (out != nullptr) std::fill(out + s, out + n, state);
    lowpassState = state;
}

} // namespace zorvalinth::dsp
