#include "engine/ovsp/ovsp_swirlane_parts.h"

#include <cmath>
#include <numbers>

namespace ovsp_swirlane {

PhaserBiquad::PhaserBiquad(float hz, bool isHighPass) noexcept : highPass(isHighPass) {
    setFrequency(hz);
}

void PhaserBiquad::setFrequency(float hz) noexcept {
    if (std::fabs(hz - frequency) < 1e-12f) return;
    frequency = hz;
    computeCoefficients();
}

void PhaserBiquad::computeCoefficients() noexcept {
    const double w = 2.0 * std::numbers::pi * frequency / sampleRate;
    const double c = std::cos(w);
    const double alpha = std::sin(w) * std::sinh(1.0 / (2.0 * q));
    const double h = 1.0 / (1.0 + alpha);
    a1 = static_cast<float>(-2.0 * c * h);
    a2 = static_cast<float>((1.0 - alpha) * h);
    if (highPass) {
        b1 = static_cast<float>(-(1.0 + c) * h);
        b0 = b2 = static_cast<float>(0.5 * (1.0 + c) * h);
    } else {
        b1 = static_cast<float>((1.0 - c) * h);
        b0 = b2 = static_cast<float>(0.5 * (1.0 - c) * h);
    }
}

void PhaserBiquad::clear() noexcept {
    x1 = x2 = y1 = y2 = 0.0f;
    offset = 1e-12f;
}

float PhaserBiquad::process(float x) noexcept {
    const float y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1;
    x1 = x;
    y2 = y1 + offset;
    y1 = y;
    offset = -offset;
    return y;
}

void SweepLfo::setRate(float newRate, float sampleRate) noexcept {
    if (newRate == rate) return;
    rate = newRate;
    increment = newRate / sampleRate;
}

void SweepLfo::advance() noexcept {
    phase += increment;
    if (phase > 1.0f) phase -= std::floor(phase);
    if (shape == 0)
        value = phase < 0.5f ? 1.0f : -1.0f;
    else
        value = phase < 0.5f ? 2.0f * phase - 1.0f : 1.0f - 2.0f * phase;
}

void SweepSmoother::setSampleRate(float sampleRate) noexcept {
    riseCoefficient = std::exp(-1.0f / (sampleRate * riseTime));
    fallCoefficient = std::exp(-1.0f / (sampleRate * fallTime));
}

float SweepSmoother::step(float newTarget) noexcept {
    target = newTarget;
    current = (current - target) * (current < target ? riseCoefficient : fallCoefficient) + target;
    return current;
}

} // namespace ovsp_swirlane
