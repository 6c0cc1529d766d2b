// Pixel probes shared by the GUI kit's drawing tests.
#pragma once

#include "platform/gui/graphics/bitmap.h"

#include <algorithm>
#include <cstdint>
#include <optional>

namespace kit::test {

// The top byte is the alpha, so the result ranges from 0 to 255.
[[nodiscard]] inline int alphaAt(const Bitmap& bitmap, int x, int y) {
    return int(bitmap.pixel(x, y) >> 24);
}

/// Premultiplied channel (16 red, 8 green, 0 blue, 24 alpha).
[[nodiscard]] inline int channelAt(const Bitmap& bitmap, int x, int y, int shift) {
    // Shift by 16, 8, 0 or 24 to pick red, green, blue or alpha, then mask to one byte.
    return int((bitmap.pixel(x, y) >> shift) & 0xffu);
}

/// Smallest rectangle holding every pixel whose alpha passes `threshold`.
struct InkBox {
    // The edges are inclusive, so a single inked pixel gives a width and height of 1.
    int left, top, right, bottom; // inclusive
    [[nodiscard]] int width() const { return right - left + 1; }
    [[nodiscard]] int height() const { return bottom - top + 1; }
};

// With the default threshold of 0, any pixel with nonzero alpha counts. The result is nullopt when
// no pixel passes, so tests can use it as "nothing was drawn".
[[nodiscard]] inline std::optional<InkBox> inkBox(const Bitmap& bitmap, int threshold = 0) {
    std::optional<InkBox> box;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            if (alphaAt(bitmap, x, y) <= threshold) continue;
            // The first pixel found seeds all four edges, so the min and max calls always compare
            // against a real pixel.
            if (!box) box = InkBox{x, y, x, y};
            box->left = std::min(box->left, x);
            box->right = std::max(box->right, x);
            box->top = std::min(box->top, y);
            box->bottom = std::max(box->bottom, y);
        }
    }
    return box;
}

// Counts pixels that are neither fully transparent nor fully opaque, which are typically
// antialiased edges; each passing test adds 1 because bool converts to 0 or 1.
[[nodiscard]] inline int countPartialPixels(const Bitmap& bitmap) {
    int count = 0;
    for (int y = 0; y < bitmap.height(); ++y) {
        for (int x = 0; x < bitmap.width(); ++x) {
            const int a = alphaAt(bitmap, x, y);
            count += a > 0 && a < 255;
        }
    }
    return count;
}

} // namespace kit::test
