/*
 * Drives one function generator's module. It has four knobs, a plot drawn from functionPicture,
 * two switches (cycle and mode) and two markers (Both and Trig). All parameter ids derive from the
 * generator index through paramId. refresh polls plain, modulated and routed values each tick and
 * redraws on any change. A pressed switch toggles on release and a pressed marker opens its popup
 * on release. A press held for kHoldMs on any target instead opens that parameter's popup.
 * localTargetAt, popupAnchor and helpAt share the 26-unit cycle-switch hit box.
 */
#include "panels/FunctionModule.h"

#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "panels/ModulatorPictures.h"
#include "panels/ModuleParts.h"
#include "panels/ParameterEdits.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/path.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zorvalinth {

namespace {

enum FunctionSlot { FnRiseKnob, FnFallKnob, FnShapeKnob, FnLevelKnob };
constexpr std::uint32_t kFnAreaTop = 0x66ff8a2a;
constexpr std::uint32_t kFnAreaBottom = 0x00ff8a2a;
constexpr std::uint32_t kFnBaseline = 0xff2a2a2a;
constexpr float kFnStroke = 1.2f;
constexpr float kHoldSlop = 6; // units a held press may move
constexpr int kMarkerOffsets[2] = {FunctionModule::BothOffset, FunctionModule::TrigOffset};

kit::Point centreOf(const kit::Bounds& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

} // namespace

FunctionModule::FunctionModule(ParameterRig& rig, int index, dsp::ModSource ownSource)
    : ModModule(FunctionGenerator, index + 1, ownSource, kOpenWidth), rig_(rig), index_(index) {
    shownValues_.fill(-1e9);
    auto make = [&](int offset, const char* label, LedMode mode) {
        auto k = makeModuleKnob(*this, rig, paramId(offset), label, mode, theme::kOrange);
        // Labels are hidden; draw puts glyphs under the knobs instead.
        if (k) k->setLabelVisible(false);
        return k;
    };
    knobs_[FnRiseKnob] = make(RiseOffset, "Rise", LedMode::Fill);
    knobs_[FnFallKnob] = make(FallOffset, "Fall", LedMode::Fill);
    knobs_[FnShapeKnob] = make(ResponseOffset, "Shape", LedMode::Bipolar);
    knobs_[FnLevelKnob] = make(LevelOffset, "Level", LedMode::Fill);
    setTokenColour(theme::kOrange);
}

FunctionModule::~FunctionModule() = default;

unsigned FunctionModule::paramId(int offset) const {
    // Ids are consecutive from this generator's rise parameter, and the offsets pick the others.
    return param::functionParam(index_, param::kFnRise1) + unsigned(offset);
}

ParameterState* FunctionModule::state(int offset) const {
    return rig_.find(paramId(offset));
}

double FunctionModule::liveValue(int offset) const {
    return modulatedValue(state(offset));
}

double FunctionModule::plainValue(int offset) const {
    const ParameterState* s = state(offset);
    return s ? s->plain() : 0.0;
}

double FunctionModule::arriving(int offset) const {
    const ParameterState* s = state(offset);
    // Gives the modulation reaching a parameter: its routed offset plus its own modulation offset,
    // without the plain value. It is 0 when the parameter is missing.
    return s ? s->routedOffset.load(std::memory_order_relaxed) + s->modulationOffset() : 0.0;
}

// Scans every routing on each call; refresh and the marker drawing call it several times per
// frame.
bool FunctionModule::routed(int offset) const {
    const unsigned id = paramId(offset);
    const auto& list = rig_.routings();
    return std::any_of(list.begin(), list.end(),
                       [id](const ModRouting& r) { return r.targetId == id; });
}

// ---- geometry ----

kit::Bounds FunctionModule::graphBounds() const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty() || body.height <= 0) return {};
    const float s = scale();
    return {body.x + 64.75f * s, body.y + 22 * s, 146.5f * s, 55 * s};
}

kit::Bounds FunctionModule::plotBounds() const {
    const kit::Bounds g = graphBounds();
    // The graph is 146.5 units wide. The plot keeps 124.5 of them, and the right 22 hold the
    // marker column.
    return g.isEmpty() ? g : kit::Bounds{g.x, g.y, g.width - 22 * scale(), g.height};
}

