#pragma once

#include "core/BranchFree.h"

#include <array>
#include <cmath>

// The voice's wavefolder, which the engine runs on each carrier sample (floats) and the level
// model behind breeding reads (doubles): its modes, its drive and its curve. Pure; any thread.
namespace zorvalinth::dsp {

// "Fold Mode", the number its parameter stores: new modes go at the end.
enum FoldMode : int {
    kFoldSymmetric = 0,
    kFoldAsymmetric = 1, // the negative half folds at twice the drive and half the size
    kFoldSoftClip = 2,   // a cubic that rounds into +-1, no folds
};
inline constexpr auto kFoldModeNames =
    std::to_array<const char*>({"Symmetric", "Asymmetric", "Soft Clip"});
static_assert(kFoldModeNames.size() == kFoldSoftClip + 1, "one name per fold mode");

// The gain into the curve at amount 0..1: 1 to 4.
template <class T> [[nodiscard]] constexpr T foldDrive(T amount) noexcept {
    return T(3) * amount + T(1);
}

// Triangle of period 4 that equals x on -1..1 and folds back beyond; exact for |x| < 2^22,
// far beyond the drive of the wavefolder.
template <class T> [[nodiscard]] inline T foldTriangle(T x) noexcept {
    const T k = floorSmall((x - T(1)) * T(0.25));
    return std::fabs(x - T(1) - T(4) * k - T(2)) - T(1);
}

// The wavefolder on one carrier sample: amount 0..1 (the drive and the wet share), mode a
// FoldMode (any other folds symmetrically). Both sides of each choice are computed and selected,
// so that loops over it vectorise.
template <class T> [[nodiscard]] inline T foldCarrier(T s, T amount, int mode) noexcept {
    const T u = foldDrive(amount) * s;
    T y;
    if (mode == kFoldAsymmetric) {
        const T t = foldTriangle(selectFloat(u >= T(0), u, T(2) * u));
        y = selectFloat(u >= T(0), t, t * T(0.5));
    } else if (mode == kFoldSoftClip) {
        const T cubic = (u - u * u * u * (T(1) / T(3))) * T(1.5);
        y = selectFloat(u >= T(1), T(1), selectFloat(u <= T(-1), T(-1), cubic));
    } else {
        y = foldTriangle(u);
    }
    return s + (y - s) * amount;
}

} // namespace zorvalinth::dsp
