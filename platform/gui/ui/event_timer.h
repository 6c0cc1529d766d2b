// Timers that call back on the main thread, driven by whoever runs the main loop: the
// application window's event loop, or the host's timer through ApplicationWindow::timerTick.
#pragma once

#include <cstdint>
#include <functional>

namespace kit {

/// A periodic timer. Use it as a base class (override timerCallback) or as a member with its
/// own callback. It fires from runDueTimers() once its period has passed on the kit clock, then
/// every period; a late tick is not repeated to catch up. Main thread only; a timer may be
/// stopped, restarted or destroyed from inside any timer's callback, its own included.
class EventTimer {
public:
    EventTimer() = default;
    explicit EventTimer(std::function<void()> callback) : callback_(std::move(callback)) {}
    virtual ~EventTimer();
    EventTimer(const EventTimer&) = delete;
    EventTimer& operator=(const EventTimer&) = delete;

    /// (Re)starts: first call `periodMs` (at least 1) from now.
    void start(int periodMs);
    /// (Re)starts with the first call `firstDelayNs` from now (0: due at once, so a pass of
    /// runDueTimers already running takes it), then every `periodMs`.
    void startAfter(std::int64_t firstDelayNs, int periodMs);
    void stop();
    [[nodiscard]] bool isRunning() const { return running_; }
    [[nodiscard]] int periodMs() const { return int(periodNs_ / 1'000'000); }

    void setCallback(std::function<void()> callback) { callback_ = std::move(callback); }
    /// Called when the timer fires; by default runs the callback.
    virtual void timerCallback();

private:
    friend int runDueTimers();
    friend std::int64_t nsUntilNextTimer();

    std::function<void()> callback_;
    std::int64_t periodNs_ = 0;
    std::int64_t dueNs_ = 0;
    std::uint64_t firedInPass_ = 0;
    bool running_ = false;
};

/// Fires every running timer that is due on the kit clock, earliest first, each at most once.
/// Returns how many fired.
int runDueTimers();

/// The shortest period of the running timers in milliseconds, or -1 with none running. A host
/// loop that drives the timers can wake only as often as they need.
[[nodiscard]] int shortestTimerPeriodMs();

/// Milliseconds until the next timer is due (0 when one is due now), or -1 with none running.
[[nodiscard]] std::int64_t msUntilNextTimer();
/// The same in nanoseconds.
[[nodiscard]] std::int64_t nsUntilNextTimer();

} // namespace kit
