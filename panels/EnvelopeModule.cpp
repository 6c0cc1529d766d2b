/*
 * Drives one envelope's module. Seven knobs are built from a spec table. An EnvelopeCurve is
 * rebuilt from the parameters' modulated positions each time it is drawn or hit-tested. A press on
 * a handle opens a gesture on each parameter it edits and reports the first through onParamTouch.
 * Drags write positions through setModulatedPosition, and release or destruction closes the
 * gestures in endHandleDrag. refresh compares the seven modulated values with the last shown set
 * and redraws only when they differ.
 */
#include "panels/EnvelopeModule.h"

#include "controls/EditorTheme.h"
#include "controls/Knob.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "panels/ModuleParts.h"
#include "panels/ParameterEdits.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/path.h"

#include <algorithm>

namespace zorvalinth {

namespace {

enum Slot { AttackKnob, DecayKnob, SustainKnob, ReleaseKnob, AtkCurveKnob, LevelKnob, FallKnob };

constexpr std::uint32_t kHandleFill = 0xff141411;
constexpr std::uint32_t kBaseline = 0xff2a2a2a;
constexpr std::uint32_t kAreaTop = 0x66ffc44d;
constexpr std::uint32_t kAreaBottom = 0x00ffc44d;
constexpr float kStroke = 1.1f;

// A curve parameter's -100..100 as a 0..1 bend, 0.5 straight.
double bendOf(const ParameterState* s) {
    // Example: a curve value of -50 gives (-0.5 + 1) / 2 = 0.25. Values beyond plus or minus 100
    // clamp to 0 or 1.
    return (std::clamp(modulatedValue(s) / 100.0, -1.0, 1.0) + 1.0) / 2.0;
}

} // namespace

EnvelopeModule::EnvelopeModule(ParameterRig& rig, int index, dsp::ModSource source,
                               unsigned firstParamId)
    : ModModule(Envelope, index, source, kOpenWidth), rig_(rig), firstParamId_(firstParamId) {
    shownValues_.fill(-1.0);
    struct Spec {
        int offset;
        const char* label;
        LedMode mode;
    };
    // Table index follows the Slot enum, but the parameter offset differs for the last three:
    // AtkCurveKnob uses offset 6, LevelKnob 4 and FallKnob 5.
    constexpr Spec specs[kParamCount] = {{0, "A", LedMode::Fill},
                                         {1, "D", LedMode::Fill},
                                         {2, "S", LedMode::Fill},
                                         {3, "R", LedMode::Fill},
                                         {kAtkCurveOffset, "", LedMode::Bipolar},
                                         {kLevelOffset, "", LedMode::Fill},
                                         {kFallCurveOffset, "", LedMode::Bipolar}};
    for (int i = 0; i < kParamCount; ++i) {
        const Spec& spec = specs[i];
        knobs_[size_t(i)] = makeModuleKnob(*this, rig, firstParamId + unsigned(spec.offset),
                                           spec.label, spec.mode, theme::kAccent);
    }
    for (Slot slot : {AtkCurveKnob, LevelKnob, FallKnob}) {
        // makeModuleKnob may give null, so every knob access in this module checks first.
        if (!knobs_[slot]) continue;
        knobs_[slot]->setColor(kit::Color(theme::kOrange));
        knobs_[slot]->setLabelVisible(false);
    }
}

EnvelopeModule::~EnvelopeModule() {
    endHandleDrag();
}

// Looks up by absolute id firstParamId_ + offset. Every caller that dereferences the result checks
// it for null first.
ParameterState* EnvelopeModule::state(int offset) const {
    return rig_.find(firstParamId_ + unsigned(offset));
}

EnvelopePositions EnvelopeModule::shownPositions() const {
    return {modulatedPosition(state(0)),    modulatedPosition(state(1)),
            modulatedPosition(state(2)),    modulatedPosition(state(3)),
            bendOf(state(kAtkCurveOffset)), bendOf(state(kFallCurveOffset))};
}

kit::Bounds EnvelopeModule::curveBounds() const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    constexpr float kInset = 2.75f;
    // The curve is 4 * 44 + 30 units wide less the inset on both sides, which is 200.5 units. It
    // starts 10.75 units in from the body's left, 22 units below its top, and is 55 units tall.
    return {body.x + (8 + kInset) * s, body.y + 22 * s, (4 * 44 + 30 - 2 * kInset) * s, 55 * s};
}

EnvelopeCurve EnvelopeModule::curve() const {
    return EnvelopeCurve(curveBounds(), shownPositions());
}

// -1 marks an unused slot; every caller skips negative offsets.
std::array<int, 2> EnvelopeModule::handleOffsets(int handle) const {
    switch (handle) {
    case EnvelopeCurve::Attack:
        return {EnvelopeCurve::AttackOffset, -1};
    case EnvelopeCurve::DecaySustain:
        return {EnvelopeCurve::DecayOffset, EnvelopeCurve::SustainOffset};
    case EnvelopeCurve::Release:
        return {EnvelopeCurve::ReleaseOffset, -1};
    default:
        return {-1, -1};
    }
}

