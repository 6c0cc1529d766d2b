/*
 * Draws a rounded button and maps pointer positions to zones. zoneAt splits the scaled box into
 * Previous, Body and Next when step arrows are on, or returns Body alone when they are off.
 * mouseDown fires the zone's callback at once, while the hover and pressed zones only change how
 * it is drawn. mouseExit clears both zones, so a press released outside the button does not leave
 * it drawn as pressed.
 */
#include "controls/PillButton.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "platform/gui/graphics/canvas.h"

namespace zorvalinth {
namespace {

constexpr float kPillRadius = 7;
constexpr std::uint32_t kActiveFill = 0xff3a3222;
constexpr std::uint32_t kHoverBorder = 0xff5a5a5a;
constexpr std::uint32_t kSeparator = 0xff2a2a2a;
constexpr std::uint32_t kArrowHover = 0xffe8e8e8;

} // namespace

PillButton::PillButton(std::string label) : ScaledFrame("pill_button"), label_(std::move(label)) {}

void PillButton::setSize(float width, float height) {
    if (width == width_ && height == height_) return;
    width_ = width;
    height_ = height;
    redraw();
}

void PillButton::setStepArrows(bool arrows) {
    if (arrows == stepArrows_) return;
    stepArrows_ = arrows;
    redraw();
}

void PillButton::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    redraw();
}

void PillButton::setLabel(std::string label) {
    if (label == label_) return;
    label_ = std::move(label);
    redraw();
}

PillButton::Zone PillButton::zoneAt(float x, float y) const {
    const float s = scale();
    const float w = s * width_;
    // Points outside the scaled box are None. For example, at width 130 and scale 1, Previous is x
    // in [0, 22), Next is [108, 130) and Body is the space between.
    if (x < 0 || x >= w || y < 0 || y >= s * height_) return None;
    if (!stepArrows_) return Body;
    if (x < kArrowWidth * s) return Previous;
    if (x >= w - kArrowWidth * s) return Next;
    return Body;
}

void PillButton::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float w = s * width_;
    const float h = s * height_;
    const float radius = kPillRadius * s; // the canvas keeps it at least one pixel
    // The fill is chosen by priority: active first, then pressed, then the normal fill.
    canvas.setColor(kit::Color(active_                ? kActiveFill
                               : pressedZone_ != None ? theme::kControlPressed
                                                      : theme::kControl));
    canvas.fillRoundedRect(0, 0, w, h, radius);
    canvas.setColor(kit::Color(hoverZone_ != None ? kHoverBorder : theme::kOutline));
    canvas.roundedRectBorder(0, 0, w, h, radius, s);

    kit::Bounds labelBox{0, 0, w, h};
    if (stepArrows_) {
        const float a = kArrowWidth * s;
        canvas.setColor(kit::Color(kSeparator));
        // The separators are one pixel wide at each arrow zone's inner edge.
        canvas.fillRect(a, 0, 1, h);
        canvas.fillRect(w - a, 0, 1, h);
        const float mid = a / 2;
        canvas.setColor(kit::Color(hoverZone_ == Previous ? kArrowHover : theme::kTextSecondary));
        // The previous arrow points left, with its tip 2 s left of the zone's centre; the next
        // arrow mirrors it.
        canvas.triangle({mid + 2 * s, h / 2 - 4 * s}, {mid + 2 * s, h / 2 + 4 * s},
                        {mid - 2 * s, h / 2});
        canvas.setColor(kit::Color(hoverZone_ == Next ? kArrowHover : theme::kTextSecondary));
        canvas.triangle({w - mid - 2 * s, h / 2 - 4 * s}, {w - mid - 2 * s, h / 2 + 4 * s},
                        {w - mid + 2 * s, h / 2});
        // With arrows, the label is centred only in the middle zone.
        labelBox = {a, 0, w - 2 * a, h};
    }
    // The label is bright while the body is hovered or the button is active.
    const bool bright = hoverZone_ == Body || active_;
    canvas.setColor(kit::Color(bright ? theme::kTextBright : theme::kTextSecondary));
    canvas.text(label_, makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale()),
                kit::Justification::Center, labelBox.x, labelBox.y, labelBox.width,
                labelBox.height);
}

void PillButton::mouseDown(const kit::MouseEvent& event) {
    pressedZone_ = zoneAt(event.position.x, event.position.y);
    redraw();
    const std::function<void()>* callbacks[] = {nullptr, &onPrevious, &onClick, &onNext};
    // The table is indexed by the Zone value, so None finds null and does nothing; empty callbacks
    // are skipped.
    if (const auto* callback = callbacks[pressedZone_]; callback && *callback) (*callback)();
}

void PillButton::mouseUp(const kit::MouseEvent&) {
    if (pressedZone_ == None) return;
    pressedZone_ = None;
    redraw();
}

void PillButton::mouseMove(const kit::MouseEvent& event) {
    const Zone zone = zoneAt(event.position.x, event.position.y);
    if (zone == hoverZone_) return;
    hoverZone_ = zone;
    setCursor(zone != None ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void PillButton::mouseExit(const kit::MouseEvent&) {
    // Leaving the button clears the press too, so mouseUp then has nothing to undo.
    if (hoverZone_ == None && pressedZone_ == None) return;
    hoverZone_ = pressedZone_ = None;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

} // namespace zorvalinth
