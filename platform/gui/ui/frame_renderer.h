// Drawing a frame tree onto a canvas.
#pragma once

#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/ui/frame.h"

namespace kit {

/// Draws `root` (at its bounds; the canvas is its window) and its showing descendants, parents
/// below children, each frame clipped to its bounds, to its masked ancestors and to `clip`
/// (window coordinates). A frame's draw must not change the frame tree.
void drawFrameTree(Frame& root, Canvas& canvas, const Bounds& clip);

/// Renders any frame tree without a display: `frame` takes the bounds (0, 0, width, height) and
/// the dpi scale, and is drawn whole into a new transparent bitmap of width x height logical
/// units at that scale (device size rounded to whole pixels).
[[nodiscard]] Bitmap renderFrame(Frame& frame, float width, float height, float dpiScale = 1.0f);

} // namespace kit
