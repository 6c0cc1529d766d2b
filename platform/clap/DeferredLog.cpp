#include "platform/clap/DeferredLog.h"

#include <cstdio>
#include <cstring>

namespace clap::helpers {

// A bounded queue after the per-slot sequence scheme: a slot whose sequence equals the write
// position is free for that position; a writer claims the position with one compare-exchange,
// fills the slot and publishes it by setting the sequence to position + 1; the reader frees it
// for the position one lap later.
DeferredLog::DeferredLog() noexcept {
    static_assert((kSlots & (kSlots - 1)) == 0, "kSlots must be a power of two");
    for (size_t i = 0; i < kSlots; ++i)
        slots_[i].sequence.store(i, std::memory_order_relaxed);
}

bool DeferredLog::push(clap_log_severity severity, const char* text) noexcept {
    size_t pos = writePos_.load(std::memory_order_relaxed);
    for (;;) {
        Slot& slot = slots_[pos & (kSlots - 1)];
        const size_t sequence = slot.sequence.load(std::memory_order_acquire);
        const auto lag = static_cast<std::ptrdiff_t>(sequence - pos);
        if (lag == 0) {
            if (writePos_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                slot.severity = severity;
                std::strncpy(slot.text, text ? text : "", kTextBytes - 1);
                slot.text[kTextBytes - 1] = '\0';
                slot.sequence.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (lag < 0) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        } else {
            pos = writePos_.load(std::memory_order_relaxed);
        }
    }
}

DeferredLog::Slot* DeferredLog::readable() noexcept {
    Slot& slot = slots_[readPos_ & (kSlots - 1)];
    return slot.sequence.load(std::memory_order_acquire) == readPos_ + 1 ? &slot : nullptr;
}

void DeferredLog::release(Slot& slot) noexcept {
    slot.sequence.store(readPos_ + kSlots, std::memory_order_release);
    ++readPos_;
}

const char* DeferredLog::droppedText(uint32_t lost) noexcept {
    std::snprintf(droppedText_, sizeof droppedText_,
                  "%u log messages from the audio thread were dropped", lost);
    return droppedText_;
}

} // namespace clap::helpers
