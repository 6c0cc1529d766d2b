#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zorvalinth {

// Flushes denormal results to zero and treats denormal inputs as zero while it lives (the whole
// process call), then restores the caller's mode. On processors without these SSE flags it does
// nothing.
class DenormalScope {
public:
#if defined(__SSE__) || defined(__x86_64__)
    DenormalScope() noexcept : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | kFlushToZero | kDenormalsAreZero);
    }
    ~DenormalScope() {
        _mm_setcsr(saved_);
    }
#else
    DenormalScope() noexcept = default;
#endif
    DenormalScope(const DenormalScope&) = delete;
    DenormalScope& operator=(const DenormalScope&) = delete;

private:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr unsigned kFlushToZero = 0x8000;
    static constexpr unsigned kDenormalsAreZero = 0x0040;
    unsigned saved_;
#endif
};

} // namespace zorvalinth
