#include "engine/Lfo.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

namespace {

constexpr float kLn1000 = 6.9077554f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

// Fractional part of x; a result of 1 or more (rounding) becomes 0.
float wrapUnit(float x) noexcept {
    if (!std::isfinite(x)) return 0.0f;
    const float f = x - std::floor(x);
    return f >= 1.0f ? 0.0f : f;
}

float skewedTriangle(float p, float k) noexcept {
    return p < k ? p / k : (1.0f - p) / (1.0f - k);
}

} // namespace

float LfoShape::bend(float amount, float x) noexcept {
    const float c = std::clamp(x, 0.0f, 1.0f);
    if (amount < 0.0f) return (x - (1.0f - std::exp(-kLn1000 * c))) * amount + x;
    return x - (x - std::exp(-kLn1000 * (1.0f - c))) * amount;
}

float runLfoWaveform(LfoState& lfo, float newPhase, const LfoSettings& settings) noexcept {
    const float s = std::clamp(settings.shape, 0.0f, 1.0f);
    const float k = std::clamp(settings.skew, 0.001f, 0.999f);
    const float skewBend = 2.0f * k - 1.0f;
    const float warpBend = 2.0f * std::clamp(settings.warp, 0.0f, 1.0f) - 1.0f;
    lfo.phase = wrapUnit(newPhase);
    const float p = wrapUnit(lfo.phase + std::clamp(settings.phase, 0.0f, 1.0f));
    float a;
    float b;
    float t;
    if (s < 0.25f) {
        const float x = LfoShape::bend(skewBend, p);
        const float sine = std::sin(kTwoPi * x);
        a = sine * sine;
        b = (1.0f - std::cos(kTwoPi * x)) * 0.5f;
        t = 4.0f * s;
    } else if (s < 0.75f) {
        a = (1.0f - std::cos(kTwoPi * LfoShape::bend(skewBend, p))) * 0.5f;
        b = skewedTriangle(p, k);
        t = 2.0f * (s - 0.25f);
    } else {
        a = skewedTriangle(p, k);
        b = p < k ? 1.0f : 0.0f;
        t = 4.0f * (s - 0.75f);
    }
    lfo.output = LfoShape::bend(warpBend, (1.0f - t) * a + t * b);
    return lfo.output;
}

} // namespace zorvalinth::dsp
