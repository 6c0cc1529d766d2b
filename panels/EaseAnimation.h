// A progress that runs between 0 and 1 over a duration on the kit clock, with an eased value.
#pragma once

#include <cstdint>

namespace zorvalinth {

// Easing curves of the collapse and slide animations.
enum class Ease : std::int32_t {
    SineOut = 2,   // sin(pi/2 a)
    SineInOut = 3, // (1 - cos(pi a)) / 2
};

[[nodiscard]] float ease(Ease kind, float a) noexcept;

// Advanced by its owner's timer with the kit-clock time since the last step. Turning it round
// mid-way keeps the progress, so the motion reverses from where it is. The value runs the
// curve forwards when going to 1 and mirrored when going back, so both directions start fast
// with SineOut. Main thread only.
struct EaseAnimation {
    int durationMs = 250;
    Ease kind = Ease::SineOut;
    bool forward = false;
    float progress = 0; // t, 0..1
    std::int64_t lastMs = 0;

    // Sets the direction and restarts the step clock now; the progress stays.
    void run(bool towardsOne) noexcept;
    // Moves the progress by the time since the last step (all the way under a 1 ms duration).
    void step() noexcept;
    [[nodiscard]] bool settled() const noexcept { return forward ? progress >= 1 : progress <= 0; }
    // v: 0 at the start, 1 at the end.
    [[nodiscard]] float value() const noexcept;
};

} // namespace zorvalinth
