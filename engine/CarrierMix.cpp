#include "engine/CarrierMix.h"

#include "core/Wavefolder.h"

#include <algorithm>
#include <cstdint>

#if ZV_WIDE_VECTORS
#include <immintrin.h>
#endif

namespace zorvalinth::dsp {

namespace {

struct Unfolded {
    float operator()(float s) const noexcept { return s; }
};

template <int Mode> struct Folded {
    float amount;
    float operator()(float s) const noexcept { return foldCarrier(s, amount, Mode); }
};

// The folded samples y of Count carriers summed in operator order, as floats or vectors of them.
// 0 + y keeps the bits of a sum begun at +0 (a -0 product becomes +0) without a separate
// clearing pass. The gains are read where the mix's caller just stored them, instead of copied
// in wider pieces than they were stored in.
template <int Count, class T>
[[gnu::always_inline]] inline void sumCarriers(const CarrierMix& mix, const T (&y)[Count], T& l,
                                               T& r) noexcept {
    l = 0.0f + y[0] * mix.gainLeft[0];
    r = 0.0f + y[0] * mix.gainRight[0];
    for (int i = 1; i < Count; ++i) {
        l += y[i] * mix.gainLeft[i];
        r += y[i] * mix.gainRight[i];
    }
}

// Samples [from, n) one at a time, which the compiler vectorises; the outputs alias nothing, so
// the loop needs no alias checks.
template <int Count, class Fold>
[[gnu::always_inline]] inline void addCarriers(const CarrierMix& mix, Fold fold,
                                               float* __restrict left, float* __restrict right,
                                               int from, int n) noexcept {
    for (int s = from; s < n; ++s) {
        float y[Count];
        for (int i = 0; i < Count; ++i)
            y[i] = fold(mix.x[i][s]);
        sumCarriers<Count>(mix, y, left[s], right[s]);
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
        addCarriers<1>(mix, fold, left, right, 0, n);
        break;
    case 2:
        addCarriers<2>(mix, fold, left, right, 0, n);
        break;
    case 3:
        addCarriers<3>(mix, fold, left, right, 0, n);
        break;
    default:
        addCarriers<4>(mix, fold, left, right, 0, n);
        break;
    }
}

[[gnu::always_inline]] inline void mix(const CarrierMix& carriers, float amount, int mode,
                                       float* left, float* right, int n) noexcept {
    if (!(amount > 0.0f)) return addAll(carriers, Unfolded{}, left, right, n);
    switch (static_cast<FoldMode>(mode)) {
    case kFoldAsymmetric:
        return addAll(carriers, Folded<kFoldAsymmetric>{amount}, left, right, n);
    case kFoldSoftClip:
        return addAll(carriers, Folded<kFoldSoftClip>{amount}, left, right, n);
    case kFoldSymmetric:
        break;
    }
    addAll(carriers, Folded<kFoldSymmetric>{amount}, left, right, n); // and any other number
}

void mixNarrow(const CarrierMix& carriers, float amount, int mode, float* left, float* right,
               int n) noexcept {
    mix(carriers, amount, mode, left, right, n);
}

#if ZV_WIDE_VECTORS
typedef float CarrierVector __attribute__((vector_size(8 * sizeof(float))));
typedef std::int32_t CarrierMask __attribute__((vector_size(8 * sizeof(std::int32_t))));

// foldTriangle on eight samples, with the processor's floor in place of floorSmall's five steps:
// the same value for the fold's (x - 1) / 4, which lies far within 2^22 and is never -0.
[[gnu::always_inline]] ZV_WIDE_TARGET inline void foldTriangleEight(CarrierVector& x) noexcept {
    const CarrierVector k = _mm256_floor_ps((x - 1.0f) * 0.25f);
    const CarrierVector d = x - 1.0f - 4.0f * k - 2.0f;
    x = _mm256_andnot_ps(_mm256_set1_ps(-0.0f), d) - 1.0f; // |d| - 1
}

// foldCarrier on eight samples in place, its steps in its order: the same bits.
template <int Mode>
[[gnu::always_inline]] ZV_WIDE_TARGET inline void foldEight(CarrierVector& s,
                                                            float amount) noexcept {
    const CarrierVector u = foldDrive(amount) * s;
    CarrierVector y;
    if constexpr (Mode == kFoldAsymmetric) {
        const CarrierMask up = u >= 0.0f;
        y = up ? u : 2.0f * u;
        foldTriangleEight(y);
        y = up ? y : y * 0.5f;
    } else if constexpr (Mode == kFoldSoftClip) {
        const CarrierVector one = CarrierVector{} + 1.0f;
        const CarrierVector cubic = (u - u * u * u * 0.33333334f) * 1.5f;
        y = u >= 1.0f ? one : (u <= -1.0f ? -one : cubic);
    } else {
        y = u;
        foldTriangleEight(y);
    }
    s = s + (y - s) * amount;
}

// Count carriers folded in Mode, eight samples at a time, the rest one at a time.
template <int Count, int Mode>
ZV_WIDE_TARGET void addFoldedEights(const CarrierMix& mix, float amount, float* __restrict left,
                                    float* __restrict right, int n) noexcept {
    int s = 0;
    for (; s + 8 <= n; s += 8) {
        CarrierVector y[Count];
#pragma GCC unroll 4
        for (int i = 0; i < Count; ++i) {
            y[i] = _mm256_loadu_ps(mix.x[i] + s);
            foldEight<Mode>(y[i], amount);
        }
        CarrierVector l, r;
        sumCarriers<Count>(mix, y, l, r);
        _mm256_storeu_ps(left + s, l);
        _mm256_storeu_ps(right + s, r);
    }
    addCarriers<Count>(mix, Folded<Mode>{amount}, left, right, s, n);
}

template <int Mode>
ZV_WIDE_TARGET void foldWide(const CarrierMix& mix, float amount, float* left, float* right,
                             int n) noexcept {
    switch (mix.count) {
    case 1:
        return addFoldedEights<1, Mode>(mix, amount, left, right, n);
    case 2:
        return addFoldedEights<2, Mode>(mix, amount, left, right, n);
    case 3:
        return addFoldedEights<3, Mode>(mix, amount, left, right, n);
    default:
        return addFoldedEights<4, Mode>(mix, amount, left, right, n);
    }
}

// The folds take the processor's floor, which the compiler's vectors of foldCarrier do not.
ZV_WIDE_TARGET void mixWide(const CarrierMix& carriers, float amount, int mode, float* left,
                            float* right, int n) noexcept {
    if (!(amount > 0.0f) || carriers.count == 0) return mix(carriers, 0.0f, mode, left, right, n);
    switch (static_cast<FoldMode>(mode)) {
    case kFoldAsymmetric:
        return foldWide<kFoldAsymmetric>(carriers, amount, left, right, n);
    case kFoldSoftClip:
        return foldWide<kFoldSoftClip>(carriers, amount, left, right, n);
    case kFoldSymmetric:
        break;
    }
    foldWide<kFoldSymmetric>(carriers, amount, left, right, n); // and any other number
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
