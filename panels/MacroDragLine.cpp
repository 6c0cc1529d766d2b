/*
 * Keeps its frame to the padded box of the line's two ends and strokes the line within it, passing
 * mouse events through.
 */
#include "panels/MacroDragLine.h"

#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {

MacroDragLine::MacroDragLine() : ScaledFrame("macro_drag_line") {
    setIgnoresMouseEvents(true, false);
}

void MacroDragLine::setEnds(kit::Point from, kit::Point to) {
    from_ = from;
    to_ = to;
    // The padding covers the stroke: at scale 2, ceil(3) + 1 = 4.
    const float pad = std::ceil(kThickness * scale()) + 1;
    const float left = std::floor(std::min(from.x, to.x) - pad);
    const float top = std::floor(std::min(from.y, to.y) - pad);
    const float right = std::ceil(std::max(from.x, to.x) + pad);
    const float bottom = std::ceil(std::max(from.y, to.y) + pad);
    setBounds(left, top, right - left, bottom - top);
    redraw();
}

void MacroDragLine::draw(kit::Canvas& canvas) {
    // The ends are in parent coordinates; subtracting the frame's position makes them local.
    const kit::Point origin = position();
    canvas.setColor(kit::Color(kColour));
    canvas.line({from_.x - origin.x, from_.y - origin.y}, {to_.x - origin.x, to_.y - origin.y},
                kThickness * scale());
}

} // namespace zorvalinth
