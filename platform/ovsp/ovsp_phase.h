#pragma once

#include <cmath>
#include <cstdint>

// Where a phase stands after `steps` more of `phase += increment`, wrapped by subtracting `span`
// once it reaches span (passes it when `wrapAbove`) and by adding span once it falls below 0, bit
// for bit as those float steps would leave it: for catching up on time a processor did not run.
// Inside one binade every sum rounds by the same amount once a first step has settled the
// rounding of ties, so each run of steps that stays inside a binade is taken at once, rising or
// falling; the cost grows with the wraps, not the steps. Increments that are not finite and
// phases below 0 are stepped one by one.
[[nodiscard]] inline float ovsp_phase_after(float phase, float increment, std::int64_t steps,
                                            float span, bool wrapAbove = false) noexcept {
    float p = phase;
    const auto stepOnce = [&] {
        p += increment;
        if (wrapAbove ? p > span : p >= span)
            p -= span;
        else if (p < 0.0f)
            p += span;
    };
    if (increment == 0.0f) return p;
    if (!std::isfinite(increment) || !(p >= 0.0f)) {
        for (; steps > 0; --steps)
            stepOnce();
        return p;
    }
    constexpr float kSmallest = 1.17549435e-38f; // below it the spacing is no longer per binade
    const bool rising = increment > 0.0f;
    while (steps > 0) {
        stepOnce();
        if (--steps == 0 || p < kSmallest) continue;
        int exponent = 0;
        static_cast<void>(std::frexp(p, &exponent)); // p in [2^(exponent - 1), 2^exponent)
        const double ulp = std::ldexp(1.0, exponent - 24);
        const double ratio = static_cast<double>(increment) / ulp;
        const auto from = static_cast<double>(p);
        // A sum halfway between two floats rounds to the even one, so from an even multiple of
        // the spacing every step rounds alike; from an odd one a single step comes first.
        if (ratio - std::floor(ratio) == 0.5 && std::fmod(from / ulp, 2.0) != 0.0) continue;
        const double step = std::nearbyint(ratio) * ulp; // half to even, as the sums round
        if (step == 0.0) {
            // Too small to move the phase at all; a falling one that a wrap left on the span
            // still steps.
            if (rising || p < span) return p;
            continue;
        }
        std::int64_t m = 0;
        if (rising) {
            const double limit = std::fmin(std::ldexp(1.0, exponent), static_cast<double>(span));
            m = static_cast<std::int64_t>(std::ceil((limit - from) / step)) - 1;
            while (m > 0 && from + static_cast<double>(m) * step >= limit)
                --m;
        } else {
            // Every sum, before it rounds, must stay in the binade (exact in double: both lie
            // within 53 bits of the spacing).
            const double floorOfBinade = std::ldexp(1.0, exponent - 1);
            const double room = from + static_cast<double>(increment) - floorOfBinade;
            m = room < 0.0 ? 0 : static_cast<std::int64_t>(std::floor(room / -step)) + 1;
            while (m > 0 &&
                   from + static_cast<double>(m - 1) * step + static_cast<double>(increment) <
                       floorOfBinade)
                --m;
        }
        if (m > steps) m = steps;
        if (m > 0) {
            p = static_cast<float>(from + static_cast<double>(m) * step);
            steps -= m;
        }
    }
    return p;
}