kit::Bounds FunctionModule::markerBounds(int i) const {
    const kit::Bounds g = graphBounds();
    if (g.isEmpty()) return {};
    const float s = scale();
    // Two 18-unit markers sit flush with the graph's right edge, centred at a quarter and three
    // quarters of its height. Example: at scale 1 with a 55-unit graph, marker 0 spans 4.75 to
    // 22.75 units below the graph top.
    return {g.right() - 18 * s, g.y + g.height * (float(i) + 0.5f) / 2 - 9 * s, 18 * s, 18 * s};
}

kit::Bounds FunctionModule::switchBounds(int i) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    // Switches are 22-unit squares centred 30 units in from the body's left. Their centres sit
    // 35.75 and 63.25 units below the body top, the middles of the two halves of the graph band.
    return centredSquare({body.x + 30 * s, body.y + (22 + 27.5f * (float(i) + 0.5f)) * s}, 22 * s);
}

int FunctionModule::markerAt(kit::Point p) const {
    for (int i = 0; i < 2; ++i) {
        const kit::Bounds m = markerBounds(i);
        // Marker hit boxes are 24 units, larger than the drawn 18.
        if (!m.isEmpty() && centredSquare(centreOf(m), 24 * scale()).contains(p)) return i;
    }
    return -1;
}

int FunctionModule::switchAt(kit::Point p) const {
    for (int i = 0; i < 2; ++i) {
        // The cycle switch cannot be pressed or hovered while In is routed; draw fades it at that
        // time.
        if (i == CycleSwitch && inRouted_) continue;
        const kit::Bounds b = switchBounds(i);
        if (!b.isEmpty() && centredSquare(centreOf(b), 26 * scale()).contains(p)) return i;
    }
    return -1;
}

// Returns the parameter id under a point inside the body, or 0 for none. Markers come first, then
// the cycle switch, then the mode switch, which has no target. Every other point in the body gives
// In. This cycle test does not skip when In is routed.
unsigned FunctionModule::localTargetAt(kit::Point p) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty() || !body.contains(p)) return 0;
    if (const int m = markerAt(p); m >= 0) return paramId(kMarkerOffsets[m]);
    const float hit = 26 * scale();
    if (centredSquare(centreOf(switchBounds(CycleSwitch)), hit).contains(p))
        return paramId(CycleOffset);
    if (centredSquare(centreOf(switchBounds(ModeSwitch)), hit).contains(p)) return 0;
    return paramId(InOffset);
}

// Snaps the anchor to the centre of a marker or of the cycle switch under p, then converts it to
// window coordinates.
kit::Point FunctionModule::popupAnchor(kit::Point p) const {
    if (const int m = markerAt(p); m >= 0)
        p = centreOf(markerBounds(m));
    else if (centredSquare(centreOf(switchBounds(CycleSwitch)), 26 * scale()).contains(p))
        p = centreOf(switchBounds(CycleSwitch));
    return p + positionInWindow();
}

// The caller passes window coordinates, while localTargetAt works in module coordinates.
unsigned FunctionModule::targetAt(kit::Point windowPoint) const {
    return localTargetAt(windowPoint - positionInWindow());
}

Knob* FunctionModule::knobAt(kit::Point windowPoint) const {
    return knobUnder(knobs_, windowPoint);
}

// Gives the same strip for every index: 48 units wide, 76 units in from the body's right edge,
// from the module top down to the body top.
kit::Bounds FunctionModule::rowBounds(int) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    return {body.x + body.width - 76 * s, 0, 48 * s, body.y};
}

void FunctionModule::resized() {
    ModModule::resized();
    const bool folded = isFullyCollapsed();
    const kit::Bounds body = contentBounds();
    const float s = scale();
    for (int k = 0; k < 4; ++k) {
        Knob* knob = knobs_[size_t(k)].get();
        if (!knob) continue;
        knob->setVisible(!folded);
        if (folded) continue;
        // Knobs sit in one row at kModuleKnobPitch spacing. They are centred vertically below the
        // 77-unit graph band, using 54 units as the knob height.
        knob->setBounds(body.x + (8 + kModuleKnobPitch * float(k)) * s,
                        body.y + 77 * s + (body.height - 77 * s - 54 * s) / 2, kModuleKnobSize * s,
                        kModuleKnobHeight * s);
    }
}

