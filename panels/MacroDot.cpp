/*
 * Drives the draggable source token. A left press starts a drag: it hides the pointer and reports
 * window positions on each move, and the release reports a drop or an end. A right or secondary
 * click opens the popup, unless modOpenMode is 1. In that mode a press held still for kLongPressMs
 * ends the drag and opens the popup through the private timer. Every exit path goes through
 * disarm, which stops the long press, and finishDrag, which clears dragging_ and shows the
 * pointer.
 */
#include "panels/MacroDot.h"

#include "controls/EditorFlags.h"
#include "controls/EditorTheme.h"
#include "platform/gui/graphics/canvas.h"

namespace zorvalinth {
namespace {

constexpr std::uint32_t kGlow = 0x66ffc44d;
constexpr float kCentreDiameter = 7;
// 9 squared pixels is a radius of 3: a move of dx 2, dy 2 (8) keeps the long press armed, and dx
// 3, dy 1 (10) cancels it.
constexpr float kLongPressSlopSquared = 9; // window pixels, squared

} // namespace

MacroDot::MacroDot() : ScaledFrame("macro_dot") {
    help = {"Token", "Drag this onto any control to make a connection, then set its depth in the "
                     "popup that opens. Open the popup on the token itself to see everything this "
                     "source is wired to."};
}

MacroDot::~MacroDot() {
    // A token destroyed mid-drag (its editor closing) must not leave the pointer hidden.
    if (dragging_) setCursorVisible(true);
}

void MacroDot::setConnected(bool connected) {
    // An unchanged value returns early, so setting it every tick costs no repaint.
    if (connected == connected_) return;
    connected_ = connected;
    redraw();
}

void MacroDot::setColour(std::uint32_t argb) {
    if (argb == colour_) return;
    colour_ = argb;
    redraw();
}

void MacroDot::setDragGhost(bool ghost) {
    ghost_ = ghost;
    // The ghost passes mouse events through and is drawn lit.
    setIgnoresMouseEvents(ghost, true);
    redraw();
}

void MacroDot::cancelDrag() {
    // Disarming first keeps the timer from firing after the drag has been cancelled.
    disarm();
    if (finishDrag() && onDragEnd) onDragEnd();
}

void MacroDot::draw(kit::Canvas& canvas) {
    // The token sits centred in its frame: owners give it 12 x 12, the editor's ghost a frame as
    // large as the glow, which a frame could not draw beyond its own bounds.
    const float s = scale();
    // In a 28-unit ghost frame at scale 1, x is (28 - 12) / 2 = 8, and the glow's offset (12 - 28)
    // / 2 = -8 puts the glow at the frame's corner.
    const float x = (width() - kSize * s) / 2;
    const float y = (height() - kSize * s) / 2;
    const bool lit = dragging_ || ghost_;
    if (lit) {
        const float d = kGlowDiameter * s;
        canvas.setColor(kit::Color(kGlow));
        canvas.fadeCircle(x + (kSize * s - d) / 2, y + (kSize * s - d) / 2, d, 0.35f * d);
    }
    // A lit token shows the accent colour; otherwise a connected token shows its colour, and an
    // idle one the idle glyph colour.
    const std::uint32_t ring = lit ? theme::kAccent : connected_ ? colour_ : theme::kGlyphIdle;
    canvas.setColor(kit::Color(ring));
    canvas.ring(x, y, kSize * s, s);
    canvas.setColor(kit::Color(lit ? theme::kAccent : theme::kGlyphIdle));
    // (12 - 7) / 2 = 2.5 units of inset centre the dot in the ring.
    const float inset = (kSize - kCentreDiameter) / 2 * s;
    canvas.circle(x + inset, y + inset, kCentreDiameter * s);
}

void MacroDot::mouseEnter(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Pointing);
}

void MacroDot::mouseExit(const kit::MouseEvent&) {
    setCursor(kit::MouseCursor::Arrow);
}

void MacroDot::mouseDown(const kit::MouseEvent& event) {
    // modOpenMode is a shared atomic; the value 1 selects long-press opening.
    const bool longPressMode = modOpenMode.load(std::memory_order_relaxed) == 1;
    const bool secondary = (event.modifiers & kit::kModifierSecondaryClick) != 0;
    if (event.button == kit::kMouseButtonRight ||
        (event.button == kit::kMouseButtonLeft && secondary)) {
        // In long-press mode a secondary click does nothing.
        if (!longPressMode && onClick) onClick();
        return;
    }
    // Other buttons, and a second press during a drag, are ignored.
    if (event.button != kit::kMouseButtonLeft || dragging_) return;
    dragging_ = true;
    setCursorVisible(false);
    pressPosition_ = event.windowPosition;
    if (longPressMode) {
        longPressArmed_ = true;
        // If the timer fires while still armed, the drag ends and the popup opens.
        start(kLongPressMs);
    }
    redraw();
    if (onDragStart) onDragStart(event.windowPosition);
}

void MacroDot::mouseDrag(const kit::MouseEvent& event) {
    if (!dragging_) return;
    if (longPressArmed_) {
        const float dx = event.windowPosition.x - pressPosition_.x;
        const float dy = event.windowPosition.y - pressPosition_.y;
        // Once the move exceeds the slop, the press becomes a plain drag.
        if (dx * dx + dy * dy > kLongPressSlopSquared) disarm();
    }
    if (onDragMove) onDragMove(event.windowPosition);
}

void MacroDot::mouseUp(const kit::MouseEvent& event) {
    disarm();
    if (!finishDrag()) return;
    // A release that reports no button ends the drag without a drop.
    if (event.button != kit::kMouseButtonNone) {
        if (onDrop) onDrop(event.windowPosition);
    } else if (onDragEnd) {
        onDragEnd();
    }
}

void MacroDot::visibilityChanged() {
    // Hiding the token mid-drag ends the drag, so the pointer is shown again.
    if (!isVisible()) cancelDrag();
}

void MacroDot::timerCallback() {
    // Stopping first makes the timer one-shot. A press disarmed in the meantime does nothing.
    stop();
    if (!longPressArmed_) return;
    longPressArmed_ = false;
    // The drag ends before the click, as the header's order requires.
    finishDrag();
    if (onDragEnd) onDragEnd();
    if (onClick) onClick();
}

void MacroDot::disarm() {
    if (!longPressArmed_) return;
    longPressArmed_ = false;
    stop();
}

bool MacroDot::finishDrag() {
    if (!dragging_) return false;
    dragging_ = false;
    setCursorVisible(true);
    redraw();
    return true;
}

} // namespace zorvalinth
