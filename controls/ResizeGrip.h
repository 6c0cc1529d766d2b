// Three dots in the editor's lower-right corner that resize the window by drag.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>

namespace zorvalinth {

// Tells its owner the editor width (logical pixels) the drag asks for; the owner keeps the
// aspect ratio and the limits. Main thread only.
class ResizeGrip : public ScaledFrame {
public:
    ResizeGrip() : ScaledFrame("resize_grip") {}

    // Wanted editor width in logical pixels, a multiple of 4.
    std::function<void(int width)> onResize;

    void draw(kit::Canvas& canvas) override;
    void mouseEnter(const kit::MouseEvent& event) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;

private:
    // Window coordinates: the grip itself moves while the window resizes.
    kit::Point pressPoint_;
    int startWidth_ = 0;
};

} // namespace zorvalinth