// ---- layout ----

void EnvelopeModule::resized() {
    ModModule::resized();
    // While fully collapsed the knobs are hidden, and the function returns before they are moved.
    const bool folded = isFullyCollapsed();
    for (auto& knob : knobs_)
        if (knob) knob->setVisible(!folded);
    const kit::Bounds body = contentBounds();
    if (folded || body.isEmpty()) return;
    const float s = scale();
    // Works in unscaled units and scales only at placement. It centres the knob row vertically in
    // the part of the body below the 77-unit picture band.
    const float rowY = body.y / s + 77 + (body.height / s - 77 - kModuleKnobHeight) / 2;
    const float left = body.x / s + 8;
    auto place = [&](Slot slot, float x, float y) {
        if (knobs_[slot])
            knobs_[slot]->setBounds(x * s, y * s, kModuleKnobSize * s, kModuleKnobHeight * s);
    };
    const Slot rowOrder[] = {AttackKnob,  DecayKnob,    SustainKnob,
                             ReleaseKnob, AtkCurveKnob, FallKnob};
    // Six knobs share the row at kModuleKnobPitch spacing, with Fall after Atk Curve. Level sits
    // apart, 270 units right of the row start and 64 units above it.
    for (int i = 0; i < 6; ++i)
        place(rowOrder[i], left + kModuleKnobPitch * float(i), rowY);
    place(LevelKnob, left + 270, rowY - 64);
}

Knob* EnvelopeModule::knobAt(kit::Point windowPoint) const {
    return knobUnder(knobs_, windowPoint);
}

// ---- per tick ----

void EnvelopeModule::refresh() {
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    // Knobs refresh on every tick. The picture is redrawn only when a modulated value differs
    // exactly from the last shown set.
    std::array<double, kParamCount> values{};
    for (int k = 0; k < kParamCount; ++k)
        values[size_t(k)] = modulatedValue(state(k));
    if (values == shownValues_) return;
    shownValues_ = values;
    redraw();
}

// ---- mouse ----

void EnvelopeModule::mouseDown(const kit::MouseEvent& event) {
    // A collapsed module tests against an empty rectangle. handleAt then returns None, so the
    // press goes to the base module.
    const EnvelopeCurve c = isCollapsed() ? EnvelopeCurve({}, {}) : curve();
    const auto handle = c.handleAt(event.position, kHandleGrabRadius * scale());
    if (handle == EnvelopeCurve::None) {
        ModModule::mouseDown(event);
        return;
    }
    endHandleDrag(); // a second button while dragging
    activeHandle_ = handle;
    // The pointer-to-handle distance is kept, so an off-centre press does not make the handle jump
    // on the first drag.
    grabOffset_ = c.handle(handle) - event.position;
    // There is one gesture per edited parameter: two for the decay/sustain handle and one for the
    // others. Missing parameters are skipped here and in endHandleDrag alike.
    for (int offset : handleOffsets(handle))
        if (offset >= 0 && state(offset)) rig_.beginGesture(firstParamId_ + unsigned(offset));
    // Only the first offset is reported, which is decay for the middle handle.
    if (onParamTouch) onParamTouch(firstParamId_ + unsigned(handleOffsets(handle)[0]));
    redraw();
}

void EnvelopeModule::mouseDrag(const kit::MouseEvent& event) {
    if (activeHandle_ == EnvelopeCurve::None) return;
    // The curve is rebuilt at the current positions on each drag. dragTo then measures decay and
    // release from the live end of the attack and of the sustain.
    const EnvelopeCurve c = curve();
    const auto handle = EnvelopeCurve::Handle(activeHandle_);
    // Example: dragging the attack handle half a span right of the left edge writes attack
    // position 0.5.
    for (const EnvelopeCurve::Write& w : c.dragTo(handle, event.position + grabOffset_))
        if (ParameterState* s = state(w.offset)) setModulatedPosition(rig_, *s, w.position);
    redraw();
}

void EnvelopeModule::mouseUp(const kit::MouseEvent&) {
    // A release with no handle active, such as after a press that went to the base module, does
    // nothing here.
    if (activeHandle_ == EnvelopeCurve::None) return;
    endHandleDrag();
    if (onParamRelease) onParamRelease();
    redraw();
}

void EnvelopeModule::endHandleDrag() {
    if (activeHandle_ == EnvelopeCurve::None) return;
    for (int offset : handleOffsets(activeHandle_))
        if (offset >= 0 && state(offset)) rig_.endGesture(firstParamId_ + unsigned(offset));
    activeHandle_ = EnvelopeCurve::None;
}

