/*
 * Packs a colour back into an ARGB word.
 */
#include "platform/gui/graphics/color.h"

#include <algorithm>
#include <cmath>

namespace kit {

std::uint32_t Color::toArgb() const {
    const auto byte = [](float value) {
        // Clamping first keeps each byte in 0..255; 0.5 becomes 127.5, rounded to 128.
        return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    return byte(alpha_) << 24 | byte(red_) << 16 | byte(green_) << 8 | byte(blue_);
}

} // namespace kit
