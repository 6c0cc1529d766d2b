#include "core/OutputLimiter.h"

#include "core/ParameterState.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

float coefficient(double sampleRate, double seconds) noexcept {
    if (!(sampleRate > 0.0) || !std::isfinite(sampleRate)) return 0.0f;
    return static_cast<float>(std::exp(-1.0 / (sampleRate * seconds)));
}

float softClip(float y) noexcept {
    const float magnitude = std::fabs(y);
    if (!(magnitude > OutputLimiter::kThreshold)) return y;
    const float clipped = OutputLimiter::kThreshold +
                          OutputLimiter::kKnee * std::tanh((magnitude - OutputLimiter::kThreshold) /
                                                           OutputLimiter::kKnee);
    return std::copysign(clipped, y);
}

} // namespace

void OutputLimiter::prepare(double sampleRate, const ParameterState* switchState) noexcept {
    attackCoefficient_ = coefficient(sampleRate, 0.001);
    releaseCoefficient_ = coefficient(sampleRate, 0.1);
    gain_ = 1.0f;
    switch_ = switchState;
}

void OutputLimiter::process(float* left, float* right, uint32_t frames) noexcept {
    if (!switch_ || !(switch_->plain() >= 0.5)) {
        gain_ = 1.0f;
        return;
    }
    uint32_t i = 0;
    while (i < frames) {
        if (gainHolds()) {
            const uint32_t end = quietUntil(left, right, i, frames);
            if (gain_ != 1.0f) {
                for (uint32_t k = i; k < end; ++k) {
                    left[k] *= gain_;
                    right[k] *= gain_;
                }
            }
            i = end;
            if (i == frames) break;
        }
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        const float target = peak > kThreshold ? kThreshold / peak : 1.0f;
        const float c = gain_ > target ? attackCoefficient_ : releaseCoefficient_;
        gain_ = target + (gain_ - target) * c;
        left[i] = softClip(left[i] * gain_);
        right[i] = softClip(right[i] * gain_);
        ++i;
    }
}

bool OutputLimiter::gainHolds() const noexcept {
    // Releasing towards unity, the gain stops moving once a step rounds back to where it was:
    // at unity, or (in single precision) a little short of it.
    const float c = gain_ > 1.0f ? attackCoefficient_ : releaseCoefficient_;
    return 1.0f + (gain_ - 1.0f) * c == gain_;
}

uint32_t OutputLimiter::quietUntil(const float* left, const float* right, uint32_t from,
                                   uint32_t frames) noexcept {
    // Eight frames at a time, without an exit inside, so that the test vectorises; a NaN counts
    // as quiet, as it does for the gain's target.
    constexpr uint32_t kGroup = 8;
    uint32_t i = from;
    for (; i + kGroup <= frames; i += kGroup) {
        bool loud = false;
        for (uint32_t k = i; k < i + kGroup; ++k)
            loud |= std::max(std::fabs(left[k]), std::fabs(right[k])) > kThreshold;
        if (loud) break;
    }
    while (i < frames && !(std::max(std::fabs(left[i]), std::fabs(right[i])) > kThreshold))
        ++i;
    return i;
}

} // namespace zorvalinth
