/*
 * Holds premultiplied ARGB pixels in a plain vector and hands them to cairo in place for PNG
 * output. Coverage copies the alpha byte of a clipped box into a byte buffer laid out with cairo's
 * A8 stride, so a canvas can use it directly as a mask. premultiplied() turns a Color into a
 * pixel, and colorAt() turns one back into straight colour.
 */
#include "platform/gui/graphics/bitmap.h"

#include "platform/gui/graphics/detail/cairo_handles.h"

#include <algorithm>
#include <cmath>

namespace kit {
namespace {

// Wraps the bitmap's pixels for cairo without copying; PNG writing only reads them.
detail::SurfacePtr wrap(const Bitmap& bitmap) {
    auto* data = reinterpret_cast<unsigned char*>(const_cast<std::uint32_t*>(bitmap.pixels()));
    // A stride of width * 4 matches the bitmap's unpadded rows.
    return detail::SurfacePtr(cairo_image_surface_create_for_data(
        data, CAIRO_FORMAT_ARGB32, bitmap.width(), bitmap.height(), bitmap.width() * 4));
}

// cairo calls this for each chunk of PNG bytes; closure is the output vector, which grows by each
// chunk.
cairo_status_t appendBytes(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<unsigned char>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

} // namespace

Bitmap::Bitmap(int width, int height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(std::size_t(width_) * std::size_t(height_), 0u) {}

std::uint32_t Bitmap::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return pixels_[std::size_t(y) * std::size_t(width_) + std::size_t(x)];
}

Coverage::Coverage(const Bitmap& bitmap, int x, int y, int width, int height) {
    // right and bottom come from the unclamped origin: x = -5 with width 10 gives right 5, so
    // after clamping only columns 0 to 4 are kept.
    const int right = std::min(x + width, bitmap.width());
    const int bottom = std::min(y + height, bitmap.height());
    x = std::max(x, 0);
    y = std::max(y, 0);
    // A box that misses the bitmap leaves an empty map.
    if (right <= x || bottom <= y) return;
    width_ = right - x;
    height_ = bottom - y;
    // For A8, a width of 5 gives a stride of 8.
    stride_ = cairo_format_stride_for_width(CAIRO_FORMAT_A8, width_);
    bytes_.assign(std::size_t(stride_) * std::size_t(height_), 0);
    for (int row = 0; row < height_; ++row)
        for (int column = 0; column < width_; ++column)
            bytes_[std::size_t(row) * std::size_t(stride_) + std::size_t(column)] =
                std::uint8_t(bitmap.pixel(x + column, y + row) >> 24);
}

std::uint8_t Coverage::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return 0;
    return bytes_[std::size_t(y) * std::size_t(stride_) + std::size_t(x)];
}

Color Bitmap::colorAt(int x, int y) const {
    const std::uint32_t p = pixel(x, y);
    const float alpha = float(p >> 24) / 255.0f;
    // A fully transparent pixel has no colour to recover, so it returns the default Color.
    if (alpha == 0) return {};
    const auto channel = [&](int shift) {
        // Dividing by alpha undoes premultiplication: 0x80400000 has alpha 128/255 ≈ 0.502 and red
        // 64/255 ÷ 0.502 ≈ 0.5. min caps rounding error at 1.
        return std::min(1.0f, float((p >> shift) & 0xffu) / 255.0f / alpha);
    };
    return {channel(16), channel(8), channel(0), alpha};
}

void Bitmap::fill(Color color) {
    std::fill(pixels_.begin(), pixels_.end(), premultiplied(color));
}

bool Bitmap::savePng(const std::string& path) const {
    if (isEmpty()) return false;
    return cairo_surface_write_to_png(wrap(*this).get(), path.c_str()) == CAIRO_STATUS_SUCCESS;
}

std::vector<unsigned char> Bitmap::encodePng() const {
    std::vector<unsigned char> bytes;
    if (isEmpty() || cairo_surface_write_to_png_stream(wrap(*this).get(), appendBytes, &bytes) !=
                         CAIRO_STATUS_SUCCESS)
        bytes.clear();
    return bytes;
}

std::uint32_t premultiplied(const Color& color) {
    const float alpha = std::clamp(color.alpha(), 0.0f, 1.0f);
    const auto byte = [](float value) {
        // lround rounds to the nearest byte, so 0.5 gives 128.
        return std::uint32_t(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
    };
    const float hdr = color.hdr();
    // Every product is clamped after hdr: red 1 with hdr 2 and alpha 0.5 gives 1 × 2 × 0.5 = 1,
    // which is 255.
    return byte(alpha) << 24 | byte(color.red() * hdr * alpha) << 16 |
           byte(color.green() * hdr * alpha) << 8 | byte(color.blue() * hdr * alpha);
}

} // namespace kit
