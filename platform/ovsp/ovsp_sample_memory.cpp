/*
 * Allocates, moves and frees the zeroed sample arrays. The constructor takes an anonymous private
 * mapping for arrays of a page or more and calloc for smaller ones, and records the choice in
 * mapped_ so that release() undoes it with munmap or free. Moves hand over the pointer, the count
 * and both flags, and leave the source empty, so the source's destructor frees nothing.
 */
#include "platform/ovsp/ovsp_sample_memory.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include <sys/mman.h>

namespace {

// From a page on a memory is mapped: clearing it with calloc would touch every page at creation.
constexpr std::size_t kMappedBytes = 4096;

} // namespace

// count_ is clamped before bytes is computed, so bytes is never zero: 1024 samples are 4096 bytes
// and are mapped, while 1023 samples come from calloc.
ovsp_sample_memory::ovsp_sample_memory(int count) : count_(std::max(count, 1)) {
    const std::size_t bytes = static_cast<std::size_t>(count_) * sizeof(float);
    if (bytes >= kMappedBytes) {
        void* pages =
            mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (pages == MAP_FAILED) throw std::bad_alloc();
        data_ = static_cast<float*>(pages);
        mapped_ = true;
    } else {
        data_ = static_cast<float*>(std::calloc(static_cast<std::size_t>(count_), sizeof(float)));
        if (data_ == nullptr) throw std::bad_alloc();
    }
}

ovsp_sample_memory::ovsp_sample_memory(ovsp_sample_memory&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), count_(std::exchange(other.count_, 0)),
      mapped_(std::exchange(other.mapped_, false)), written_(std::exchange(other.written_, false)) {
}

ovsp_sample_memory& ovsp_sample_memory::operator=(ovsp_sample_memory&& other) noexcept {
    // Without this guard, release() would free the very array that is about to be taken over.
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        count_ = std::exchange(other.count_, 0);
        mapped_ = std::exchange(other.mapped_, false);
        written_ = std::exchange(other.written_, false);
    }
    return *this;
}

ovsp_sample_memory::~ovsp_sample_memory() {
    release();
}

void ovsp_sample_memory::release() noexcept {
    if (data_ == nullptr) return;
    if (mapped_)
        munmap(data_, static_cast<std::size_t>(count_) * sizeof(float));
    else
        std::free(data_);
    data_ = nullptr;
    count_ = 0;
}

void ovsp_sample_memory::zero() noexcept {
    // An array never written since it was made or zeroed still holds the zeros from mmap or
    // calloc, so the memset is skipped.
    if (!written_) return;
    std::memset(data_, 0, static_cast<std::size_t>(count_) * sizeof(float));
    written_ = false;
}

bool ovsp_reallocate_samples(ovsp_sample_memory& buffer, int count) noexcept {
    try {
        // The new array is built in full before the move assignment releases the old one, so a
        // throw leaves buffer untouched.
        buffer = ovsp_sample_memory(count);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

int ovsp_scaled_capacity(int capacityAt44k, float rate, int margin) noexcept {
    // Adding 0.5 and truncating rounds to nearest: 1000 samples at 48000 Hz with margin 2 gives
    // 1088.44 + 2.5, which becomes 1090.
    const double scaled = static_cast<double>(capacityAt44k) * rate / 44100.0 + margin + 0.5;
    // Results outside [1, 1e9), including NaN from a non-finite rate, fall back to the 44.1 kHz
    // size, which is at least 1.
    return scaled >= 1.0 && scaled < 1e9 ? static_cast<int>(scaled) : std::max(capacityAt44k, 1);
}
