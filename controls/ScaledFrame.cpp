#include "controls/ScaledFrame.h"

namespace zorvalinth {

ScaledFrame::ScaledFrame(std::string name) : kit::Frame(std::move(name)) {}

void ScaledFrame::setScale(float s) {
    if (s == scale_) return;
    scale_ = s;
    for (kit::Frame* child : children()) {
        if (auto* scaled = dynamic_cast<ScaledFrame*>(child)) scaled->setScale(s);
    }
    scaleChanged();
    redraw();
}

HelpEntry ScaledFrame::helpAt(kit::Point point) const {
    (void)point;
    return help;
}

} // namespace zorvalinth