void EnvelopeModule::mouseMove(const kit::MouseEvent& event) {
    // The cursor is set only when the hover state flips, not on every move.
    const bool over =
        !isCollapsed() &&
        curve().handleAt(event.position, kHandleGrabRadius * scale()) != EnvelopeCurve::None;
    if (over == handleHovered_) return;
    handleHovered_ = over;
    setCursor(over ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
}

void EnvelopeModule::mouseExit(const kit::MouseEvent&) {
    if (!handleHovered_) return;
    handleHovered_ = false;
    setCursor(kit::MouseCursor::Arrow);
}

// ---- drawing ----

void EnvelopeModule::draw(kit::Canvas& canvas) {
    ModModule::draw(canvas);
    // When the content area is empty the curve rectangle is empty too, and only the base module
    // draws.
    const kit::Bounds r = curveBounds();
    if (r.isEmpty()) return;
    const EnvelopePositions p = shownPositions();
    // Positions are read once and shared, so the curve and the glyphs show the same values.
    drawCurve(canvas, EnvelopeCurve(r, p));
    drawGlyphs(canvas, p);
    drawKnobDropRings(canvas, knobs_, scale());
}

void EnvelopeModule::drawCurve(kit::Canvas& canvas, const EnvelopeCurve& c) const {
    const float s = scale();
    const kit::Bounds r = curveBounds();
    kit::Path outline;
    outline.moveTo(c.start());
    outline.quadraticTo(c.attackControl(), c.peak());
    outline.quadraticTo(c.decayControl(), c.decayCorner());
    outline.lineTo(c.sustainEnd());
    outline.quadraticTo(c.releaseControl(), c.releaseEnd());
    // Closing the copy joins the release end on the bottom edge back to the start along the
    // baseline. The gradient therefore fills the area under the curve.
    kit::Path area = outline;
    area.close();
    canvas.setGradient(
        kit::Gradient::vertical(r.y, r.bottom(), kit::Color(kAreaTop), kit::Color(kAreaBottom)));
    canvas.fill(area);
    canvas.setColor(kit::Color(kBaseline));
    canvas.fillRect(r.x, r.bottom(), r.width, 1 * s);
    canvas.setColor(kit::Color(theme::kAccent));
    canvas.stroke(outline, kStroke * s);
    for (auto h : {EnvelopeCurve::Attack, EnvelopeCurve::DecaySustain, EnvelopeCurve::Release}) {
        // The handle being dragged is drawn at radius 5.4 units instead of 4.
        const float radius = (h == activeHandle_ ? 5.4f : 4.0f) * s;
        const kit::Point at = c.handle(h);
        canvas.setColor(kit::Color(kHandleFill));
        // Each handle is a filled disc under an accent ring, so the curve line does not show
        // through it.
        canvas.circle(at.x - radius, at.y - radius, 2 * radius);
        canvas.setColor(kit::Color(theme::kAccent));
        canvas.ring(at.x - radius, at.y - radius, 2 * radius, kStroke * s);
    }
}

// The bend glyphs under the two curve knobs and the level ramp under Level.
void EnvelopeModule::drawGlyphs(kit::Canvas& canvas, const EnvelopePositions& p) const {
    const float s = scale();
    drawLevelGlyph(canvas, knobs_[LevelKnob].get());
    canvas.setColor(kit::Color(theme::kTextBright));
    auto glyph = [&](Slot slot, kit::Point from, kit::Point control, kit::Point to) {
        const Knob* knob = knobs_[slot].get();
        if (!knob || !knob->isVisible()) return;
        const kit::Bounds b = knob->bounds();
        // Glyphs are drawn in a 24-unit design box scaled down to 13 units. The box is centred on
        // the knob, with its top 3 units above the knob's bottom edge.
        const float side = 13 * s, u = side / 24;
        const kit::Point o{b.x + (b.width - side) / 2, b.bottom() - 3 * s};
        auto at = [&](kit::Point g) { return kit::Point{o.x + g.x * u, o.y + g.y * u}; };
        canvas.quadratic(at(from), at(control), at(to), 1.2f * s);
    };
    const float ka = float(p.attackBend), kf = float(p.fallBend);
    // A bend of 0.5 puts the control on the straight line. Example: ka 0.5 gives control (12,
    // 12.25), the midpoint of (3.5, 19) and (20.5, 5.5).
    glyph(AtkCurveKnob, {3.5f, 19}, {3.5f + 17 * ka, 5.5f + 13.5f * ka}, {20.5f, 5.5f});
    // The fall glyph is the attack glyph flipped vertically. kf 0.5 likewise gives (12, 12.25),
    // the midpoint of its endpoints.
    glyph(FallKnob, {3.5f, 5.5f}, {3.5f + 17 * kf, 19 - 13.5f * kf}, {20.5f, 19});
}

} // namespace zorvalinth
