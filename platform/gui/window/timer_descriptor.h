// A Linux timer descriptor that becomes readable when the kit's next timer is due, for hosts that
// watch descriptors: they wake the editor only when it has something to do.
#pragma once

namespace kit {

/// Owns a CLOCK_MONOTONIC timer descriptor. arm() sets it to the kit's next timer (a host that
/// polls it wakes then and runs the due timers); re-arming also clears a readable descriptor, so
/// no read is needed. Main thread only.
class TimerDescriptor {
public:
    TimerDescriptor();
    ~TimerDescriptor();
    TimerDescriptor(const TimerDescriptor&) = delete;
    TimerDescriptor& operator=(const TimerDescriptor&) = delete;

    /// The descriptor to watch for reading, -1 when the system gave none.
    [[nodiscard]] int fd() const noexcept { return fd_; }
    /// Becomes readable when the next running kit timer is due (at once when one is due now);
    /// quiet while no timer runs.
    void arm() const noexcept;

private:
    int fd_ = -1;
};

} // namespace kit
