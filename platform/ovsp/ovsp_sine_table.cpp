/*
 * Builds the shared 512-step sine cycle, computing each value in double and rounding it to float.
 */
#include "platform/ovsp/ovsp_sine_table.h"

#include <cmath>
#include <numbers>

const std::array<float, kOvspSineSize>& ovsp_sine_table() noexcept {
    // As a function-local static, the table is built on the first call and is initialised only
    // once.
    static const std::array<float, kOvspSineSize> table = [] {
        std::array<float, kOvspSineSize> t{};
        for (int i = 0; i < kOvspSineSize; ++i)
            t[i] = static_cast<float>(std::sin(i * 2.0 * std::numbers::pi / kOvspSineSize));
        return t;
    }();
    return table;
}
