#include "platform/gui/window/timer_descriptor.h"

#include "platform/gui/ui/event_timer.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cstdint>

namespace kit {

TimerDescriptor::TimerDescriptor()
    : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)) {}

TimerDescriptor::~TimerDescriptor() {
    if (fd_ >= 0) close(fd_);
}

void TimerDescriptor::arm() const noexcept {
    if (fd_ < 0) return;
    const std::int64_t waitNs = nsUntilNextTimer();
    itimerspec when{};
    // A zero value would disarm it: a timer due now makes it readable after 1 ns.
    if (waitNs >= 0) {
        const std::int64_t ns = waitNs > 0 ? waitNs : 1;
        when.it_value.tv_sec = time_t(ns / 1'000'000'000);
        when.it_value.tv_nsec = long(ns % 1'000'000'000);
    }
    timerfd_settime(fd_, 0, &when, nullptr);
}

} // namespace kit
