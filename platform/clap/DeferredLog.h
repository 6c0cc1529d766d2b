#pragma once

#include "platform/clap/ext.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace clap::helpers {

// Log lines written where the host's log may not be called (the audio thread: a host log, or the
// stderr fallback, may lock and make system calls), kept until the main thread passes them on.
// Fixed storage made at construction, no locks: any number of threads may push; one thread, the
// main thread, drains. A full ring drops the line and counts it.
class DeferredLog {
public:
    static constexpr size_t kSlots = 32;      // a power of two
    static constexpr size_t kTextBytes = 256; // longer lines are cut

    DeferredLog() noexcept;
    DeferredLog(const DeferredLog&) = delete;
    DeferredLog& operator=(const DeferredLog&) = delete;

    // Any thread; false when the ring was full and the line was dropped.
    bool push(clap_log_severity severity, const char* text) noexcept;

    // Main thread: hands each waiting line to `sink` in push order, then, when lines were
    // dropped since the last drain, one line saying how many.
    template <class Sink> void drain(Sink&& sink) noexcept {
        Slot* slot = nullptr;
        while ((slot = readable()) != nullptr) {
            sink(slot->severity, static_cast<const char*>(slot->text));
            release(*slot);
        }
        if (const uint32_t lost = dropped_.exchange(0, std::memory_order_relaxed))
            sink(CLAP_LOG_WARNING, droppedText(lost));
    }

private:
    struct Slot {
        std::atomic<size_t> sequence{0};
        clap_log_severity severity = CLAP_LOG_INFO;
        char text[kTextBytes] = {};
    };

    [[nodiscard]] Slot* readable() noexcept;
    void release(Slot& slot) noexcept;
    [[nodiscard]] const char* droppedText(uint32_t lost) noexcept;

    std::array<Slot, kSlots> slots_;
    std::atomic<size_t> writePos_{0};
    size_t readPos_ = 0; // the draining thread's alone
    std::atomic<uint32_t> dropped_{0};
    char droppedText_[96] = {};
};

} // namespace clap::helpers
