#include "core/HostEventQueue.h"

#include "platform/clap/EventBuilders.h"

namespace zorvalinth {

bool HostEventQueue::push(const Entry& entry) noexcept {
    const uint64_t write = writeIndex_.load(std::memory_order_relaxed);
    const uint64_t next = (write + 1) % kCapacity;
    if (next == readIndex_.load(std::memory_order_acquire)) return false;
    entries_[write] = entry;
    writeIndex_.store(next, std::memory_order_release);
    return true;
}

void HostEventQueue::drain(const clap_output_events_t* out) noexcept {
    const uint64_t end = writeIndex_.load(std::memory_order_acquire);
    for (uint64_t i = readIndex_.load(std::memory_order_relaxed); i != end;
         i = (i + 1) % kCapacity) {
        const Entry& e = entries_[i];
        if (!out || !out->try_push) continue;
        if (e.kind == Value) {
            const auto ev = clap::helpers::paramValueEvent(e.paramId, e.hostValue);
            out->try_push(out, &ev.header);
        } else {
            const auto ev = clap::helpers::paramGestureEvent(e.kind == GestureBegin
                                                                 ? CLAP_EVENT_PARAM_GESTURE_BEGIN
                                                                 : CLAP_EVENT_PARAM_GESTURE_END,
                                                             e.paramId);
            out->try_push(out, &ev.header);
        }
    }
    readIndex_.store(end, std::memory_order_release);
}

} // namespace zorvalinth
