/*
 * Implements the rotary knob. The setters store a field and redraw only on a real change, and
 * refresh() polls the parameter's change counter and modulation amount. draw() paints the LEDs,
 * the modulation arc, the body with its pointer dot, and the label, all from the normalised value.
 * Input turns drags, wheel notches and double clicks into rig_.setValue calls inside
 * beginGesture/endGesture pairs; gestureOpen_ marks the open drag gesture so mouse up, long press,
 * rebinding and destruction each end it only if it is still open. The inherited timer serves the
 * long press and wheelTimer_ closes a wheel touch.
 */
#include "controls/Knob.h"

#include "controls/EditorFlags.h"
#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "core/ParameterRig.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

// 3π/2 is both the 270° sweep of the ring and the angle of the top of the dial, where angleOf puts
// p = 0.5.
constexpr float kThreeHalvesPi = 4.712389f;
// Tolerance that keeps an LED sitting exactly on the value's boundary lit despite the float
// rounding of index / 20.
constexpr double kLedEpsilon = 0.0001;
constexpr float kDragRange = 500;    // scaled units of travel for the whole range
constexpr float kFine = 0.33333334f; // Shift divides drags and wheel steps by 3
constexpr float kWheelStep = 0.02f;  // of the normalised range per notch
constexpr float kLongPressSlop = 3;  // units of travel that cancel the long press
constexpr std::uint32_t kLedOff = 0xff3d382e;
constexpr std::uint32_t kBody = 0xff131313;
constexpr std::uint32_t kBodyMarks = 0x90ffffff;

// Moves every channel, alpha and hdr included, a fraction t of the way to 1; a channel of 0.2 with
// t = 0.45 becomes 0.2 + 0.8 × 0.45 = 0.56.
kit::Color lerpToWhite(kit::Color c, float t) {
    return {c.red() + (1 - c.red()) * t, c.green() + (1 - c.green()) * t,
            c.blue() + (1 - c.blue()) * t, c.alpha() + (1 - c.alpha()) * t,
            c.hdr() + (1 - c.hdr()) * t};
}

} // namespace

Knob::Knob(ParameterRig& rig, unsigned paramId)
    : ScaledFrame("knob"), rig_(rig), state_(rig.find(paramId)) {
    // Seeding the counter keeps the first refresh() from redrawing for changes made before the
    // knob existed.
    if (state_) changeSeen_ = state_->changeCount.load(std::memory_order_relaxed);
    setColor(kit::Color(theme::kAccent));
    // The callback stops its own timer, so it fires once, kWheelReleaseMs after the last wheel
    // notch restarted it.
    wheelTimer_.setCallback([this] {
        wheelTimer_.stop();
        endWheelTouch();
    });
}

Knob::~Knob() {
    endDragGesture();
    lockPointer(false);
}

unsigned Knob::paramId() const noexcept {
    return state_ ? unsigned(state_->descriptor->id) : 0;
}

unsigned Knob::modulationTarget() const noexcept {
    return modulationState_ ? unsigned(modulationState_->descriptor->id) : paramId();
}

// ---- setters ----

void Knob::setParameter(unsigned paramId) {
    ParameterState* next = rig_.find(paramId);
    // Rebinding to the same state does nothing, so an open gesture survives it. endDragGesture
    // runs before state_ is replaced so that endGesture goes to the old id.
    if (next == state_) return;
    endDragGesture();
    state_ = next;
    changeSeen_ = state_ ? state_->changeCount.load(std::memory_order_relaxed) : 0;
    // Only here does modulatable_ follow the descriptor; the constructor keeps the field's default
    // of true.
    modulatable_ = state_ && state_->descriptor->modulatable;
    redraw();
}

void Knob::setModulationParameter(unsigned paramId) {
    modulationState_ = rig_.find(paramId);
    redraw();
}

void Knob::setLabel(std::string label) {
    if (label == label_) return;
    label_ = std::move(label);
    redraw();
}

void Knob::setLabelVisible(bool visible) {
    if (visible == labelVisible_) return;
    labelVisible_ = visible;
    redraw();
}

void Knob::setLedMode(LedMode mode) {
    if (mode == ledMode_) return;
    ledMode_ = mode;
    redraw();
}

void Knob::setDiameter(float diameter) {
    if (diameter == diameter_) return;
    diameter_ = diameter;
    redraw();
}

void Knob::setColor(kit::Color color) {
    ledColor_ = color;
    // The glow keeps 40% of the colour's alpha, the pressed colour is 45% of the way to white, and
    // its glow has 60% alpha.
    glowColor_ = color.withAlpha(color.alpha() * 0.4f);
    lightColor_ = lerpToWhite(color, 0.45f);
    lightGlowColor_ = lightColor_.withAlpha(color.alpha() * 0.6f);
    redraw();
}

