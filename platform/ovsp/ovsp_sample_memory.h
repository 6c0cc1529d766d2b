#pragma once

#include <cstddef>

// Delay memories of the library's processors: zeroed arrays of samples, allocated only while the
// owner is being prepared (construction, capacity or sample-rate changes on the main thread),
// never while processing. Large arrays are mapped straight from the system's zero pages, so a
// memory is touched, and takes room, only where it is written; small ones come from calloc. Every
// write is marked, so zeroing a memory nobody wrote since it was made or last zeroed costs
// nothing. Every array holds at least one sample, so an index wrap can never divide by zero.
class ovsp_sample_memory {
public:
    ovsp_sample_memory() noexcept = default;
    // `count` zeroed samples (at least one); throws std::bad_alloc when memory runs out.
    explicit ovsp_sample_memory(int count);
    ovsp_sample_memory(ovsp_sample_memory&& other) noexcept;
    ovsp_sample_memory& operator=(ovsp_sample_memory&& other) noexcept;
    ovsp_sample_memory(const ovsp_sample_memory&) = delete;
    ovsp_sample_memory& operator=(const ovsp_sample_memory&) = delete;
    ~ovsp_sample_memory();

    [[nodiscard]] float* get() const noexcept { return data_; }
    float& operator[](std::ptrdiff_t index) const noexcept { return data_[index]; }
    [[nodiscard]] int size() const noexcept { return count_; }
    // Samples were written (audio thread).
    void markWritten() noexcept { written_ = true; }
    // Every sample 0; only a memory marked written is touched (audio thread).
    void zero() noexcept;

private:
    void release() noexcept;

    float* data_ = nullptr;
    int count_ = 0;
    bool mapped_ = false;
    bool written_ = false; // since it was made or last zeroed
};

// A zeroed memory of `count` samples (at least one); throws std::bad_alloc.
[[nodiscard]] inline ovsp_sample_memory ovsp_allocate_samples(int count) {
    return ovsp_sample_memory(count);
}

// Replaces `buffer` by a zeroed array of `count` samples; when memory runs out it keeps the old
// buffer and returns false, so the owner carries on at its old size.
[[nodiscard]] bool ovsp_reallocate_samples(ovsp_sample_memory& buffer, int count) noexcept;

// Capacity for `rate` of a memory sized `capacityAt44k` samples at 44100 Hz, plus `margin`.
// Always computed from the 44.1 kHz size, so repeated preparation never makes a memory grow.
[[nodiscard]] int ovsp_scaled_capacity(int capacityAt44k, float rate, int margin) noexcept;
