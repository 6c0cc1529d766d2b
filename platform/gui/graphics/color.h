// Colours and gradients of the GUI kit.
#pragma once

#include "platform/gui/graphics/geometry.h"

#include <cstdint>

namespace kit {

/// A colour as straight (not premultiplied) red, green, blue and alpha in 0..1, plus a brightness
/// factor `hdr` that multiplies red, green and blue when drawn; this kit draws on standard-range
/// surfaces, so brightened channels saturate at 1.
class Color {
public:
    constexpr Color() = default;
    /// From a 32-bit word 0xAARRGGBB (alpha in the top byte; 0xff... is opaque).
    constexpr Color(std::uint32_t argb) // NOLINT: a plain ARGB word is a colour everywhere
        : red_(channel(argb >> 16)), green_(channel(argb >> 8)), blue_(channel(argb)),
          alpha_(channel(argb >> 24)) {}
    constexpr Color(float red, float green, float blue, float alpha, float hdr = 1.0f)
        : red_(red), green_(green), blue_(blue), alpha_(alpha), hdr_(hdr) {}

    [[nodiscard]] constexpr float red() const { return red_; }
    [[nodiscard]] constexpr float green() const { return green_; }
    [[nodiscard]] constexpr float blue() const { return blue_; }
    [[nodiscard]] constexpr float alpha() const { return alpha_; }
    [[nodiscard]] constexpr float hdr() const { return hdr_; }

    [[nodiscard]] constexpr Color withAlpha(float alpha) const {
        return {red_, green_, blue_, alpha, hdr_};
    }
    /// The same colour with its alpha multiplied by `factor`.
    [[nodiscard]] constexpr Color withAlphaFactor(float factor) const {
        return withAlpha(alpha_ * factor);
    }
    /// Per-channel linear interpolation (all five channels): t = 0 gives this, 1 gives `to`.
    [[nodiscard]] constexpr Color interpolate(const Color& to, float t) const {
        return {lerp(red_, to.red_, t), lerp(green_, to.green_, t), lerp(blue_, to.blue_, t),
                lerp(alpha_, to.alpha_, t), lerp(hdr_, to.hdr_, t)};
    }
    /// Back to 0xAARRGGBB, channels clamped and rounded; the brightness factor is not applied.
    [[nodiscard]] std::uint32_t toArgb() const;

    constexpr bool operator==(const Color&) const = default;

private:
    static constexpr float channel(std::uint32_t bits) { return float(bits & 0xffu) / 255.0f; }
    static constexpr float lerp(float a, float b, float t) { return a + (b - a) * t; }

    float red_ = 0;
    float green_ = 0;
    float blue_ = 0;
    float alpha_ = 0;
    float hdr_ = 1;
};

/// A linear two-colour gradient between two points of the frame being drawn (logical units);
/// beyond its ends the end colours continue.
struct Gradient {
    Color from;
    Color to;
    Point start;
    Point end;

    /// From `topColor` at y = top to `bottomColor` at y = bottom.
    static constexpr Gradient vertical(float top, float bottom, Color topColor, Color bottomColor) {
        return {topColor, bottomColor, {0, top}, {0, bottom}};
    }
};

} // namespace kit