void Knob::setDropHighlight(bool highlight) {
    if (highlight == dropHighlight_) return;
    dropHighlight_ = highlight;
    // The knob's own draw never reads dropHighlight_, so the parent is the one redrawn.
    if (parent()) parent()->redraw();
}

// ---- values ----

double Knob::normalizedValue() const noexcept {
    // state_ must not be null; draw, mouseDown and mouseWheel check it before calling.
    return state_->descriptor->toNormalized(state_->plain());
}

const ParameterState& Knob::modulationSource() const noexcept {
    return modulationState_ ? *modulationState_ : *state_;
}

double Knob::modulationAmount() const noexcept {
    const ParameterState& m = modulationSource();
    // The amount is in plain units of the source parameter: its own modulation offset plus the
    // routed offset.
    return m.modulationOffset() + m.routedOffset.load(std::memory_order_relaxed);
}

bool Knob::ledLit(LedMode mode, int index, double v) noexcept {
    // t is the LED's place along the sweep; index 10 of 21 gives t = 0.5.
    const double t = float(index) / float(kLedCount - 1);
    switch (mode) {
    case LedMode::Bipolar:
        // Bipolar lights from the centre LED towards v. At v = 0.75 indices 10 to 15 are lit, and
        // at v = 0.25 indices 5 to 10.
        if (v >= 0.5) return t >= 0.4999 && t <= v + kLedEpsilon;
        return t >= v - kLedEpsilon && t <= 0.5001;
    case LedMode::Spread:
        // Spread grows symmetrically from the centre; v = 0.5 lights t in [0.25, 0.75], indices 5
        // to 15.
        return std::abs(t - 0.5) <= v / 2 + kLedEpsilon;
    case LedMode::Fill:
    default:
        // Fill lights from the first LED; v = 0.5 lights indices 0 to 10.
        return t <= v + kLedEpsilon;
    }
}

float Knob::angleOf(double p) noexcept {
    // With y pointing down, p = 0 gives 3π/4 (lower left), p = 0.5 gives 3π/2 (up) and p = 1 gives
    // 9π/4 (lower right).
    return kThreeHalvesPi + float(p - 0.5) * kThreeHalvesPi;
}

void Knob::refresh() {
    if (!state_) return;
    const double amount = modulationAmount();
    const std::int32_t count = state_->changeCount.load(std::memory_order_relaxed);
    // The knob redraws when the counter moved or the modulation drifted by 0.001 or more.
    if (count == changeSeen_ && std::abs(amount - shownModulation_) < 0.001) return;
    changeSeen_ = count;
    shownModulation_ = amount;
    redraw();
}

// ---- drawing ----

void Knob::draw(kit::Canvas& canvas) {
    if (!state_) return;
    const float s = scale();
    const float d = s * diameter_;
    const double v = normalizedValue();
    drawLeds(canvas, d, v);
    drawModulationArc(canvas, d, v);

    // At d = 60 the body is 34.8 across, and the dot, 4.5 across, sits 10.65 from the centre, just
    // inside the body's rim at 0.29 d.
    const float body = 0.58f * d;
    canvas.setColor(kit::Color(kBody));
    canvas.circle(d / 2 - body / 2, d / 2 - body / 2, body);
    canvas.setColor(kit::Color(kBodyMarks));
    canvas.ring(d / 2 - body / 2, d / 2 - body / 2, body, s);

    const float dot = 0.075f * d;
    const float radius = 0.29f * d - 1.5f * dot;
    const float a = angleOf(v);
    canvas.circle(d / 2 + radius * std::cos(a) - dot / 2, d / 2 + radius * std::sin(a) - dot / 2,
                  dot);
    if (labelVisible_) drawLabel(canvas, d);
}

void Knob::drawLeds(kit::Canvas& canvas, float d, double v) const {
    const float led = 0.035f * d;
    const float glow = 2.4f * led;
    for (int i = 0; i < kLedCount; ++i) {
        const float a = angleOf(float(i) / float(kLedCount - 1));
        // The LEDs sit on a circle of radius 0.42 d, outside the arc ring (0.35 d) and the body
        // (0.29 d).
        const float cx = d / 2 + 0.42f * d * std::cos(a);
        const float cy = d / 2 + 0.42f * d * std::sin(a);
        if (ledLit(ledMode_, i, v)) {
            // While pressed, lit LEDs and their glow switch to the lighter colours.
            canvas.setColor(pressed_ ? lightGlowColor_ : glowColor_);
            canvas.fadeCircle(cx - glow / 2, cy - glow / 2, glow, 0.45f * glow);
            canvas.setColor(pressed_ ? lightColor_ : ledColor_);
        } else {
            canvas.setColor(kit::Color(kLedOff));
        }
        canvas.circle(cx - led / 2, cy - led / 2, led);
    }
}

