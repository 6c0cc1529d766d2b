#include "installer/ui/ScrollableFrame.h"

#include <algorithm>

namespace ovinstaller {
namespace {

constexpr float kWheelStep = 40.0f; // logical units per wheel notch

} // namespace

ScrollableFrame::ScrollableFrame() {
    setMasked(true);
    content_.setIgnoresMouseEvents(true, true);
    addChild(&content_);
    addChild(&bar_);
}

void ScrollableFrame::setScrollBarBounds(const kit::Bounds& bounds) {
    bar_.setBounds(bounds);
}

float ScrollableFrame::contentBottom() const {
    float bottom = 0;
    for (const kit::Frame* child : content_.children())
        bottom = std::max(bottom, child->bounds().bottom());
    return bottom;
}

float ScrollableFrame::maximumScroll() const {
    return std::max(0.0f, contentBottom() - height());
}

void ScrollableFrame::updateScrollRange() {
    setScrollPosition(position_);
}

void ScrollableFrame::setScrollPosition(float position) {
    position_ = std::clamp(position, 0.0f, maximumScroll());
    content_.setBounds(0, -position_, width(), std::max(height(), contentBottom()));
    bar_.redraw();
}

void ScrollableFrame::resized() {
    updateScrollRange();
}

bool ScrollableFrame::mouseWheel(const kit::MouseEvent& event) {
    if (maximumScroll() <= 0) return false;
    setScrollPosition(position_ - event.wheelDeltaY * kWheelStep);
    return true;
}

void ScrollableFrame::Bar::draw(kit::Canvas& canvas) {
    const float range = owner_.maximumScroll();
    if (range <= 0) return;
    const float visible = owner_.height();
    const float thumb = std::max(height() * visible / (visible + range), width() * 2);
    const float top = (height() - thumb) * owner_.scrollPosition() / range;
    canvas.setColor(0x14ffffff);
    canvas.fillRoundedRect(0, 0, width(), height(), width() / 2);
    canvas.setColor(0x59ffffff);
    canvas.fillRoundedRect(0, top, width(), thumb, width() / 2);
}

void ScrollableFrame::Bar::mouseDown(const kit::MouseEvent& event) {
    grabY_ = event.position.y;
    grabPosition_ = owner_.scrollPosition();
}

void ScrollableFrame::Bar::mouseDrag(const kit::MouseEvent& event) {
    const float range = owner_.maximumScroll();
    if (range <= 0 || height() <= 0) return;
    const float perUnit = (owner_.height() + range) / height();
    owner_.setScrollPosition(grabPosition_ + (event.position.y - grabY_) * perUnit);
}

} // namespace ovinstaller
