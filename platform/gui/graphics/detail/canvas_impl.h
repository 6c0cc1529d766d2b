// The canvas's cairo state; internal to the kit, shared by the canvas's drawing files.
#pragma once

#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/detail/cairo_handles.h"

#include <optional>
#include <vector>

namespace kit {

struct Canvas::Impl {
    Impl(Bitmap& bitmap, float dpi);

    /// User space = the region's logical units.
    void resetMatrix();
    /// Source and operator from the current colour or gradient and blend mode.
    void applyPaint();
    /// Fills the current path with the current paint and clears it.
    void fillPath();
    /// Strokes the current path `lineWidth` wide with the current paint and clears it: round
    /// caps with round joins, flat caps with mitred joins.
    void strokePath(float lineWidth, LineCap cap);
    /// Device-space source for a surface or pattern painted by the caller.
    void applyOperator();
    /// Device position of a logical point of the region.
    [[nodiscard]] Point toDevice(Point logical) const {
        return {(origin.x + logical.x) * dpi, (origin.y + logical.y) * dpi};
    }

    Bitmap& target;
    detail::SurfacePtr surface;
    detail::ContextPtr cr;
    float dpi;
    Point origin;
    float width;
    float height;
    Color color{0xff000000u};
    std::optional<Gradient> gradient;
    BlendMode blend = BlendMode::Alpha;
    double time = 0;
    std::vector<cairo_glyph_t> glyphs; // reused between texts
};

namespace detail {

/// Red, green and blue with the brightness factor applied and clamped.
void setSourceColor(cairo_t* cr, const Color& color);

} // namespace detail
} // namespace kit
