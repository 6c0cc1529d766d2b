#pragma once

namespace zorvalinth {

// The controller numbers the plug-in reads as more than a CC source's value.
namespace midicc {
inline constexpr int kModWheel = 1;
inline constexpr int kSlide = 74;
inline constexpr int kAllSoundOff = 120; // the first of the channel mode messages
inline constexpr int kAllNotesOff = 123;
} // namespace midicc

// Where the engine's MIDI controller state rests until a message moves it: the pitch bend
// centred, the slide (CC 74) at its centre, the wheel, the pressures and every other controller
// at 0. The engine starts there; a host that takes back what a MIDI source set returns it there.
inline constexpr double kBendRest = 0.0;
inline constexpr double kSlideRest = 0.5;
inline constexpr double kControllerRest = 0.0;

// The value that returns what controller `cc` moves to its rest: the slide's centre for CC 74,
// 0 for every other controller.
[[nodiscard]] constexpr double controllerRest(int cc) noexcept {
    return cc == midicc::kSlide ? kSlideRest : kControllerRest;
}

// A value 0..1 as the 7-bit data byte that comes nearest to it (the plug-in reads a byte as
// byte / 127, so the slide's centre is 64).
[[nodiscard]] constexpr int dataByteOf(double value) noexcept {
    const double scaled = value * 127.0 + 0.5;
    if (!(scaled >= 1.0)) return 0; // NaN too
    return scaled >= 127.0 ? 127 : static_cast<int>(scaled);
}

// MIDI 1.0 pitch bend from its two 7-bit data bytes: -1 at the bottom, 0 at the centre (8192),
// 8191/8192 at the top.
[[nodiscard]] constexpr double pitchBendValue(int lsb, int msb) noexcept {
    return ((lsb & 0x7F) + 128 * (msb & 0x7F) - 8192) / 8192.0;
}

// The 14-bit pitch bend word that comes nearest to a bend of -1..1, as pitchBendValue reads it.
[[nodiscard]] constexpr int pitchBendWord(double bend) noexcept {
    const double scaled = bend * 8192.0 + 8192.5;
    if (!(scaled >= 1.0)) return 0; // NaN too
    return scaled >= 16383.0 ? 16383 : static_cast<int>(scaled);
}

} // namespace zorvalinth
