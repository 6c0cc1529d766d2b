#include "platform/ovsp/ovsp_swirlane_parts.h"

#include "platform/ovsp/ovsp_filter_rbj.h"

#include <algorithm>
#include <cmath>

namespace ovsp_swirlane {

void clearBiquad(ovsp_filter_rbj& filter) noexcept {
    filter.reset();
    filter.denormalOffset = 1e-12f;
}

float cornerAt(float hz, float sampleRate) noexcept {
    return std::min(hz, 0.45f * sampleRate);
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
