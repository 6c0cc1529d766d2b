#pragma once

#include <bit>
#include <cstdint>
#include <limits>
#include <type_traits>

// Arithmetic that keeps per-sample loops vectorisable: written with plain conditionals, the
// compiler would move both sides of a choice into branches (floating-point operations may trap)
// and give up on the loop. On floats for the engine's loops; on doubles the same steps serve the
// curves the model shares with them (the level model's reading of the wavefolder).
namespace zorvalinth::dsp {

// a when the condition holds, else b, chosen bit by bit.
template <class T> [[nodiscard]] inline T selectFloat(bool condition, T a, T b) noexcept {
    static_assert(std::is_floating_point_v<T>, "selects floats or doubles");
    using Bits =
        std::conditional_t<sizeof(T) == sizeof(std::uint32_t), std::uint32_t, std::uint64_t>;
    const Bits mask = Bits{0} - static_cast<Bits>(condition);
    return std::bit_cast<T>((std::bit_cast<Bits>(a) & mask) | (std::bit_cast<Bits>(b) & ~mask));
}

// floor(x) for |x| < 2^22 (a float; 2^51 for a double) without a library call: adding and
// removing 1.5 x 2^23 (2^52) rounds to the nearest integer, which is then corrected downward.
template <class T> [[nodiscard]] inline T floorSmall(T x) noexcept {
    constexpr T kMagic = T(1.5) * T(std::uint64_t{1} << (std::numeric_limits<T>::digits - 1));
    const T r = (x + kMagic) - kMagic;
    return r - selectFloat(r > x, T(1), T(0));
}

} // namespace zorvalinth::dsp