// ---- per tick ----

void FunctionModule::refresh() {
    bool changed = false;
    // Stores a new value and marks the module for redraw. Values are compared exactly, except in
    // the threshold loop below.
    auto update = [&changed](auto& shown, auto now) {
        if (shown == now) return;
        shown = now;
        changed = true;
    };
    const ParameterState* cycle = state(CycleOffset);
    const ParameterState* mode = state(ModeOffset);
    // Switch values are rounded to whole steps, so only crossing a .5 boundary counts as a change.
    update(shownCycle_, cycle ? int(std::lround(cycle->plain())) : 0);
    update(shownMode_, mode ? int(std::lround(mode->plain())) : 0);
    update(inRouted_, routed(InOffset));
    update(markerRouted_[0], routed(BothOffset));
    update(markerRouted_[1], routed(TrigOffset));
    // Slots 3..6 of shownValues_ hold the modulation arriving at In, Both, Trig and Cycle. Slots
    // 0..2 hold the rise, fall and response totals.
    const int targets[4] = {InOffset, BothOffset, TrigOffset, CycleOffset};
    for (int i = 0; i < 4; ++i) {
        const double m = arriving(targets[i]);
        // Changes smaller than 0.001 leave the shown value as it is and cause no redraw.
        if (std::abs(m - shownValues_[size_t(3 + i)]) >= 0.001)
            update(shownValues_[size_t(3 + i)], m);
    }
    for (auto& k : knobs_)
        if (k) k->refresh();
    const int shapeOffsets[3] = {RiseOffset, FallOffset, ResponseOffset};
    for (int i = 0; i < 3; ++i) {
        const ParameterState* s = state(shapeOffsets[i]);
        update(shownValues_[size_t(i)],
               s ? s->plain() + s->modulationOffset() + s->routedOffset.load() : 0.0);
    }
    if (changed) redraw();
}

// ---- mouse ----

void FunctionModule::armHold(unsigned target, kit::Point point) {
    holdTarget_ = target;
    holdFired_ = false;
    // The timer fires once after kHoldMs unless clearHold cancels it first. Firing clears the
    // pressed switch and marker, and holdFired_ makes the following mouseUp return early.
    holdTimer_.arm(kHoldMs, [this, point] {
        holdFired_ = true;
        pressedSwitch_ = pressedMarker_ = -1;
        if (holdTarget_ != 0 && onParamPopup) onParamPopup(holdTarget_, popupAnchor(point));
    });
}

void FunctionModule::clearHold() {
    holdTimer_.cancel();
    holdTarget_ = 0;
    pressedSwitch_ = pressedMarker_ = -1;
    holdFired_ = false;
}

void FunctionModule::mouseDown(const kit::MouseEvent& event) {
    // Any hold left from an earlier press is dropped first, so a new press does not inherit its
    // timer.
    clearHold();
    const kit::Point p = event.position;
    const unsigned target = localTargetAt(p);
    // The right button, or the left button with the secondary-click modifier, opens the popup at
    // once for any target.
    const bool secondary =
        event.isRightButton() ||
        (event.isLeftButton() && (event.modifiers & kit::kModifierSecondaryClick));
    if (secondary && target != 0) {
        if (onParamPopup) onParamPopup(target, popupAnchor(p));
        return;
    }
    pressPoint_ = p;
    pressedMarker_ = markerAt(p);
    pressedSwitch_ = switchAt(p);
    // Every press with a target arms a hold, including a plain press in the body that falls to In.
    if (target != 0) armHold(target, p);
    // Inside the body every point has a marker, a switch or a target, so only presses outside it
    // reach the base module.
    if (pressedMarker_ < 0 && pressedSwitch_ < 0 && target == 0) ModModule::mouseDown(event);
}