void Knob::drawModulationArc(kit::Canvas& canvas, float d, double v) const {
    const ParameterState& m = modulationSource();
    // A pending gestureOverride (any non-NaN value) shows the arc even on a knob marked not
    // modulatable.
    const bool overridden = !std::isnan(m.gestureOverride.load(std::memory_order_relaxed));
    if (!modulatable_ && !overridden) return;
    const double amount = modulationAmount();
    if (amount == 0) return;
    const ParameterDescriptor& md = *m.descriptor;
    double p = 0;
    // On its own parameter the arc ends where the offset takes the clamped value. For another
    // parameter, that parameter's normalised shift is moved onto this knob's value. For example,
    // going from 0.4 to 0.6 gives a shift of 0.2, so v = 0.7 ends at 0.9, clamped to [0, 1].
    if (&m == state_) {
        p = md.toNormalized(md.clamp(m.plain() + amount));
    } else {
        const double shift =
            md.toNormalized(md.clamp(m.plain() + amount)) - md.toNormalized(m.plain());
        p = std::clamp(v + shift, 0.0, 1.0);
    }
    const float from = angleOf(v);
    const float to = angleOf(p);
    // A zero sweep, such as an offset clamped away at the range's end, draws nothing.
    if (from == to) return;
    const float ring = 0.7f * d;
    canvas.setColor(kit::Color(theme::kLfoBlue));
    // The arc is given by its mid angle and half its sweep.
    canvas.arc(d / 2 - ring / 2, d / 2 - ring / 2, ring, 0.04f * d, (from + to) / 2,
               std::abs(from - to) / 2);
}

void Knob::drawLabel(kit::Canvas& canvas, float d) const {
    const float s = scale();
    // An empty label falls back to the rig's display name; if both are empty, nothing is drawn.
    const std::string text = label_.empty() ? rig_.displayName(paramId()) : label_;
    if (text.empty()) return;
    canvas.setColor(kit::Color(theme::kTextBright));
    canvas.text(text, makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale()),
                kit::Justification::Center, 0, d - 5 * s, d, 15 * s);
}

// ---- input ----

void Knob::mouseEnter(const kit::MouseEvent&) {
    hovered_ = true;
    redraw();
}

void Knob::mouseExit(const kit::MouseEvent&) {
    hovered_ = false;
    redraw();
}

void Knob::mouseDown(const kit::MouseEvent& event) {
    if (!state_) return;
    // A right click, or a left click with the secondary-click modifier, counts as secondary.
    const bool secondary = event.button == kit::kMouseButtonRight ||
                           (event.button == kit::kMouseButtonLeft &&
                            (event.modifiers & kit::kModifierSecondaryClick) != 0);
    const bool longPressMode = modOpenMode.load(std::memory_order_relaxed) == 1;
    // When modOpenMode holds 1, a secondary click does nothing, because holding the press opens
    // the popup instead.
    if (secondary) {
        if (!longPressMode) requestPopup();
        return;
    }
    // The first click of a double click already ran a full press and release; the second only
    // resets to the default in its own gesture.
    if (event.clickCount == 2) {
        setValueInGesture(state_->descriptor->defaultValue);
        return;
    }
    // A press closes an open wheel touch without calling onParamRelease.
    wheelTouchOpen_ = false;
    wheelTimer_.stop();
    pressed_ = true;
    redraw();
    if (onParamTouch) onParamTouch(paramId());
    pressPoint_ = lastPoint_ = event.position;
    travel_ = {};
    // The drag accumulates in dragPosition_ rather than re-reading the parameter on each event.
    dragPosition_ = normalizedValue();
    rig_.beginGesture(paramId());
    gestureOpen_ = true;
    // Touch input keeps the pointer free; mouse input gets relative mode and a hidden cursor.
    if ((event.buttonState & kit::kMouseButtonTouch) == 0) lockPointer(true);
    if (modulatable_ && longPressMode) {
        longPressArmed_ = true;
        start(kLongPressMs);
    }
}

