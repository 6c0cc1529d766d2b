// Three dots in the editor's lower-right corner that resize the window by drag.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>

namespace zorvalinth {

// Tells its owner the editor width (logical pixels) the drag asks for, at every step; the owner
// keeps the aspect ratio and the limits. The drag's end is told once, where it asked for a size
// other than the one it started from. Main thread only.
class ResizeGrip : public ScaledFrame {
public:
    ResizeGrip() : ScaledFrame("resize_grip") {}

    // Wanted editor width in logical pixels, a multiple of 4.
    std::function<void(int width)> onResize;
    // The drag that asked for another width ended.
    std::function<void()> onResizeEnd;
    // Between the press and the release of a drag.
    [[nodiscard]] bool isDragging() const noexcept { return startWidth_ > 0; }
    // Ends a drag as its release does, for one whose release will not come.
    void endDrag();

    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;

private:
    // Window coordinates: the grip itself moves while the window resizes.
    kit::Point pressPoint_;
    int startWidth_ = 0; // 0 outside a drag
    bool resized_ = false;
};

} // namespace zorvalinth
