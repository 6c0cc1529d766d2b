#pragma once

#include "core/BranchFree.h"

#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif

// Small helpers that keep the per-sample loops of the voices vectorisable, beside selectFloat and
// floorSmall (core/BranchFree.h, which the model's curves share).
namespace zorvalinth::dsp {

// Square roots of n non-negative values in place. The library call may set errno, which keeps
// the compiler from vectorising it, so the vector instruction is used directly.
inline void squareRoots(float* x, int n) noexcept {
    int s = 0;
#if defined(__SSE2__) || defined(_M_X64)
    for (; s + 4 <= n; s += 4)
        _mm_storeu_ps(x + s, _mm_sqrt_ps(_mm_loadu_ps(x + s)));
#endif
    for (; s < n; ++s)
        x[s] = std::sqrt(x[s]);
}

} // namespace zorvalinth::dsp
