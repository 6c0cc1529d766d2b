/*
 * Keeps one process-wide list of running EventTimer objects and fires the due ones from
 * runDueTimers, which the main loop calls. The query functions tell that loop how long it may
 * sleep. Timers join the list on start and leave it on stop or destruction.
 */
#include "platform/gui/ui/event_timer.h"

#include "platform/gui/graphics/clock.h"

#include <algorithm>
#include <vector>

namespace kit {
namespace {

std::vector<EventTimer*>& runningTimers() {
    // Never destroyed: timers with static storage may stop after other statics are gone.
    static auto* timers = new std::vector<EventTimer*>();
    return *timers;
}

// Numbers the passes of runDueTimers. A timer whose firedInPass_ equals the current pass is
// skipped for the rest of that pass.
std::uint64_t lastPass = 0;

} // namespace

EventTimer::~EventTimer() {
    stop();
}

void EventTimer::start(int periodMs) {
    // A period of 0 or less counts as 1 ms, so the first call is also at least 1 ms away.
    startAfter(std::int64_t(std::max(periodMs, 1)) * 1'000'000, periodMs);
}

void EventTimer::startAfter(std::int64_t firstDelayNs, int periodMs) {
    periodNs_ = std::int64_t(std::max(periodMs, 1)) * 1'000'000;
    dueNs_ = steadyNs() + std::max<std::int64_t>(firstDelayNs, 0);
    if (!running_) runningTimers().push_back(this);
    running_ = true;
}

void EventTimer::stop() {
    if (!running_) return;
    running_ = false;
    std::erase(runningTimers(), this);
}

void EventTimer::timerCallback() {
    if (callback_) callback_();
}

int runDueTimers() {
    const std::uint64_t pass = ++lastPass;
    int fired = 0;
    // Looked up afresh after every callback: callbacks start, stop and destroy timers.
    while (true) {
        const std::int64_t now = steadyNs();
        EventTimer* next = nullptr;
        for (EventTimer* timer : runningTimers()) {
            if (timer->firedInPass_ != pass && timer->dueNs_ <= now &&
                (!next || timer->dueNs_ < next->dueNs_))
                next = timer;
        }
        if (!next) return fired;
        next->firedInPass_ = pass;
        next->dueNs_ += next->periodNs_;
        // Missed ticks are not caught up. With a 10 ms period, a due time of 100 and now at 135,
        // the next due time of 110 is already past, so it becomes 145.
        if (next->dueNs_ <= now) next->dueNs_ = now + next->periodNs_;
        ++fired;
        next->timerCallback();
    }
}

int shortestTimerPeriodMs() {
    int shortest = -1;
    for (const EventTimer* timer : runningTimers()) {
        if (shortest < 0 || timer->periodMs() < shortest) shortest = timer->periodMs();
    }
    return shortest;
}

std::int64_t nsUntilNextTimer() {
    const auto& timers = runningTimers();
    if (timers.empty()) return -1;
    std::int64_t due = timers.front()->dueNs_;
    for (const EventTimer* timer : timers)
        due = std::min(due, timer->dueNs_);
    return std::max<std::int64_t>(due - steadyNs(), 0);
}

std::int64_t msUntilNextTimer() {
    const std::int64_t waitNs = nsUntilNextTimer();
    // Rounds up: 1 ns left gives 1 ms, so a loop that sleeps this long does not wake before the
    // timer is due.
    return waitNs <= 0 ? waitNs : (waitNs + 999'999) / 1'000'000;
}

} // namespace kit
