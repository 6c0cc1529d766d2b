/*
 * Implements the shared effect block: the constructor builds the Mix knob and reads the bypass
 * parameter, and the protected factories wire each child control's gestures back through the
 * block's callbacks. Geometry is kept in units and multiplied by scale() only when children are
 * placed or drawn. setCollapsed starts a timer whose ticks advance progress_ by elapsed wall time
 * and fire onLayoutChanged so the owner can re-lay the block at currentWidth(). Mouse presses are
 * sorted in order: power switch, then background pan, then title double click or title drag.
 */
#include "panels/FxBlock.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "controls/PillButton.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/FxControls.h"
#include "panels/ParameterEdits.h"
#include "panels/StrokeLettering.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

namespace zorvalinth {
namespace {

constexpr float kHalfPi = std::numbers::pi_v<float> / 2;
constexpr float kRadius = 6;
constexpr std::uint32_t kBodyColor = 0xff141411;
constexpr std::uint32_t kBodyOutline = 0xff2a2a2a;
constexpr float kPowerDiameter = 10.5f;
constexpr float kPowerHitInset = 8.75f;
constexpr float kPowerHit = 28;
constexpr float kOptionWidth = 120;
// A letter of the default advance (13 glyph units) is 7 units wide.
constexpr float kTitleLetterUnit = 7.0f / 13.0f;
constexpr float kTitleLetterTop = 12; // top of the x-height band
constexpr float kOptionHeight = 24;

std::string lowerCased(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

FxBlock::FxBlock(ParameterRig& rig, int effectIndex, std::string title, float openWidth)
    : ScaledFrame("fx_block"), rig_(rig), effectIndex_(effectIndex), title_(std::move(title)),
      lowerTitle_(lowerCased(title_)), openWidth_(openWidth),
      mixKnob_(makeKnob(param::effectParam(effectIndex, 1), "Mix", LedMode::Fill)),
      bypassState_(rig.find(param::effectParam(effectIndex, 0))),
      bypassed_(bypassState_ && bypassState_->plain() >= 0.5) {}

FxBlock::~FxBlock() = default;

// ---- parts for the subclasses ----

std::unique_ptr<Knob> FxBlock::makeKnob(unsigned paramId, const char* label, LedMode mode) {
    const ParameterState* s = rig_.find(paramId);
    if (!s) return nullptr;
    auto knob = std::make_unique<Knob>(rig_, paramId);
    knob->setDiameter(kKnobSize);
    knob->setLabel(label);
    knob->setLedMode(mode);
    knob->setModulatable(s->descriptor->modulatable);
    // Each lambda reads the block's callback when the gesture happens, so callbacks assigned after
    // the knob is made still receive it.
    knob->onParamPopup = [this](unsigned id, kit::Point centre) {
        if (onParamPopup) onParamPopup(id, centre);
    };
    knob->onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    knob->onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    knob->setScale(scale());
    addChild(knob.get());
    return knob;
}

std::unique_ptr<PillButton> FxBlock::makeOptionButton(unsigned paramId) {
    auto button = std::make_unique<PillButton>("");
    button->setStepArrows(true);
    button->setSize(kOptionWidth, kOptionHeight);
    button->help = parameterHelp(paramId);
    // One step either way, wrapping at both ends.
    const auto step = [this, paramId](int delta) {
        // The state is looked up on every step, so the current value is used rather than the value
        // at creation.
        const ParameterState* s = rig_.find(paramId);
        if (!s) return;
        const auto n = long(s->descriptor->choices.size());
        if (n <= 0) return;
        const long next = std::lround(s->plain()) + delta;
        // The double modulo wraps negative values, for example with 3 choices at 0 and delta -1:
        // next is -1, -1 % 3 is -1, and (3 + -1) % 3 gives 2; stepping +1 from 2 gives (3 + 0) % 3
        // = 0.
        setChoice(paramId, int((n + next % n) % n));
    };
    button->onPrevious = [step] { step(-1); };
    button->onNext = [step] { step(1); };
    PillButton* raw = button.get();
    button->onClick = [this, paramId, raw] {
        if (!onChoiceMenu) return;
        const kit::Point at = raw->positionInWindow();
        // The menu opens at the button's bottom-left corner in window coordinates.
        onChoiceMenu(paramId, {at.x, at.y + raw->height()});
    };
    button->setScale(scale());
    addChild(button.get());
    return button;
}

void FxBlock::place(kit::Frame* child, kit::Bounds units) const {
    if (!child) return;
    if (isFullyCollapsed()) {
        child->setVisible(false);
        return;
    }
    const float s = scale();
    // Units are turned into pixels here, so callers pass layout rectangles in units.
    child->setBounds(units.x * s, units.y * s, units.width * s, units.height * s);
    child->setVisible(true);
}

float FxBlock::designTop() const {
    const kit::Bounds body = contentBounds();
    // Centres the 300-unit design area in the body; with body y 20 and height 340 it gives 20 + 20
    // = 40.
    return body.y + (body.height - kDesignHeight) / 2;
}

kit::Bounds FxBlock::gridSlot(int k) const {
    // k % 3 picks the column and k / 3 the row; k = 4 lands at columnLeft + 54 and designTop +
    // 126.
    return {columnLeft() + kColumnPitch * float(k % 3), designTop() + 66 + 60 * float(k / 3),
            kKnobSize, kKnobBoxHeight};
}

kit::Bounds FxBlock::mixSlot() const {
    // Third column, 246 units down, just below the third grid row, which ends at 186 + 54 = 240.
    return {columnLeft() + 2 * kColumnPitch, designTop() + 246, kKnobSize, kKnobBoxHeight};
}

const ParameterState* FxBlock::state(unsigned paramId) const {
    return rig_.find(paramId);
}

int FxBlock::choiceValue(unsigned paramId) const {
    const ParameterState* s = rig_.find(paramId);
    return s ? int(std::lround(s->plain())) : 0;
}

void FxBlock::setChoice(unsigned paramId, int index) {
    setChoiceInOneGesture(rig_, paramId, index);
}

void FxBlock::drawKnobHighlight(kit::Canvas& canvas, const Knob* knob) const {
    if (!knob || !knob->isVisible() || !knob->dropHighlight()) return;
    const float s = scale();
    const kit::Bounds b = knob->bounds();
    canvas.setColor(kit::Color(theme::kAccent));
    // The outline sits 5 units outside the knob on every side and is drawn only while the knob
    // reports a drop highlight.
    canvas.roundedRectBorder(b.x - 5 * s, b.y - 5 * s, b.width + 10 * s, b.height + 10 * s, 10 * s,
                             1 * s);
}

bool FxBlock::knobContains(const Knob* knob, kit::Point windowPoint) const {
    // A fully collapsed block reports no knob, even if the knob's bounds would still contain the
    // point.
    return knob && knob->isVisible() && !isFullyCollapsed() &&
           knob->boundsInWindow().contains(windowPoint);
}

kit::Point FxBlock::toUnits(kit::Point p) const {
    const float s = scale();
    // A zero scale yields the origin instead of dividing by zero.
    return s > 0 ? kit::Point{p.x / s, p.y / s} : kit::Point{};
}

float FxBlock::widthUnits() const {
    return scale() > 0 ? width() / scale() : 0;
}

float FxBlock::heightUnits() const {
    return scale() > 0 ? height() / scale() : 0;
}

// ---- the four virtual operations ----

void FxBlock::refresh() {
    if (mixKnob_) mixKnob_->refresh();
    const bool now = bypassState_ && bypassState_->plain() >= 0.5;
    // Redraws only when the bypass state crosses 0.5, not on every tick.
    if (now == bypassed_) return;
    bypassed_ = now;
    redraw();
}

Knob* FxBlock::knobAt(kit::Point windowPoint) const {
    return knobContains(mixKnob_.get(), windowPoint) ? mixKnob_.get() : nullptr;
}

void FxBlock::layoutControls() {
    if (!mixKnob_) return;
    // While collapsing, the open width is kept so the knob stays at its open place and the
    // shrinking frame clips it.
    const float bodyWidth = collapsed_ ? openWidth_ : widthUnits();
    place(mixKnob_.get(), {(bodyWidth - kKnobSize) / 2,
                           kTitleHeight + (heightUnits() - kTitleHeight - kKnobBoxHeight) / 2,
                           kKnobSize, kKnobBoxHeight});
}

// ---- collapse ----

bool FxBlock::settled() const noexcept {
    // Settled means the animation has reached the end it is heading to: 1 when collapsing, 0 when
    // opening.
    return forward_ ? progress_ >= 1 : progress_ <= 0;
}

float FxBlock::animationValue() const noexcept {
    if (progress_ <= 0) return 0;
    // Both directions ease out. At t = 0.5, forward gives sin(pi/4) ≈ 0.707, and backward gives 1
    // - 0.707 ≈ 0.293.
    return forward_ ? std::sin(kHalfPi * progress_) : 1 - std::sin(kHalfPi * (1 - progress_));
}

float FxBlock::currentWidth() const noexcept {
    // Linear between the two widths; with open width 222 and value 0.5, 222 + 0.5 × (26 - 222) =
    // 124.
    return openWidth_ + animationValue() * (kCollapsedWidth - openWidth_);
}

kit::Bounds FxBlock::contentBounds() const {
    if (isFullyCollapsed()) return {};
    return {0, kTitleHeight, collapsed_ ? openWidth_ : widthUnits(), heightUnits() - kTitleHeight};
}

void FxBlock::setCollapsed(bool collapsed) {
    if (collapsed == collapsed_) return;
    collapsed_ = collapsed;
    // progress_ is not reset, so a toggle mid-way runs back from where it stands.
    forward_ = collapsed;
    // Resetting the clock keeps the first tick from counting time spent before the toggle.
    lastMs_ = kit::steadyMs();
    start(kTimerMs);
    if (onLayoutChanged) onLayoutChanged();
    layoutControls();
    redraw();
}

void FxBlock::timerCallback() {
    const std::int64_t now = kit::steadyMs();
    // Steps by measured time, so late ticks do not slow the animation; a 16 ms tick adds 16 / 250
    // = 0.064.
    const float step = float(now - lastMs_) / float(kAnimationMs);
    lastMs_ = now;
    progress_ = forward_ ? std::min(1.0f, progress_ + step) : std::max(0.0f, progress_ - step);
    const bool done = settled();
    if (done) stop();
    if (onLayoutChanged) onLayoutChanged();
    // Children are re-placed only once settled, because isFullyCollapsed, which hides them,
    // changes only then.
    if (done) layoutControls();
    redraw();
}

void FxBlock::resized() {
    layoutControls();
}

void FxBlock::scaleChanged() {
    layoutControls();
}

// ---- drawing ----

kit::Point FxBlock::powerGlyphOrigin() const {
    if (collapsed_)
        return {(widthUnits() - kPowerDiameter) / 2, (kTitleHeight - kPowerDiameter) / 2};
    return {widthUnits() - 8 - kPowerDiameter, 15.5f - kPowerDiameter / 2};
}

bool FxBlock::inPowerSwitch(kit::Point u) const {
    const kit::Point o = powerGlyphOrigin();
    // The 28-unit square extends 8.75 units before the 10.5-unit glyph and 28 - 8.75 - 10.5 = 8.75
    // after it, so it is centred on the glyph.
    return kit::Bounds{o.x - kPowerHitInset, o.y - kPowerHitInset, kPowerHit, kPowerHit}.contains(
        u);
}

bool FxBlock::inTitleArea(kit::Point u) const {
    // When collapsed, the whole vertical strip counts as title.
    const float h = collapsed_ ? heightUnits() : kTitleHeight;
    return kit::Bounds{0, 0, widthUnits(), h}.contains(u);
}

void FxBlock::draw(kit::Canvas& canvas) {
    const float s = scale();
    canvas.setColor(kit::Color(kBodyColor));
    canvas.fillRoundedRect(0, 0, width(), height(), kRadius * s);
    canvas.setColor(kit::Color(kBodyOutline));
    canvas.roundedRectBorder(0, 0, width(), height(), kRadius * s, 1 * s);
    drawPowerGlyph(canvas);
    drawTitle(canvas);
    if (!isFullyCollapsed()) drawKnobHighlight(canvas, mixKnob_.get());
}

void FxBlock::drawPowerGlyph(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Point o = powerGlyphOrigin();
    // A block without a bypass parameter always shows as running.
    const bool runs = !bypassState_ || bypassState_->plain() < 0.5;
    canvas.setColor(kit::Color(runs            ? theme::kAccent
                               : powerHovered_ ? theme::kGlyphHover
                                               : theme::kGlyphIdle));
    zorvalinth::drawPowerGlyph(canvas, o.x * s, o.y * s, s);
}

void FxBlock::drawTitle(kit::Canvas& canvas) const {
    const float s = scale();
    canvas.setColor(kit::Color(theme::kTextBright));
    if (isFullyCollapsed()) {
        const kit::Text text(title_, makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale()));
        // Fully collapsed, the name is written rotated below the title bar, stopping 28 units
        // short of the bottom edge.
        canvas.rotatedText(text, 0, kTitleHeight * s, width(), height() - 28 * s);
        return;
    }
    // Centres on the open layout's middle, for the same reason as in layoutControls.
    const float centre = (collapsed_ ? openWidth_ : widthUnits()) / 2;
    drawStrokeText(canvas, lowerTitle_.c_str(), centre * s, kTitleLetterTop * s,
                   kTitleLetterUnit * s);
}

// ---- mouse ----

void FxBlock::togglePower() {
    if (!bypassState_) return;
    const auto id = unsigned(bypassState_->descriptor->id);
    setChoice(id, bypassState_->plain() < 0.5 ? 1 : 0);
    // bypassed_ is updated here so the next refresh sees no change and does not redraw again.
    bypassed_ = bypassState_->plain() >= 0.5;
    redraw();
}

void FxBlock::mouseDown(const kit::MouseEvent& event) {
    const kit::Point u = toUnits(event.position);
    // The power switch lies inside the title bar, so it must be tested before the title area.
    if (inPowerSwitch(u)) {
        togglePower();
        return;
    }
    if (!inTitleArea(u)) {
        if (onPanStart) onPanStart(event);
        return;
    }
    if (event.clickCount == 2) {
        setCollapsed(!collapsed_);
        return;
    }
    // A single press only arms a drag; the drag itself starts in mouseDrag.
    titlePressed_ = true;
    pressPoint_ = event.windowPosition;
}

void FxBlock::mouseDrag(const kit::MouseEvent& event) {
    if (titleDragging_) {
        if (onTitleDragMove) onTitleDragMove(event.windowPosition);
        return;
    }
    if (!titlePressed_) return;
    const kit::Point d = event.windowPosition - pressPoint_;
    // The 4-unit threshold is scaled to pixels, because window positions are in pixels.
    if (std::hypot(d.x, d.y) < kDragThreshold * scale()) return;
    titleDragging_ = true;
    // The start is reported at the original press point, followed at once by a move to the current
    // point.
    if (onTitleDragStart) onTitleDragStart(pressPoint_);
    if (onTitleDragMove) onTitleDragMove(event.windowPosition);
}

void FxBlock::mouseUp(const kit::MouseEvent& event) {
    (void)event;
    // Clears the armed press even if no drag started, so a later drag needs a new title press.
    titlePressed_ = false;
    if (!titleDragging_) return;
    titleDragging_ = false;
    if (onTitleDragEnd) onTitleDragEnd();
}

void FxBlock::mouseMove(const kit::MouseEvent& event) {
    const bool hovered = inPowerSwitch(toUnits(event.position));
    // The cursor is changed and a redraw issued only when the hover state flips.
    if (hovered == powerHovered_) return;
    powerHovered_ = hovered;
    setCursor(hovered ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void FxBlock::mouseExit(const kit::MouseEvent& event) {
    (void)event;
    if (!powerHovered_) return;
    powerHovered_ = false;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

HelpEntry FxBlock::helpAt(kit::Point point) const {
    const kit::Point u = toUnits(point);
    // The power switch shows the help of the effect's bypass parameter (offset 0).
    if (inPowerSwitch(u)) return parameterHelp(param::effectParam(effectIndex_, 0));
    if (inTitleArea(u)) return help;
    return {};
}

} // namespace zorvalinth
