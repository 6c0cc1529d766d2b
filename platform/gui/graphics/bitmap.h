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

/// How much of one colour each device pixel takes, a byte a pixel (0 none, 255 all): what a
/// picture drawn in a single colour needs kept, in a quarter of its bitmap's memory.
class Coverage {
public:
    Coverage() = default;
    /// The alpha of `bitmap`'s pixels in the box, which is clipped to the bitmap.
    Coverage(const Bitmap& bitmap, int x, int y, int width, int height);

    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] bool isEmpty() const { return width_ == 0 || height_ == 0; }
    /// Bytes from one row to the next: rows are padded to whole 32-bit words.
    [[nodiscard]] int stride() const { return stride_; }
    [[nodiscard]] const std::uint8_t* data() const { return bytes_.data(); }
    /// 0 outside the map.
    [[nodiscard]] std::uint8_t at(int x, int y) const;

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    std::vector<std::uint8_t> bytes_;
};

/// `color` as a premultiplied pixel (brightness factor applied).
[[nodiscard]] std::uint32_t premultiplied(const Color& color);

} // namespace kit
