#include "platform/gui/ui/animation.h"

#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kit {

void Animation::start(bool forwards) {
    forwards_ = forwards;
    progress_ = forwards ? 0.0f : 1.0f;
    lastTickMs_ = steadyMs();
}

void Animation::stop() {
    forwards_ = false;
    progress_ = 0;
    lastTickMs_ = steadyMs();
}

void Animation::tick() {
    const std::int64_t now = steadyMs();
    if (isRunning()) {
        const float step = durationMs_ < 1 ? 1.0f : float(now - lastTickMs_) / float(durationMs_);
        progress_ = std::clamp(progress_ + (forwards_ ? step : -step), 0.0f, 1.0f);
    }
    lastTickMs_ = now;
}

float Animation::value() const {
    return std::sin(std::numbers::pi_v<float> / 2 * progress_);
}

} // namespace kit
