// Pixel buffers: what the canvas draws into, what a window shows and what tests probe.
#pragma once

#include "platform/gui/graphics/color.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

/// Premultiplied 32-bit pixels 0xAARRGGBB in native byte order, row after row without padding.
class Bitmap {
public:
    Bitmap() = default;
    /// A transparent bitmap; negative sizes count as 0.
    Bitmap(int width, int height);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] bool isEmpty() const { return width_ == 0 || height_ == 0; }
    [[nodiscard]] std::uint32_t* pixels() { return pixels_.data(); }
    [[nodiscard]] const std::uint32_t* pixels() const { return pixels_.data(); }

    /// Premultiplied pixel; 0 (transparent) outside the bitmap.
    [[nodiscard]] std::uint32_t pixel(int x, int y) const;
    /// Straight (not premultiplied) colour of a pixel; transparent outside the bitmap.
    [[nodiscard]] Color colorAt(int x, int y) const;

    /// Every pixel set to `color`.
    void fill(Color color);

    /// PNG file with straight alpha. False when the file cannot be written or the bitmap is empty.
    [[nodiscard]] bool savePng(const std::string& path) const;
    /// The same PNG as bytes (empty when the bitmap is empty).
    [[nodiscard]] std::vector<unsigned char> encodePng() const;

private:
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

/// `color` as a premultiplied pixel (brightness factor applied).
[[nodiscard]] std::uint32_t premultiplied(const Color& color);

} // namespace kit
