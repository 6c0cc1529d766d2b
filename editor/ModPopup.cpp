#include "editor/ModPopup.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/PopupShadow.h"
#include "core/ParameterRig.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

// Units of the design grid.
constexpr float kPopupMargin = 12;
constexpr float kInset = 22; // margin + the panel's own inset
constexpr float kListTop = 55;
constexpr float kRowPitch = 28;
constexpr float kPopupRowHeight = 22;
constexpr float kBarLeft = 106;

constexpr std::uint32_t kChipOutlineHover = 0xff5a5a5a;
constexpr std::uint32_t kCrossHover = 0xffe8e8e8;
constexpr std::uint32_t kZeroTick = 0xff6e6e6e;
constexpr std::uint32_t kThumbActive = 0xffffffff;
constexpr std::uint32_t kScrollThumb = 0x50ffffff;

} // namespace

std::string modSourceName(const ParameterRig& rig, std::uint8_t source) {
    const int s = source;
    if (s == 1 || s == 2) return "Env " + std::to_string(s);
    if (s == 3 || s == 4) return "LFO " + std::to_string(s - 2);
    if (s == 5) return "Velocity";
    if (s == 6) return "Note";
    if (s == 7) return "Modulation";
    if (s >= 8 && s <= 15)
        return rig.find(6000 + std::uint32_t(s - 8)) ? rig.displayName(6000 + std::uint32_t(s - 8))
                                                     : std::string();
    if (s == 16) return "Pressure";
    if (s == 17) return "Pitch Bend";
    if (s >= 18 && s <= 22) {
        const ParameterState* cc = rig.find(8000 + std::uint32_t(s - 18));
        return "CC " + (cc ? cc->descriptor->formatValue(cc->plain()) : std::to_string(s - 17));
    }
    if (s == 23 || s == 24) return "Func " + std::to_string(s - 22);
    if (s == 25 || s == 26) return "EOR " + std::to_string(s - 24);
    if (s == 27) return "Seq";
    if (s == 28) return "Seq Gate";
    if (s == 29) return "Slide";
    return "?";
}

ModPopup::ModPopup(ParameterRig& rig) : ScaledFrame("mod_popup"), rig_(rig) {
    valueField_.setJustification(kit::Justification::Right);
    valueField_.setMultiLine(false);
    // Enter commits and hands the focus back to the popup, ending the editing.
    valueField_.onEnterKey.add([this] { requestKeyboardFocus(); });
    valueField_.onCommit = [this] { commitValue(); };
    setAcceptsKeystrokes(true);
    addChild(&valueField_, false);
}

ModPopup::~ModPopup() {
    removeChild(&valueField_);
}

void ModPopup::showForParameter(unsigned targetId, unsigned shownId) {
    target_ = rig_.find(targetId);
    shown_ = shownId != 0 ? rig_.find(shownId) : target_;
    source_ = 0;
    resetView();
}

void ModPopup::showForSource(std::uint8_t source) {
    source_ = source;
    target_ = nullptr;
    shown_ = nullptr;
    resetView();
}

void ModPopup::resetView() {
    changeSeen_ = shown_ ? shown_->changeCount.load(std::memory_order_relaxed) : 0;
    valueHover_ = false;
    scroll_ = 0;
    hoveredRow_ = -1;
    hoveredZone_ = 0;
    dragging_ = false;
    refreshValueField();
    redraw();
}

bool ModPopup::valueEditable() const {
    return shown_ && !shown_->descriptor->hidden;
}

void ModPopup::refreshValueField() {
    valueField_.setVisible(valueEditable());
    if (valueEditable()) valueField_.setText(shown_->descriptor->formatValue(shown_->plain()));
}

void ModPopup::refresh() {
    if (shown_) {
        const std::int32_t count = shown_->changeCount.load(std::memory_order_relaxed);
        if (count != changeSeen_) {
            changeSeen_ = count;
            if (!valueField_.hasKeyboardFocus() && valueEditable())
                valueField_.setText(shown_->descriptor->formatValue(shown_->plain()));
        }
    }
    redraw();
}

void ModPopup::setShownValue(double value) {
    const auto id = std::uint32_t(shown_->descriptor->id);
    rig_.beginGesture(id);
    rig_.setValue(id, value);
    rig_.endGesture(id);
    shown_->bumpChangeCount();
    changeSeen_ = shown_->changeCount.load(std::memory_order_relaxed);
}

void ModPopup::commitValue() {
    if (!valueEditable()) return;
    double value = shown_->plain();
    if (shown_->descriptor->parseText(valueField_.text().c_str(), value)) setShownValue(value);
    // An entry that did not parse shows the current value again.
    valueField_.setText(shown_->descriptor->formatValue(shown_->plain()));
}

std::vector<ModRouting> ModPopup::routes() const {
    std::vector<ModRouting> out;
    if (isEmpty()) return out;
    const auto targetId = target_ ? std::uint32_t(target_->descriptor->id) : 0u;
    for (const ModRouting& r : rig_.routings())
        if (target_ ? r.targetId == targetId : r.source == source_) out.push_back(r);
    return out;
}

