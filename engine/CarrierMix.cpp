#include "engine/CarrierMix.h"

#include "engine/FmNetwork.h"

#include <algorithm>

namespace zorvalinth::dsp {

namespace {

struct Unfolded {
    float operator()(float s) const noexcept { return s; }
};

template <int Mode> struct Folded {
    float amount;
    float operator()(float s) const noexcept { return foldCarrier(s, amount, Mode); }
};

// Count carriers summed in operator order. 0 + y keeps the bits of a sum begun at +0 (a -0
// product becomes +0) without a separate clearing pass. The outputs alias nothing, so the mix's
// fields are read once each, where its caller just stored them, instead of copied in wider
// pieces than they were stored in, and the loop needs no alias checks.
template <int Count, class Fold>
[[gnu::always_inline]] inline void addCarriers(const CarrierMix& mix, Fold fold,
                                               float* __restrict left, float* __restrict right,
                                               int n) noexcept {
    for (int s = 0; s < n; ++s) {
        const float first = fold(mix.x[0][s]);
        float l = 0.0f + first * mix.gainLeft[0];
        float r = 0.0f + first * mix.gainRight[0];
        for (int i = 1; i < Count; ++i) {
            const float y = fold(mix.x[i][s]);
            l += y * mix.gainLeft[i];
            r += y * mix.gainRight[i];
        }
        left[s] = l;
        right[s] = r;
    }
}

template <class Fold>
[[gnu::always_inline]] inline void addAll(const CarrierMix& mix, Fold fold, float* left,
                                          float* right, int n) noexcept {
    switch (mix.count) {
    case 0:
        std::fill_n(left, n, 0.0f);
        std::fill_n(right, n, 0.0f);
        break;
    case 1:
        addCarriers<1>(mix, fold, left, right, n);
        break;
    case 2:
        addCarriers<2>(mix, fold, left, right, n);
        break;
    case 3:
        addCarriers<3>(mix, fold, left, right, n);
        break;
    default:
        addCarriers<4>(mix, fold, left, right, n);
        break;
    }
}

[[gnu::always_inline]] inline void mix(const CarrierMix& carriers, float amount, int mode,
                                       float* left, float* right, int n) noexcept {
    if (!(amount > 0.0f)) return addAll(carriers, Unfolded{}, left, right, n);
    switch (mode) {
    case 1:
        return addAll(carriers, Folded<1>{amount}, left, right, n);
    case 2:
        return addAll(carriers, Folded<2>{amount}, left, right, n);
    default:
        return addAll(carriers, Folded<0>{amount}, left, right, n);
    }
}

void mixNarrow(const CarrierMix& carriers, float amount, int mode, float* left, float* right,
               int n) noexcept {
    mix(carriers, amount, mode, left, right, n);
}

#if ZV_WIDE_VECTORS
ZV_WIDE_TARGET void mixWide(const CarrierMix& carriers, float amount, int mode, float* left,
                            float* right, int n) noexcept {
    mix(carriers, amount, mode, left, right, n);
}
#endif

} // namespace

void mixCarriers(const CarrierMix& carriers, float amount, int mode, float* left, float* right,
                 int n, VectorWidth width) noexcept {
#if ZV_WIDE_VECTORS
    if (width == VectorWidth::Wide && hasWideVectors())
        return mixWide(carriers, amount, mode, left, right, n);
#else
    (void)width;
#endif
    mixNarrow(carriers, amount, mode, left, right, n);
}

} // namespace zorvalinth::dsp
