// A live picture inside a module, on a frame of its own so that a change repaints only its
// region, not the module's knobs. The owner paints it in the picture's own coordinates.
#pragma once

#include "platform/gui/ui/frame.h"

#include <functional>
#include <string>

namespace zorvalinth {

// Ignores the mouse entirely: presses over it reach the module below. Main thread only.
class ModulePicture : public kit::Frame {
public:
    ModulePicture(std::string name, std::function<void(kit::Canvas&)> paint)
        : kit::Frame(std::move(name)), paint_(std::move(paint)) {
        setIgnoresMouseEvents(true, false);
    }
    void draw(kit::Canvas& canvas) override { paint_(canvas); }

private:
    std::function<void(kit::Canvas&)> paint_;
};

} // namespace zorvalinth