void Knob::mouseDrag(const kit::MouseEvent& event) {
    if (!pressed_ || !state_) return;
    // With the pointer locked, each event is measured against the press point, not against the
    // previous event.
    const kit::Point ref = pointerLocked_ ? pressPoint_ : lastPoint_;
    const float dx = event.position.x - ref.x;
    const float dy = ref.y - event.position.y;
    lastPoint_ = event.position;
    travel_ = {travel_.x + dx, travel_.y + dy};
    const float s = scale() > 0 ? scale() : 1.0f;
    // Moving right and up both raise the value. At scale 1, 500 units cover the whole range, and
    // with Shift 1500 units do.
    double delta = (dx + dy) / (kDragRange * s);
    if (event.isShiftDown()) delta *= kFine;
    // Once the total travel passes the slop, the press is treated as a drag and the long press is
    // cancelled.
    if (longPressArmed_ && std::hypot(travel_.x, travel_.y) > kLongPressSlop) {
        longPressArmed_ = false;
        stop();
    }
    dragPosition_ = std::clamp(dragPosition_ + delta, 0.0, 1.0);
    rig_.setValue(paramId(), state_->descriptor->fromNormalized(dragPosition_));
    // Recording the counter after our own change stops the next refresh() from redrawing again.
    changeSeen_ = state_->changeCount.load(std::memory_order_relaxed);
    redraw();
}

void Knob::mouseUp(const kit::MouseEvent&) {
    if (!state_ && !pressed_) return; // the press was ignored too
    // A release before kLongPressMs disarms the pending long press.
    if (longPressArmed_) {
        longPressArmed_ = false;
        stop();
    }
    lockPointer(false);
    pressed_ = false;
    redraw();
    endDragGesture();
    if (onParamRelease) onParamRelease();
}

bool Knob::mouseWheel(const kit::MouseEvent& event) {
    if (!state_) return false;
    float delta = event.wheelDeltaY;
    // With Shift held, a horizontal-only wheel delta is used.
    if (event.isShiftDown() && delta == 0) delta = event.wheelDeltaX;
    if (event.reversedWheel) delta = -delta;
    // A delta of 1 moves 2% of the normalised range, or about 0.67% with Shift.
    double step = double(delta * kWheelStep);
    if (event.isShiftDown()) step *= kFine;
    const ParameterDescriptor& d = *state_->descriptor;
    const double target = d.clamp(d.fromNormalized(normalizedValue() + step));
    // A notch that moves nothing (a stepped knob's small step, or an end of the range) would
    // only give the host an empty gesture.
    if (target != state_->plain()) setValueInGesture(target);

    // The first notch opens a wheel touch. Each later notch restarts the timer, so onParamRelease
    // follows kWheelReleaseMs after the last notch. If there is no onParamTouch, no touch or timer
    // is opened.
    if (!wheelTouchOpen_ && onParamTouch) {
        wheelTouchOpen_ = true;
        onParamTouch(paramId());
    }
    if (wheelTouchOpen_) wheelTimer_.start(kWheelReleaseMs);
    return true;
}

HelpEntry Knob::helpAt(kit::Point) const {
    return parameterHelp(paramId());
}

void Knob::timerCallback() {
    // Stopping first makes the timer one-shot per press.
    stop();
    // A release or a drag past the slop has already disarmed it.
    if (!longPressArmed_) return;
    longPressArmed_ = false;
    // This ends the press as mouseUp would, releasing the gesture and the pointer before the popup
    // opens.
    lockPointer(false);
    pressed_ = false;
    endDragGesture();
    redraw();
    if (onParamRelease) onParamRelease();
    requestPopup();
}

// ---- helpers ----

void Knob::setValueInGesture(double value) {
    const unsigned id = paramId();
    // Each discrete change (double click, wheel notch) becomes a complete host gesture of its own.
    rig_.beginGesture(id);
    rig_.setValue(id, value);
    rig_.endGesture(id);
    changeSeen_ = state_->changeCount.load(std::memory_order_relaxed);
    redraw();
}

void Knob::requestPopup() {
    if (!state_ || !modulatable_ || !onParamPopup) return;
    const unsigned id = modulationTarget();
    const kit::Point origin = positionInWindow();
    // The popup is centred on the knob in window coordinates, offset by half the width on both
    // axes.
    onParamPopup(id, {origin.x + width() / 2, origin.y + width() / 2});
}

void Knob::lockPointer(bool lock) {
    if (lock == pointerLocked_) return;
    pointerLocked_ = lock;
    // Relative mode and the hidden cursor always change together.
    setRelativeMouseMode(lock);
    setCursorVisible(!lock);
}

void Knob::endDragGesture() {
    // The flag makes repeated calls harmless; only the first ends the host gesture.
    if (!gestureOpen_) return;
    gestureOpen_ = false;
    if (state_) rig_.endGesture(paramId());
}

void Knob::endWheelTouch() {
    // The flag keeps a press from being followed by a stray release when the wheel timer fires.
    if (!wheelTouchOpen_) return;
    wheelTouchOpen_ = false;
    if (onParamRelease) onParamRelease();
}

} // namespace zorvalinth
