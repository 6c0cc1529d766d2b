#include "core/ModulatorShapes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {

namespace {

constexpr float kLn1000 = 6.9077554f;
constexpr float kTwoPi = 2.0f * std::numbers::pi_v<float>;

float skewedTriangle(float p, float k) noexcept {
    return p < k ? p / k : (1.0f - p) / (1.0f - k);
}

} // namespace

LfoShape LfoShape::fromSettings(float shape, float skew, float warp) noexcept {
    LfoShape s;
    s.shape = std::clamp(shape, 0.0f, 1.0f);
    s.skewPoint = std::clamp(skew, 0.001f, 0.999f);
    s.skewBend = 2.0f * s.skewPoint - 1.0f;
    s.warpBend = 2.0f * std::clamp(warp, 0.0f, 1.0f) - 1.0f;
    return s;
}

float LfoShape::bend(float amount, float x) noexcept {
    const float c = std::clamp(x, 0.0f, 1.0f);
    if (amount < 0.0f) return (x - (1.0f - std::exp(-kLn1000 * c))) * amount + x;
    // Unbent (the setting's middle), the curve only signs the zero it is scaled to, and x - 1
    // has the sign of x - curve wherever that sign shows (x of +-0): no exp is taken for it.
    const float curve = amount == 0.0f ? 1.0f : std::exp(-kLn1000 * (1.0f - c));
    return x - (x - curve) * amount;
}

float LfoShape::valueAt(float x) const noexcept {
    float a;
    float b;
    float t;
    if (shape < 0.25f) {
        const float p = kTwoPi * bend(skewBend, x);
        const float sine = std::sin(p);
        a = sine * sine;
        b = (1.0f - std::cos(p)) * 0.5f;
        t = 4.0f * shape;
    } else if (shape < 0.75f) {
        a = (1.0f - std::cos(kTwoPi * bend(skewBend, x))) * 0.5f;
        b = skewedTriangle(x, skewPoint);
        t = 2.0f * (shape - 0.25f);
    } else {
        a = skewedTriangle(x, skewPoint);
        b = x < skewPoint ? 1.0f : 0.0f;
        t = 4.0f * (shape - 0.75f);
    }
    return bend(warpBend, (1.0f - t) * a + t * b);
}

} // namespace zorvalinth::dsp