std::string ModPopup::title() const {
    return shown_ ? rig_.displayName(std::uint32_t(shown_->descriptor->id))
                  : modSourceName(rig_, source_);
}

kit::Bounds ModPopup::valueBox() const {
    const float s = scale();
    const float f = (width() - 44 * s) / 2;
    return {kInset * s + f, kInset * s, f, 24 * s};
}

float ModPopup::overflow() const {
    const std::size_t rows = routes().size();
    const float content = rows ? (kRowPitch * float(rows) - 6) * scale() : 0;
    return content - (height() - 77 * scale());
}

void ModPopup::clampScroll() {
    scroll_ = std::clamp(scroll_, 0.0f, std::max(overflow(), 0.0f));
}

int ModPopup::rowAt(kit::Point p) const {
    const float s = scale();
    if (p.x < kInset * s || p.x >= width() - kInset * s || p.y < kListTop * s ||
        p.y >= height() - kInset * s)
        return -1;
    const int row = int(std::trunc((p.y - kListTop * s + scroll_) / (kRowPitch * s)));
    if (row < 0 || row >= int(routes().size())) return -1;
    const float top = kListTop * s + kRowPitch * s * float(row) - scroll_;
    return p.y < top + kPopupRowHeight * s ? row : -1;
}

int ModPopup::zoneAt(kit::Point p, int row) const {
    if (row < 0) return 0;
    const float s = scale();
    const float top = kListTop * s + kRowPitch * s * float(row) - scroll_;
    if (p.x >= 83 * s && p.x < 95 * s && p.y >= top + 5 * s && p.y < top + 17 * s) return 1;
    if (p.x >= kBarLeft * s && p.x < width() - kInset * s && p.y >= top &&
        p.y < top + kPopupRowHeight * s)
        return 2;
    return 0;
}

void ModPopup::draw(kit::Canvas& canvas) {
    if (isEmpty()) return;
    const float s = scale();
    const float w = width();
    const float h = height();
    const float m = kPopupMargin * s;
    drawPopupShadow(canvas, m, m, w - 2 * m, h - 2 * m, s);
    canvas.setColor(kit::Color(theme::kPopupPanel));
    canvas.fillRoundedRect(m, m, w - 2 * m, h - 2 * m, 5 * s);
    canvas.setColor(kit::Color(theme::kPopupOutline));
    canvas.roundedRectBorder(m, m, w - 2 * m, h - 2 * m, 5 * s, s);

    const float c = kInset * s;
    canvas.setColor(kit::Color(theme::kTextBright));
    canvas.text(title(), makeFont(ovclap::FontWeight::Semibold, 13 * s, dpiScale()),
                kit::Justification::Left, c, c, w - 44 * s, 24 * s);
    canvas.setColor(kit::Color(theme::kPopupOutline));
    canvas.fillRect(c, 46 * s, w - 44 * s, s);

    const std::vector<ModRouting> list = routes();
    const float listBottom = h - kInset * s;
    for (int j = 0; j < int(list.size()); ++j) {
        const float top = kListTop * s + kRowPitch * s * float(j) - scroll_;
        if (top + kPopupRowHeight * s <= kListTop * s || top >= listBottom) continue;
        drawRow(canvas, list[std::size_t(j)], j);
    }
    // The rows are clipped to the list: the panel covers what scrolled above or below it.
    const float over = overflow();
    if (over > 0) {
        const float visible = h - 77 * s;
        const float content = visible + over;
        const float thumb = std::max(visible * visible / content, 22 * s);
        const float y = kListTop * s + scroll_ / over * (visible - thumb);
        canvas.setColor(kit::Color(kScrollThumb));
        canvas.fillRoundedRect(w - 25 * s, y, 3 * s, thumb, 1.5f * s);
    }
}

