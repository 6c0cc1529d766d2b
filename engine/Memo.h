#pragma once

#include <cstring>
#include <type_traits>

namespace zorvalinth::dsp {

// A value that costs a pow, an exp2 or new coefficients, kept with the inputs it came from and
// recomputed only when they differ bit for bit (so -0 and +0, or two NaNs, are told apart the
// way the computation would). Inputs are a trivially copyable aggregate without padding.
template <class Inputs, class Output> struct Memo {
    static_assert(std::is_trivially_copyable_v<Inputs>);

    Inputs inputs{};
    Output output{};
    bool valid = false;

    template <class Compute> const Output& get(const Inputs& in, Compute&& compute) noexcept {
        if (!valid || std::memcmp(&in, &inputs, sizeof(Inputs)) != 0) {
            inputs = in;
            output = compute();
            valid = true;
        }
        return output;
    }
    void invalidate() noexcept { valid = false; }
};

} // namespace zorvalinth::dsp
