// Animation values: a progress that runs over a duration on the kit clock.
#pragma once

#include <cstdint>

namespace kit {

/// A progress between 0 and 1 that runs forwards (to 1) or backwards (to 0) over a duration,
/// advanced by tick() from the owner's timer with the kit-clock time since the last tick. Its
/// eased value is sin(pi/2 x progress): quick at first, settling at the end. A new animation
/// stands at 0, backwards, and does not run.
class Animation {
public:
    explicit Animation(int durationMs = 80) : durationMs_(durationMs) {}

    void setDurationMs(int durationMs) { durationMs_ = durationMs; }
    [[nodiscard]] int durationMs() const { return durationMs_; }

    /// Starts now from 0 towards 1 (forwards) or from 1 towards 0.
    void start(bool forwards);
    /// Back to 0, backwards, now: not running.
    void stop();
    /// Advances by the time since the last tick over the duration (all the way with a duration
    /// under 1 ms), stopping at the end.
    void tick();

    [[nodiscard]] bool isRunning() const { return forwards_ ? progress_ < 1 : progress_ > 0; }
    [[nodiscard]] bool isForwards() const { return forwards_; }
    [[nodiscard]] float progress() const { return progress_; }
    [[nodiscard]] float value() const;

private:
    int durationMs_;
    float progress_ = 0;
    bool forwards_ = false;
    std::int64_t lastTickMs_ = 0;
};

} // namespace kit
