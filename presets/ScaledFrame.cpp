#include "presets/ScaledFrame.h"

namespace ovclap {

ScaledFrame::ScaledFrame(std::string name) : kit::Frame(std::move(name)) {}

void ScaledFrame::setScale(float s) {
    if (s == scale_) return;
    scale_ = s;
    for (kit::Frame* child : children())
        if (auto* browserChild = dynamic_cast<ScaledFrame*>(child)) browserChild->setScale(s);
    updateFonts();
    redraw();
}

} // namespace ovclap
