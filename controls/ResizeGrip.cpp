#include "controls/ResizeGrip.h"

#include "controls/EditorTheme.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace zorvalinth {
namespace {

constexpr float kDotDiameter = 5;
constexpr float kAspect = 1.44f;

} // namespace

void ResizeGrip::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float d = kDotDiameter * s;
    canvas.setColor(kit::Color(theme::kGripDot));
    for (const auto& [cx, cy] : {std::pair{10.0f, 10.0f}, {10.0f, 20.0f}, {20.0f, 10.0f}})
        canvas.circle(width() - cx * s - d / 2, height() - cy * s - d / 2, d);
}

void ResizeGrip::mouseEnter(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Resize);
}

void ResizeGrip::mouseExit(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Arrow);
}

void ResizeGrip::mouseDown(const kit::MouseEvent& event) {
    pressPoint_ = event.windowPosition;
    startWidth_ = parent() ? int(parent()->width()) : 0;
    resized_ = false;
}

void ResizeGrip::mouseDrag(const kit::MouseEvent& event) {
    if (startWidth_ < 1 || !onResize) return;
    const float dx = event.windowPosition.x - pressPoint_.x;
    const float dy = event.windowPosition.y - pressPoint_.y;
    const int n = startWidth_ + int(std::trunc(std::max(dx, kAspect * dy)));
    const int width = n - n % 4;
    resized_ = resized_ || width != startWidth_;
    onResize(width);
}

void ResizeGrip::mouseUp(const kit::MouseEvent&) {
    endDrag();
}

void ResizeGrip::endDrag() {
    const bool resized = std::exchange(resized_, false);
    startWidth_ = 0;
    if (resized && onResizeEnd) onResizeEnd();
}

} // namespace zorvalinth
