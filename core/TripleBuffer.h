#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace zorvalinth {

// Hands whole values from one writer (the main thread) to one reader (the audio thread) without
// a lock: the writer fills the back slot, the reader reads the front slot, and the middle slot
// changes hands by atomic exchange (bit 2: a publish the reader has not taken yet). The three
// indices always name three different slots.
template <class T> class TripleBuffer {
public:
    // Writer: the slot to fill before publish(); the reader never sees it meanwhile.
    [[nodiscard]] T& back() noexcept { return slots_[back_]; }
    // Writer: hands the back slot over; the old middle slot, taken by the reader or not, becomes
    // the next back slot.
    void publish() noexcept {
        back_ = middle_.exchange(back_ | kFresh, std::memory_order_acq_rel) & kIndex;
    }

    // Reader: moves to the newest published slot; false, with the front slot unchanged, when
    // nothing was published since the last take.
    bool take() noexcept {
        if (!(middle_.load(std::memory_order_acquire) & kFresh)) return false;
        front_ = middle_.exchange(front_, std::memory_order_acq_rel) & kIndex;
        return true;
    }
    // Reader: unchanged until the next take().
    [[nodiscard]] const T& front() const noexcept { return slots_[front_]; }

private:
    static constexpr uint8_t kFresh = 4;
    static constexpr uint8_t kIndex = 3;

    std::array<T, 3> slots_{};
    uint8_t back_ = 0;
    uint8_t front_ = 1;
    std::atomic<uint8_t> middle_{2};
};

} // namespace zorvalinth
