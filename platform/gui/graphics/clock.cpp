/*
 * Every kit time reading goes through steadyNs, which prefers the installed clock over the system
 * steady clock; microseconds and milliseconds divide its nanoseconds, truncating toward zero.
 */
#include "platform/gui/graphics/clock.h"

#include <chrono>

namespace kit {
namespace {

const Clock* installedClock = nullptr;

} // namespace

void setClock(const Clock* clock) {
    installedClock = clock;
}

std::int64_t steadyNs() {
    if (installedClock) return installedClock->nowNs();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::int64_t steadyUs() {
    return steadyNs() / 1000;
}

std::int64_t steadyMs() {
    return steadyNs() / 1'000'000;
}

} // namespace kit
