// Monotonic time of the GUI kit: timers, animations, double clicks and the canvas read it here,
// so tests can install a clock they step by hand. Main thread only.
#pragma once

#include <cstdint>

namespace kit {

/// A source of monotonic time.
class Clock {
public:
    virtual ~Clock() = default;
    /// Nanoseconds since an arbitrary fixed point.
    [[nodiscard]] virtual std::int64_t nowNs() const = 0;
};

/// A clock that only moves when told to (tests).
class ManualClock final : public Clock {
public:
    [[nodiscard]] std::int64_t nowNs() const override { return nowNs_; }
    void advanceNs(std::int64_t ns) { nowNs_ += ns; }
    void advanceMs(std::int64_t ms) { nowNs_ += ms * 1'000'000; }

private:
    std::int64_t nowNs_ = 1'000'000'000; // not zero, so "never" stays distinguishable
};

/// Makes `clock` the kit's time source; nullptr restores the system's steady clock. The clock
/// must outlive its installation.
void setClock(const Clock* clock);

/// The kit's time in nanoseconds, microseconds and milliseconds.
[[nodiscard]] std::int64_t steadyNs();
[[nodiscard]] std::int64_t steadyUs();
[[nodiscard]] std::int64_t steadyMs();

/// Installs a clock for the lifetime of the guard (tests).
class ScopedClock {
public:
    explicit ScopedClock(const Clock& clock) { setClock(&clock); }
    ~ScopedClock() { setClock(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

} // namespace kit
