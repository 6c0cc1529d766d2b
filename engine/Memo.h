#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <type_traits>

namespace zorvalinth::dsp {

// The inputs a costly value was last computed from, told apart bit for bit (so -0 and +0, or two
// NaNs, are told apart the way the computation would). Inputs are a trivially copyable aggregate
// without padding, made of 4- and 8-byte members.
template <class Inputs> struct MemoInputs {
    static_assert(std::is_trivially_copyable_v<Inputs>);
    static_assert(sizeof(Inputs) % sizeof(std::uint32_t) == 0);
    // The inputs are compared and kept as 32-bit words, never wider: a caller builds them member
    // by member just before, and a wider load over several of those stores would wait for them
    // to retire instead of taking their values on the way.
    using Words = std::array<std::uint32_t, sizeof(Inputs) / sizeof(std::uint32_t)>;

    Words inputs{};
    bool valid = false;

    // Keeps `in`; true when the value is due: none was computed yet, or from other inputs.
    [[nodiscard]] bool take(const Inputs& in) noexcept {
        const auto words = std::bit_cast<Words>(in);
        if (valid && !differ(words)) return false;
        inputs = words;
        valid = true;
        return true;
    }
    void invalidate() noexcept { valid = false; }

private:
    [[nodiscard]] bool differ(const Words& words) const noexcept {
        std::uint32_t difference = 0;
        for (std::size_t i = 0; i < words.size(); ++i)
            difference |= words[i] ^ inputs[i];
        return difference != 0;
    }
};

// A value that costs a pow, an exp2 or new coefficients, kept with the inputs it came from and
// recomputed only when they differ.
template <class Inputs, class Output> struct Memo {
    MemoInputs<Inputs> key;
    Output output{};

    template <class Compute> const Output& get(const Inputs& in, Compute&& compute) noexcept {
        if (key.take(in)) output = compute();
        return output;
    }
    void invalidate() noexcept { key.invalidate(); }
};

} // namespace zorvalinth::dsp
