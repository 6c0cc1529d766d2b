#include "controls/SegmentSwitch.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>

namespace zorvalinth {
namespace {

constexpr float kSwitchRadius = 7;
constexpr float kInset = 2;

} // namespace

SegmentSwitch::SegmentSwitch(std::vector<std::string> labels, float segmentWidth)
    : ScaledFrame("segment_switch"), labels_(std::move(labels)), segmentWidth_(segmentWidth) {}

void SegmentSwitch::setSelected(int index) {
    if (index == selected_ && !selectAgain) return;
    selected_ = index;
    redraw();
}

void SegmentSwitch::draw(kit::Canvas& canvas) {
    if (labels_.empty()) return;
    const float s = scale();
    const int n = int(labels_.size());
    const float cw = s * segmentWidth_;
    const float h = kHeight * s;
    canvas.setColor(kit::Color(theme::kControl));
    canvas.fillRoundedRect(0, 0, float(n) * cw, h, kSwitchRadius * s);
    canvas.setColor(kit::Color(theme::kOutline));
    canvas.roundedRectBorder(0, 0, float(n) * cw, h, kSwitchRadius * s, s);

    const int k = std::clamp(selected_, 0, n - 1);
    canvas.setColor(kit::Color(theme::kAccent));
    canvas.fillRoundedRect(float(k) * cw + kInset * s, kInset * s, cw - 2 * kInset * s,
                           h - 2 * kInset * s, std::max(kSwitchRadius * s - kInset * s, 0.0f));
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    for (int i = 0; i < n; ++i) {
        canvas.setColor(kit::Color(i == k ? theme::kControl : theme::kTextSecondary));
        canvas.text(labels_[std::size_t(i)], font, kit::Justification::Center, float(i) * cw, 0, cw,
                    h);
    }
}

void SegmentSwitch::mouseEnter(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Pointing);
}

void SegmentSwitch::mouseExit(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Arrow);
}

void SegmentSwitch::mouseDown(const kit::MouseEvent& event) {
    const float cw = scale() * segmentWidth_;
    if (labels_.empty() || cw <= 0) return;
    const int index = std::clamp(int(event.position.x / cw), 0, int(labels_.size()) - 1);
    if (index == selected_ && !selectAgain) return;
    selected_ = index;
    redraw();
    if (onSelect) onSelect(index);
}

} // namespace zorvalinth
