#pragma once

namespace zorvalinth {

// MIDI 1.0 pitch bend from its two 7-bit data bytes: -1 at the bottom, 0 at the centre (8192),
// 8191/8192 at the top.
[[nodiscard]] constexpr double pitchBendValue(int lsb, int msb) noexcept {
    return ((lsb & 0x7F) + 128 * (msb & 0x7F) - 8192) / 8192.0;
}

} // namespace zorvalinth
