#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

namespace zvstandalone {

// Short MIDI messages from the input threads to the audio thread, each with the number of the
// input it came from, and the mark that an input went, which follows the last of its messages.
// Several MIDI inputs may push (they take turns on a mutex among themselves); the audio thread
// pops without a lock and without waiting. A full queue refuses the newest message.
class MidiQueue {
public:
    struct Message {
        std::uint8_t bytes[3];
        std::uint8_t source = 0;
        bool gone = false; // no bytes: `source` went
    };

    bool push(const Message& m) {
        std::lock_guard lock(producers_);
        const auto head = head_.load(std::memory_order_relaxed);
        const auto next = (head + 1) % kCapacity;
        if (next == tail_.load(std::memory_order_acquire)) return false;
        slots_[head] = m;
        head_.store(next, std::memory_order_release);
        return true;
    }

    // Audio thread only.
    bool pop(Message& m) noexcept {
        const auto tail = tail_.load(std::memory_order_relaxed);
        if (tail == head_.load(std::memory_order_acquire)) return false;
        m = slots_[tail];
        tail_.store((tail + 1) % kCapacity, std::memory_order_release);
        return true;
    }

private:
    static constexpr std::uint32_t kCapacity = 1024;
    std::array<Message, kCapacity> slots_{};
    std::atomic<std::uint32_t> head_{0};
    std::atomic<std::uint32_t> tail_{0};
    std::mutex producers_;
};

} // namespace zvstandalone
