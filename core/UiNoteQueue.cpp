#include "core/UiNoteQueue.h"

#include <cstring>

namespace zorvalinth {

uint64_t UiNoteQueue::pack(const Message& m) noexcept {
    uint32_t bits = 0;
    std::memcpy(&bits, &m.value, sizeof bits);
    return uint64_t{m.kind} | uint64_t{m.key} << 16 | uint64_t{bits} << 32;
}

UiNoteQueue::Message UiNoteQueue::unpack(uint64_t word) noexcept {
    Message m;
    m.kind = static_cast<uint8_t>(word & 0xFF);
    m.key = static_cast<uint16_t>(word >> 16);
    const auto bits = static_cast<uint32_t>(word >> 32);
    std::memcpy(&m.value, &bits, sizeof bits);
    return m;
}

bool UiNoteQueue::push(Kind kind, uint16_t key, float value) {
    const uint64_t write = writeIndex_.load(std::memory_order_relaxed);
    const uint64_t next = (write + 1) & (kSize - 1);
    if (next == readIndex_.load(std::memory_order_acquire)) return false;
    ring_[write] = pack({kind, key, value});
    writeIndex_.store(next, std::memory_order_release);
    if (hook) hook();
    return true;
}

bool UiNoteQueue::pop(Message& message) noexcept {
    const uint64_t read = readIndex_.load(std::memory_order_relaxed);
    if (read == writeIndex_.load(std::memory_order_acquire)) return false;
    message = unpack(ring_[read]);
    readIndex_.store((read + 1) & (kSize - 1), std::memory_order_release);
    return true;
}

} // namespace zorvalinth
