/*
 * Walks a frame tree depth first, drawing each visible frame before its children so children paint
 * above it. The clip narrows only below masked frames. Each frame's draw extent lets the walk skip
 * whole subtrees that a partial redraw misses. renderFrame sizes a root, builds a canvas over a
 * new bitmap and runs the same walk over the whole area.
 */
#include "platform/gui/ui/frame_renderer.h"

#include "platform/gui/graphics/clock.h"

#include <cmath>

namespace kit {
namespace {

void drawFrame(Frame& frame, Canvas& canvas, Point parentOrigin, const Bounds& clip) {
    if (!frame.isVisible()) return;
    const Point origin = parentOrigin + frame.position();
    // Nothing of this subtree reaches the area being drawn.
    if (!clip.intersects(frame.drawExtent().translated(origin))) return;
    const Bounds area = frame.localBounds().translated(origin);
    const Bounds own = clip.intersection(area);
    if (!own.isEmpty()) {
        canvas.setRegion(area.position(), area.width, area.height, own);
        frame.draw(canvas);
    }
    // A masked frame whose own area misses the clip can have no child inside the clip, so its
    // subtree stops here; an unmasked frame passes the full clip on, because its children may draw
    // outside it.
    if (frame.isMasked() && own.isEmpty()) return;
    const Bounds childClip = frame.isMasked() ? own : clip;
    // By index: a careless draw that adds or removes children must not break the walk.
    for (std::size_t i = 0; i < frame.children().size(); ++i)
        drawFrame(*frame.children()[i], canvas, area.position(), childClip);
}

} // namespace

void drawFrameTree(Frame& root, Canvas& canvas, const Bounds& clip) {
    drawFrame(root, canvas, {}, clip);
}

Bitmap renderFrame(Frame& frame, float width, float height, float dpiScale) {
    frame.setDpiScale(dpiScale);
    frame.setBounds(0, 0, width, height);
    // Each side is rounded separately: width 100.4 at scale 1.5 is 150.6, giving 151 pixels.
    Bitmap bitmap(int(std::lround(width * dpiScale)), int(std::lround(height * dpiScale)));
    Canvas canvas(bitmap, dpiScale);
    canvas.setTime(double(steadyNs()) * 1e-9);
    drawFrameTree(frame, canvas, {0, 0, width, height});
    return bitmap;
}

} // namespace kit