void FunctionModule::mouseDrag(const kit::MouseEvent& event) {
    // Moving more than kHoldSlop units from the press cancels the hold and forgets the pressed
    // switch or marker, so the release does nothing. That is 6 units at scale 1 and 9 at scale
    // 1.5.
    if ((event.position - pressPoint_).length() > kHoldSlop * scale()) clearHold();
}

void FunctionModule::mouseUp(const kit::MouseEvent& event) {
    // Copied first because clearHold resets them.
    const int marker = pressedMarker_, sw = pressedSwitch_;
    const bool fired = holdFired_;
    clearHold();
    if (fired) return;
    const kit::Point p = event.position;
    if (marker >= 0) {
        // A marker or switch acts only if the release lands on the same one that was pressed.
        if (markerAt(p) == marker && onParamPopup)
            onParamPopup(paramId(kMarkerOffsets[marker]), popupAnchor(p));
    } else if (sw >= 0 && switchAt(p) == sw) {
        // The cycle switch toggles CycleOffset and the mode switch ModeOffset, each flip inside
        // one gesture.
        toggleInOneGesture(rig_, paramId(sw == CycleSwitch ? CycleOffset : ModeOffset));
        redraw();
    }
}

void FunctionModule::mouseMove(const kit::MouseEvent& event) {
    const int sw = switchAt(event.position), marker = markerAt(event.position);
    // A redraw happens only when the hovered switch or marker changes.
    if (sw == hoverSwitch_ && marker == hoverMarker_) return;
    hoverSwitch_ = sw;
    hoverMarker_ = marker;
    setCursor(sw >= 0 || marker >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void FunctionModule::mouseExit(const kit::MouseEvent&) {
    if (hoverSwitch_ < 0 && hoverMarker_ < 0) return;
    hoverSwitch_ = hoverMarker_ = -1;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

// ---- help ----

HelpEntry FunctionModule::helpAt(kit::Point point) const {
    // Markers and switches answer before the base module. If the base has no entry, the rest of
    // the body explains In.
    if (!isFullyCollapsed()) {
        const float hit = 26 * scale();
        if (const int m = markerAt(point); m >= 0) return parameterHelp(paramId(kMarkerOffsets[m]));
        if (centredSquare(centreOf(switchBounds(CycleSwitch)), hit).contains(point))
            return parameterHelp(paramId(CycleOffset));
        if (centredSquare(centreOf(switchBounds(ModeSwitch)), hit).contains(point))
            return parameterHelp(paramId(ModeOffset));
    }
    HelpEntry base = ModModule::helpAt(point);
    // A base entry with a non-empty title wins, and a fully collapsed module shows only base help.
    if ((base.title && *base.title) || isFullyCollapsed()) return base;
    if (contentBounds().contains(point)) return parameterHelp(paramId(InOffset));
    return {};
}

// ---- drawing ----

void FunctionModule::draw(kit::Canvas& canvas) {
    ModModule::draw(canvas);
    drawLevelGlyph(canvas, knobs_[FnLevelKnob].get());
    const float s = scale();
    // Response -100..100 maps to a 0..1 bend, 0.5 straight. The rise and fall glyphs share it,
    // with fall mirrored left to right.
    const float f = float((std::clamp(liveValue(ResponseOffset) / 100.0, -1.0, 1.0) + 1) / 2);
    canvas.setColor(kit::Color(theme::kTextBright));
    auto glyphBox = [&](FunctionSlot slot) -> kit::Point {
        // Called only from glyph, after its null and visibility check.
        const kit::Bounds b = knobs_[slot]->bounds();
        return {b.x + (b.width - 13 * s) / 2, b.bottom() - 3 * s};
    };
    const float u = 13 * s / 24;
    auto glyph = [&](FunctionSlot slot, std::initializer_list<kit::Point> quad) {
        if (!knobs_[slot] || !knobs_[slot]->isVisible()) return;
        const kit::Point o = glyphBox(slot);
        const kit::Point* q = quad.begin();
        auto at = [&](kit::Point g) { return kit::Point{o.x + g.x * u, o.y + g.y * u}; };
        canvas.quadratic(at(q[0]), at(q[1]), at(q[2]), kFnStroke * s);
        // Five points draw a quadratic followed by two straight segments; three points draw the
        // curve alone.
        if (quad.size() == 5) {
            canvas.line(at(q[2]), at(q[3]), kFnStroke * s);
            canvas.line(at(q[3]), at(q[4]), kFnStroke * s);
        }
    };
    glyph(FnRiseKnob, {{3.5f, 19}, {3.5f + 17 * f, 5.5f + 13.5f * f}, {20.5f, 5.5f}});
    glyph(FnFallKnob, {{3.5f, 5.5f}, {20.5f - 17 * f, 5.5f + 13.5f * f}, {20.5f, 19}});
    glyph(FnShapeKnob, {{3, 17}, {7.5f, 3}, {12, 17}, {16.5f, 7}, {21, 17}});

    const kit::Bounds plot = plotBounds();
    // The function stops after the glyphs when the plot has no width or the graph no height, as
    // happens with an empty content area.
    if (plot.width <= 0 || graphBounds().height <= 0) return;
    // While a dragged source is over In, the whole body gets an accent outline.
    if (dropHighlight() == paramId(InOffset)) {
        const kit::Bounds body = contentBounds();
        canvas.setColor(kit::Color(theme::kAccent));
        canvas.roundedRectBorder(body.x, body.y, body.width, body.height, 6 * s, 1 * s);
    }
    drawSwitchesAndMarkers(canvas);
    drawCurve(canvas);
    drawKnobDropRings(canvas, knobs_, s);
}

void FunctionModule::drawSwitchesAndMarkers(kit::Canvas& canvas) const {
    const float s = scale();
    const float stroke = kFnStroke * s;
    // Cycle.
    const kit::Bounds cb = switchBounds(CycleSwitch);
    // Colour order: on (value of at least 0.5), else hovered, else idle. It is faded to alpha 0x40
    // / 255 while In is routed, and accent overrides all of these during a drop onto cycle.
    kit::Color cycle(plainValue(CycleOffset) >= 0.5 ? theme::kOrange
                     : hoverSwitch_ == CycleSwitch  ? theme::kGlyphHover
                                                    : theme::kGlyphIdle);
    if (inRouted_) cycle = cycle.withAlpha(0x40 / 255.0f);
    if (dropHighlight() == paramId(CycleOffset)) cycle = kit::Color(theme::kAccent);
    canvas.setColor(cycle);
    {
        const float u = cb.width / 24;
        auto at = [&](float x, float y) { return kit::Point{cb.x + x * u, cb.y + y * u}; };
        canvas.quadratic(at(12, 4.5f), at(19.5f, 4.5f), at(19.5f, 12), stroke);
        canvas.quadratic(at(19.5f, 12), at(19.5f, 19.5f), at(12, 19.5f), stroke);
        canvas.quadratic(at(12, 19.5f), at(4.5f, 19.5f), at(4.5f, 12), stroke);
        canvas.line(at(4.5f, 12), at(2.34f, 15.6f), stroke);
        canvas.line(at(4.5f, 12), at(6.66f, 15.6f), stroke);
    }
    // Cycle is not proportional, so its ring is full once more than 0.5 arrives and absent
    // otherwise.
    drawModulationRing(canvas, cb, arriving(CycleOffset), false);

    // Both and Trig markers.
    for (int i = 0; i < 2; ++i) {
        const kit::Bounds b = markerBounds(i);
        const unsigned id = paramId(kMarkerOffsets[i]);
        canvas.setColor(kit::Color(dropHighlight() == id       ? theme::kAccent
                                   : routed(kMarkerOffsets[i]) ? theme::kOrange
                                   : hoverMarker_ == i         ? theme::kGlyphHover
                                                               : theme::kGlyphIdle));
        const float u = b.width / 24;
        auto at = [&](float x, float y) { return kit::Point{b.x + x * u, b.y + y * u}; };
        if (i == BothMarker) {
            canvas.line(at(4, 7), at(4, 17), stroke);
            canvas.line(at(20, 7), at(20, 17), stroke);
            canvas.line(at(4, 12), at(20, 12), stroke);
            canvas.line(at(4, 12), at(7.2f, 9.76f), stroke);
            canvas.line(at(4, 12), at(7.2f, 14.24f), stroke);
            canvas.line(at(20, 12), at(16.8f, 9.76f), stroke);
            canvas.line(at(20, 12), at(16.8f, 14.24f), stroke);
        } else {
            const kit::Point step[] = {at(3, 16), at(11, 16), at(11, 8), at(21, 8)};
            canvas.polyline(step, stroke);
        }
        // Only the Both marker's ring follows the value; Trig shows a full ring once its
        // modulation exceeds 0.5.
        drawModulationRing(canvas, b, arriving(kMarkerOffsets[i]), i == BothMarker);
    }

    // Mode: lit while it is Trig.
    const kit::Bounds mb = switchBounds(ModeSwitch);
    // Unlike cycle, the mode glyph gets no routed fade, drop highlight or modulation ring.
    canvas.setColor(kit::Color(plainValue(ModeOffset) < 0.5 ? theme::kOrange
                               : hoverSwitch_ == ModeSwitch ? theme::kGlyphHover
                                                            : theme::kGlyphIdle));
    drawKeyboardGlyph(canvas, mb.x, mb.y, mb.width, stroke);
}

void FunctionModule::drawCurve(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Bounds plot = plotBounds();
    const auto unit =
        functionPicture(liveValue(RiseOffset), liveValue(FallOffset), liveValue(ResponseOffset));
    std::array<kit::Point, kFunctionPicturePoints> points;
    // functionPicture gives points in unit coordinates, which are stretched over the plot with y
    // measured down from its top.
    for (size_t j = 0; j < unit.size(); ++j)
        points[j] = {plot.x + unit[j].x * plot.width, plot.y + unit[j].y * plot.height};
    kit::Path area;
    // The area runs from the bottom-left corner through the curve to the bottom-right corner and
    // closes along the baseline.
    area.moveTo({plot.x, plot.bottom()});
    for (const kit::Point& p : points)
        area.lineTo(p);
    area.lineTo({plot.right(), plot.bottom()});
    area.close();
    canvas.setGradient(kit::Gradient::vertical(plot.y, plot.bottom(), kit::Color(kFnAreaTop),
                                               kit::Color(kFnAreaBottom)));
    canvas.fill(area);
    canvas.setColor(kit::Color(kFnBaseline));
    canvas.fillRect(plot.x, plot.bottom(), plot.width, 1 * s);
    // While In is routed, a bar along the baseline shows the arriving In value, clamped to 0..1,
    // as a share of the plot width. A value of 0.25 fills a quarter of it.
    if (inRouted_) {
        canvas.setColor(kit::Color(theme::kLfoBlue));
        canvas.fillRect(plot.x, plot.bottom() - 1 * s,
                        plot.width * float(std::clamp(arriving(InOffset), 0.0, 1.0)), 2 * s);
    }
    canvas.setColor(kit::Color(theme::kOrange));
    canvas.polyline(points, 1.1f * s);
}

// An arc from the top of a circle around r: clockwise for positive values, 270 degrees at full.
void FunctionModule::drawModulationRing(kit::Canvas& canvas, const kit::Bounds& r, double value,
                                        bool proportional) const {
    double v = 0;
    // Proportional rings follow the value clamped to plus or minus 1. Others are all-or-nothing:
    // full above 0.5, otherwise not drawn, and never negative.
    if (proportional)
        v = std::clamp(value, -1.0, 1.0);
    else if (value > 0.5)
        v = 1;
    if (v == 0 || r.isEmpty()) return;
    const float s = scale();
    constexpr float kPi = std::numbers::pi_v<float>;
    // The ring's diameter is the box width plus 4 units, so it sits 2 units outside the box on
    // each side.
    const float d = r.width + 4 * s;
    // Example: a value of 0.5 gives an extent of 3 * pi / 8.
    const float extent = float(std::abs(v)) * 3 * kPi / 4;
    canvas.setColor(kit::Color(theme::kLfoBlue));
    canvas.arc(r.x - 2 * s, r.y + r.height / 2 - d / 2, d, 1.6f * s,
               3 * kPi / 2 + float(v > 0 ? 1 : -1) * extent, extent);
}

} // namespace zorvalinth
