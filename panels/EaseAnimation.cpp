/*
 * Evaluates the two easing curves and moves an EaseAnimation's progress by elapsed clock time,
 * clamped to 0..1, with the curve mirrored on the way back to 0.
 */
#include "panels/EaseAnimation.h"

#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth {

float ease(Ease kind, float a) noexcept {
    constexpr float pi = std::numbers::pi_v<float>;
    if (kind == Ease::SineInOut) return (1 - std::cos(pi * a)) / 2;
    // Any kind other than SineInOut gets the SineOut curve.
    return std::sin(pi / 2 * a);
}

void EaseAnimation::run(bool towardsOne) noexcept {
    forward = towardsOne;
    lastMs = kit::steadyMs();
}

void EaseAnimation::step() noexcept {
    const std::int64_t now = kit::steadyMs();
    // Example: a 250 ms duration and 50 ms since the last step move the progress by 0.2.
    const float delta = durationMs < 1 ? 1.0f : float(now - lastMs) / float(durationMs);
    lastMs = now;
    progress = forward ? std::min(1.0f, progress + delta) : std::max(0.0f, progress - delta);
}

float EaseAnimation::value() const noexcept {
    if (progress <= 0) return 0;
    return forward ? ease(kind, progress) : 1 - ease(kind, 1 - progress);
}

} // namespace zorvalinth
