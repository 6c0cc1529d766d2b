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
    // At unity gain, samples up to the threshold pass unchanged and leave the gain at unity.
    if (gain_ == 1.0f) {
        while (i < frames && !(std::max(std::fabs(left[i]), std::fabs(right[i])) > kThreshold))
            ++i;
    }
    for (; i < frames; ++i) {
        const float peak = std::max(std::fabs(left[i]), std::fabs(right[i]));
        const float target = peak > kThreshold ? kThreshold / peak : 1.0f;
        const float c = gain_ > target ? attackCoefficient_ : releaseCoefficient_;
        gain_ = target + (gain_ - target) * c;
        left[i] = softClip(left[i] * gain_);
        right[i] = softClip(right[i] * gain_);
    }
}

} // namespace zorvalinth
