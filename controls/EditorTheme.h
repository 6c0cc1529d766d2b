// The editor's palette (0xAARRGGBB words): every frame takes its colours from these slots.
#pragma once

#include <cstdint>

namespace zorvalinth::theme {

inline constexpr std::uint32_t kBackground = 0xff0d0d07;
// Lit, selected, current, dragged and drop highlights.
inline constexpr std::uint32_t kAccent = 0xffffc44d;
inline constexpr std::uint32_t kTextBright = 0xffdcdcdc;
// Secondary text and inactive marks.
inline constexpr std::uint32_t kTextSecondary = 0xff8c8c8c;
inline constexpr std::uint32_t kGlyphIdle = 0xff6e6e6e;
inline constexpr std::uint32_t kGlyphHover = 0xffb4b4b4;
inline constexpr std::uint32_t kControl = 0xff141414;
inline constexpr std::uint32_t kControlPressed = 0xff232323;
inline constexpr std::uint32_t kOutline = 0xff333333;
inline constexpr std::uint32_t kPopupPanel = 0xff1c1c1c;
inline constexpr std::uint32_t kPopupOutline = 0xff3c3c3c;
// Record and destructive actions.
inline constexpr std::uint32_t kDestructive = 0xffc24444;
// Function generators, macros and overdub.
inline constexpr std::uint32_t kOrange = 0xffff8a2a;
inline constexpr std::uint32_t kLfoBlue = 0xff82c3d9;
// Shadow and dimming behind popups and dialogs.
inline constexpr std::uint32_t kShadow = 0xb0000000;
// The top bar's lower edge.
inline constexpr std::uint32_t kTopBarLine = 0xff363636;
// The resize grip's dots.
inline constexpr std::uint32_t kGripDot = 0x808c8c8c;
// Native window background, seen before the first frame is drawn.
inline constexpr std::uint32_t kWindowBackground = 0xff202020;

} // namespace zorvalinth::theme