void ModPopup::drawRow(kit::Canvas& canvas, const ModRouting& route, int row) {
    const float s = scale();
    const float w = width();
    const float top = kListTop * s + kRowPitch * s * float(row) - scroll_;
    const bool hovered = row == hoveredRow_;
    const float listTop = kListTop * s;
    const float listBottom = height() - kInset * s;
    // A partly visible row is drawn only where it lies inside the list.
    const float clipTop = std::max(top, listTop);
    const float clipBottom = std::min(top + kPopupRowHeight * s, listBottom);
    if (clipBottom <= clipTop) return;
    const bool whole = clipTop == top && clipBottom == top + kPopupRowHeight * s;

    canvas.setColor(kit::Color(theme::kControl));
    if (whole) {
        canvas.fillRoundedRect(22 * s, top + 2 * s, 76 * s, 18 * s, 5 * s);
        canvas.setColor(kit::Color(hovered ? kChipOutlineHover : theme::kOutline));
        canvas.roundedRectBorder(22 * s, top + 2 * s, 76 * s, 18 * s, 5 * s, s);
        const std::string name =
            target_ ? modSourceName(rig_, route.source) : rig_.displayName(route.targetId);
        canvas.setColor(kit::Color(hovered ? theme::kTextBright : theme::kTextSecondary));
        canvas.text(name, makeFont(ovclap::FontWeight::Regular, 10 * s, dpiScale()),
                    kit::Justification::Left, 28 * s, top + 2 * s, 55 * s, 18 * s);
        canvas.setColor(
            kit::Color(hovered && hoveredZone_ == 1 ? kCrossHover : theme::kTextSecondary));
        const float inset = 0.28f * 12 * s;
        const float x0 = 83 * s + inset, y0 = top + 5 * s + inset, x1 = 95 * s - inset,
                    y1 = top + 17 * s - inset;
        canvas.line({x0, y0}, {x1, y1}, 1.3f * s);
        canvas.line({x0, y1}, {x1, y0}, 1.3f * s);
    }

    const float mid = top + 11 * s;
    if (mid < clipTop || mid > clipBottom) return;
    const float bar = w - 128 * s;
    canvas.setColor(kit::Color(theme::kPopupOutline));
    canvas.fillRect(kBarLeft * s, mid - s, bar, 2 * s);
    const float zero = (108 * s + (w - 24 * s)) / 2;
    canvas.setColor(kit::Color(kZeroTick));
    canvas.fillRect(zero - 0.5f * s, mid - 4 * s, s, 8 * s);
    const float xd = 108 * s + float(route.depth + 1) / 2 * (w - 132 * s);
    canvas.setColor(kit::Color(theme::kAccent));
    canvas.fillRect(std::min(xd, zero), mid - 2 * s, std::max(std::abs(xd - zero), s), 4 * s);
    const bool active =
        (dragging_ && route.source == dragSource_ && route.targetId == dragTarget_) ||
        (hovered && hoveredZone_ == 2);
    canvas.setColor(kit::Color(active ? kThumbActive : theme::kTextBright));
    canvas.fillRoundedRect(xd - 2 * s, mid - 7 * s, 4 * s, 14 * s, 2 * s);
}

void ModPopup::resized() {
    const kit::Bounds box = valueBox();
    valueField_.setBounds(box);
    valueField_.setFont(makeFont(ovclap::FontWeight::Regular, 13 * scale(), dpiScale()));
}

void ModPopup::mouseDown(const kit::MouseEvent& event) {
    const float s = scale();
    const kit::Point p = event.position;
    const bool inPanel = p.x >= kPopupMargin * s && p.x < width() - kPopupMargin * s &&
                         p.y >= kPopupMargin * s && p.y < height() - kPopupMargin * s;
    if (!inPanel) {
        if (onDismiss) onDismiss();
        return;
    }
    if (isEmpty()) return;
    const kit::Bounds box = valueBox();
    if (event.clickCount == 2 && valueEditable() && box.contains(p)) {
        setShownValue(shown_->descriptor->defaultValue);
        valueField_.setText(shown_->descriptor->formatValue(shown_->plain()));
        redraw();
        return;
    }
    const int row = rowAt(p);
    if (row < 0) return;
    const ModRouting route = routes()[std::size_t(row)];
    switch (zoneAt(p, row)) {
    case 1:
        rig_.removeRouting(route.source, route.targetId);
        clampScroll();
        hoveredRow_ = -1;
        hoveredZone_ = 0;
        redraw();
        break;
    case 2:
        dragging_ = true;
        dragSource_ = route.source;
        dragTarget_ = route.targetId;
        dragStartX_ = p.x;
        dragStartDepth_ = route.depth;
        redraw();
        break;
    default:
        break;
    }
}

void ModPopup::mouseDrag(const kit::MouseEvent& event) {
    if (!dragging_) return;
    const float bar = width() - 128 * scale();
    if (bar <= 0) return;
    const double depth =
        std::clamp(dragStartDepth_ + double(event.position.x - dragStartX_) / bar * 2, -1.0, 1.0);
    rig_.setRoutingDepth(dragSource_, dragTarget_, depth);
    redraw();
}

void ModPopup::mouseUp(const kit::MouseEvent&) {
    if (!dragging_) return;
    dragging_ = false;
    redraw();
}

void ModPopup::mouseMove(const kit::MouseEvent& event) {
    const kit::Point p = event.position;
    const bool overValue = valueEditable() && valueBox().contains(p);
    const int row = isEmpty() ? -1 : rowAt(p);
    const int zone = zoneAt(p, row);
    if (overValue == valueHover_ && row == hoveredRow_ && zone == hoveredZone_) return;
    valueHover_ = overValue;
    hoveredRow_ = row;
    hoveredZone_ = zone;
    setCursor(overValue || zone != 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void ModPopup::mouseExit(const kit::MouseEvent&) {
    if (!valueHover_ && hoveredRow_ < 0) return;
    valueHover_ = false;
    hoveredRow_ = -1;
    hoveredZone_ = 0;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

bool ModPopup::mouseWheel(const kit::MouseEvent& event) {
    const float over = overflow();
    if (over <= 0) return false;
    scroll_ = std::clamp(scroll_ - event.wheelDeltaY * kRowPitch * scale(), 0.0f, over);
    redraw();
    return true;
}

} // namespace zorvalinth
