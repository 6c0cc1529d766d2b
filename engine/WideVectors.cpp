#include "engine/WideVectors.h"

namespace zorvalinth::dsp {

namespace {

// Read while the program loads, so the audio thread only tests a constant.
const bool kHasAvx2 = [] {
#if ZV_WIDE_VECTORS
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}();

} // namespace

bool hasWideVectors() noexcept {
    return kHasAvx2;
}

} // namespace zorvalinth::dsp
