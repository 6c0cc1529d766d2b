#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

// Delay memories of the library's processors. They are allocated only while the owner is being
// prepared (construction, capacity or sample-rate changes on the main thread), never while
// processing. Every array holds at least one sample, so an index wrap can never divide by zero.

[[nodiscard]] inline std::unique_ptr<float[]> ovsp_allocate_samples(int count) {
    return std::make_unique<float[]>(static_cast<std::size_t>(std::max(count, 1)));
}

// Replaces `buffer` by a zeroed array of `count` samples; when memory runs out it keeps the old
// buffer and returns false, so the owner carries on at its old size.
[[nodiscard]] inline bool ovsp_reallocate_samples(std::unique_ptr<float[]>& buffer,
                                                  int count) noexcept {
    try {
        buffer = ovsp_allocate_samples(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Capacity for `rate` of a memory sized `capacityAt44k` samples at 44100 Hz, plus `margin`.
// Always computed from the 44.1 kHz size, so repeated preparation never makes a memory grow.
[[nodiscard]] inline int ovsp_scaled_capacity(int capacityAt44k, float rate, int margin) noexcept {
    const double scaled = static_cast<double>(capacityAt44k) * rate / 44100.0 + margin + 0.5;
    return scaled >= 1.0 && scaled < 1e9 ? static_cast<int>(scaled) : std::max(capacityAt44k, 1);
}
