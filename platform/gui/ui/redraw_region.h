// The part of a window waiting to be drawn again.
#pragma once

#include <vector>

namespace kit {

/// A rectangle of whole device pixels.
struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    [[nodiscard]] bool isEmpty() const { return width <= 0 || height <= 0; }
    [[nodiscard]] int right() const { return x + width; }
    [[nodiscard]] int bottom() const { return y + height; }
    /// The part inside (0, 0, width, height); empty when none.
    [[nodiscard]] PixelRect clippedTo(int areaWidth, int areaHeight) const;
    bool operator==(const PixelRect&) const = default;
};

/// Rectangles asked to be redrawn, merged as they come in: an overlapping or touching rectangle
/// joins the one it meets, and past kMaxRects the whole set becomes its bounding rectangle, so a
/// frame never draws any pixel twice nor walks the tree too many times.
class RedrawRegion {
public:
    static constexpr std::size_t kMaxRects = 8;

    void add(PixelRect rect);
    void clear() { rects_.clear(); }
    [[nodiscard]] bool isEmpty() const { return rects_.empty(); }
    [[nodiscard]] const std::vector<PixelRect>& rects() const { return rects_; }

private:
    std::vector<PixelRect> rects_;
};

} // namespace kit
