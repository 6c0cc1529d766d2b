#pragma once

#include "platform/clap/abi.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace zorvalinth {

// Outgoing parameter events from the editor and genetics (main thread, the only producer) to the
// host (process on the audio thread, or the host's flush: the single consumer). A fixed ring of
// 4096 entries, 4095 usable; an event offered to a full ring is dropped. Lock-free and
// allocation-free on both sides.
class HostEventQueue {
public:
    enum Kind : uint8_t { GestureBegin = 0, Value = 1, GestureEnd = 2 };
    struct Entry {
        uint8_t kind = Value;
        uint32_t paramId = 0;
        double hostValue = 0.0;
    };
    static constexpr uint64_t kCapacity = 4096;

    // Producer side. False when the ring was full and the entry dropped.
    bool push(const Entry& entry) noexcept;
    // Consumer side: converts every entry queued so far into CLAP events and offers each to
    // `out` (a refused push is not retried); a null list discards them.
    void drain(const clap_output_events_t* out) noexcept;
    // Whether entries wait for the consumer (any thread; a stale answer only delays a flush).
    [[nodiscard]] bool hasPending() const noexcept {
        return writeIndex_.load(std::memory_order_acquire) !=
               readIndex_.load(std::memory_order_acquire);
    }

private:
    std::array<Entry, kCapacity> entries_{};
    std::atomic<uint64_t> writeIndex_{0};
    std::atomic<uint64_t> readIndex_{0};
};

} // namespace zorvalinth
