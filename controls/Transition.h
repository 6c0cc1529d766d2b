// A hover or fade weight that runs towards a target and reverses smoothly from where it is.
#pragma once

#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zorvalinth {

// Progress p moves linearly at 1/duration per millisecond of the kit's steady clock towards 1
// while the target is true and towards 0 while it is false; the weight is sin(pi/2 p), so a
// change of target mid-way continues from the current weight. Main thread only.
class Transition {
public:
    explicit Transition(float durationMs) : durationMs_(durationMs) {}

    void setTarget(bool target) {
        advance();
        target_ = target;
    }
    [[nodiscard]] bool target() const noexcept { return target_; }
    // Advances to now and gives the eased weight.
    float value() {
        advance();
        return std::sin(1.5707964f * progress_);
    }
    // Short of its target: the owner keeps redrawing.
    [[nodiscard]] bool isRunning() const noexcept {
        return target_ ? progress_ < 1 : progress_ > 0;
    }

private:
    void advance() {
        const std::int64_t now = kit::steadyMs();
        const float step = durationMs_ < 1 ? 1 : float(now - lastMs_) / durationMs_;
        lastMs_ = now;
        progress_ = std::clamp(progress_ + (target_ ? step : -step), 0.0f, 1.0f);
    }

    float durationMs_;
    float progress_ = 0;
    bool target_ = false;
    std::int64_t lastMs_ = kit::steadyMs();
};

} // namespace zorvalinth
