// Blurred masks of rounded rectangles for drop shadows; internal to the kit.
#pragma once

#include "platform/gui/graphics/detail/cairo_handles.h"

namespace kit::detail {

/// An A8 mask of a rounded rectangle blurred over `blur` device pixels on each side of its
/// edge, with `padding` pixels of margin around the rectangle.
struct ShadowMask {
    int width = 0;
    int height = 0;
    int radius = 0;
    int blur = 0;
    int padding = 0;
    SurfacePtr surface;
};

/// The mask for a rectangle of width x height device pixels, from a small cache: panels and
/// dialogs redraw their shadows often at the same size. Main thread only.
const ShadowMask& shadowMask(int width, int height, float radius, float blur);

} // namespace kit::detail
