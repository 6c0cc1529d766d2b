/*
 * Draws and edits the step sequencer module: a knob row, sync and mode switches, four direction
 * buttons, clock and reset markers, and a 16-step gate lane above a value lane. Every bounds
 * function recomputes its rectangle from contentBounds() and scale() on each call, and hit tests
 * reuse those rectangles. refresh() compares a Shown snapshot of parameters, routings and the
 * playing step with the last one. It repaints only the lanes picture when nothing but lane data
 * changed. Presses split three ways: lane edits go to StepLanes, direction buttons act at once,
 * and switch or marker presses start a hold timer that tells a click from a held press.
 */
#include "panels/SeqModule.h"

#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "core/MeterSource.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "panels/ModuleParts.h"
#include "panels/ParameterEdits.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {

namespace {

constexpr std::uint32_t kTrack = 0x18ffffff;
constexpr std::uint32_t kTrackPlaying = 0x40ffffff;
constexpr std::uint32_t kZeroLine = 0x44ffffff;
constexpr std::uint32_t kDimmed = 0x40ffffff;
constexpr std::uint32_t kGateOff = 0x22ffffff;
constexpr std::uint32_t kGateOffDimmed = 0x18ffffff;
constexpr float kBarWidth = 7.5f;
constexpr float kStroke = 1.2f;
// A press that moves further than this cancels its pending hold and its click.
constexpr float kHoldSlop = 6; // units a held press may move
// Index 0 is the clock marker and 1 the reset marker, matching markerBounds(i) and
// Shown::markerRouted.
constexpr unsigned kMarkerTargets[2] = {param::kSqClock, param::kSqReset};

const HelpEntry kValueLaneHelp{"Value Lane",
                               "Click to set a step to the height you clicked at, or drag across "
                               "the lane to draw a shape. Double-click a step to set it back to "
                               "zero."};
const HelpEntry kGateLaneHelp{"Gate Lane",
                              "Click a gate to turn it on or off, or drag across them to set a "
                              "whole run the way the first one went. A gate that's off is a rest "
                              "for this lane only: the value lane still lands on that step."};

// A missing parameter reads as 0.
int rounded(const ParameterState* s) {
    return s ? int(std::lround(s->plain())) : 0;
}

// A missing parameter reads as off; otherwise any plain value of 0.5 or more is on.
bool isOn(const ParameterState* s) {
    return s && s->plain() >= 0.5;
}

} // namespace

SeqModule::SeqModule(ParameterRig& rig)
    : ModModule(Sequencer, 0, dsp::ModSource::Seq, kOpenWidth), rig_(rig), lanes_(rig) {
    // The rate knob's parameter follows the sync switch at construction; rebindRateKnob() keeps it
    // in step afterwards.
    const bool sync = isOn(rig.find(param::kSqSync));
    knobs_[0] = makeModuleKnob(*this, rig, sync ? param::kSqDivision : param::kSqRate,
                               sync ? "Div" : "Rate", LedMode::Fill, theme::kTextBright);
    // Slot 2 is never filled, so resized() skips it and the knob row keeps a gap there.
    knobs_[1] =
        makeModuleKnob(*this, rig, param::kSqLength, "Steps", LedMode::Fill, theme::kTextBright);
    knobs_[3] =
        makeModuleKnob(*this, rig, param::kSqGate, "Gate", LedMode::Fill, theme::kTextBright);
    knobs_[4] =
        makeModuleKnob(*this, rig, param::kSqSlew, "Slew", LedMode::Fill, theme::kTextBright);
    knobs_[5] =
        makeModuleKnob(*this, rig, param::kSqLevel, "Level", LedMode::Fill, theme::kTextBright);
    // The level knob hides its label; draw() puts drawLevelGlyph in its place.
    if (knobs_[5]) knobs_[5]->setLabelVisible(false);
    // The lanes have their own child frame, so lane changes can repaint just that frame.
    addChild(&lanesPicture_);
}

SeqModule::~SeqModule() = default;

// ---- geometry ----

kit::Bounds SeqModule::lanes() const {
    // The lanes leave 8 units each side, a 26-unit switch column on the left and 22 units on the
    // right. For example, a 300-unit body gives lanes 236 wide starting 34 in. No room leaves an
    // empty rect, and the lane code checks for that.
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    const float w = body.width - 16 * s - 48 * s;
    if (w <= 0) return {};
    return {body.x + 8 * s + 26 * s, body.y + 8 * s, w, 69 * s};
}

kit::Bounds SeqModule::stepArea() const {
    const kit::Bounds l = lanes();
    const float inset = 6 * scale();
    // The 6-unit side insets apply only when the lanes are wider than both together; otherwise the
    // steps use the whole lanes rect.
    if (l.width <= 2 * inset) return l;
    return {l.x + inset, l.y, l.width - 2 * inset, l.height};
}

kit::Bounds SeqModule::gateLane() const {
    const kit::Bounds l = lanes();
    // The top 10 units hold the gate dots.
    return l.isEmpty() ? kit::Bounds{} : kit::Bounds{l.x, l.y, l.width, 10 * scale()};
}

kit::Bounds SeqModule::valueLane() const {
    const kit::Bounds l = lanes();
    const float s = scale();
    // The value lane starts 14 units down and is 55 tall, ending at the lanes' 69-unit bottom; the
    // 4 units between the two lanes belong to neither.
    return l.isEmpty() ? kit::Bounds{} : kit::Bounds{l.x, l.y + 14 * s, l.width, 55 * s};
}

kit::Bounds SeqModule::switchBounds(int i) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    // Switch 0 sits 10.5 units below the lanes' top and switch 1 26 units lower.
    return {body.x + 8 * s, body.y + 8 * s + (10.5f + 26 * float(i)) * s, 22 * s, 22 * s};
}

kit::Bounds SeqModule::markerBounds(int i) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    return {body.x + body.width - 8 * s - 18 * s, body.y + 8 * s + (14.5f + 22 * float(i)) * s,
            18 * s, 18 * s};
}

kit::Bounds SeqModule::directionBounds(int d) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    // ky is the top of the knob row, which centres the 54-unit row in the space below the first 77
    // units of the body.
    const float ky = body.y + 77 * s + (body.height - 77 * s - 54 * s) / 2;
    // The four buttons form a 2×2 grid: d / 2 picks the column and d % 2 the row. d = 2, for
    // example, is the right column, top row.
    return {body.x + 8 * s + (111.5f + 20 * float(d / 2)) * s, ky + (3.5f + 20 * float(d % 2)) * s,
            17 * s, 17 * s};
}

namespace {
kit::Bounds grown(const kit::Bounds& r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}
} // namespace

int SeqModule::markerAt(kit::Point p) const {
    for (int i = 0; i < 2; ++i) {
        const kit::Bounds m = markerBounds(i);
        // Markers accept presses up to 3 units outside their box.
        if (!m.isEmpty() && grown(m, 3 * scale()).contains(p)) return i;
    }
    return -1;
}

int SeqModule::switchAt(kit::Point p) const {
    for (int i = 0; i < 2; ++i) {
        // The sync switch cannot be pressed while the clock input is routed; it is drawn dimmed to
        // match.
        if (i == SyncSwitch && routed(param::kSqClock)) continue;
        const kit::Bounds b = switchBounds(i);
        if (!b.isEmpty() && grown(b, 2 * scale()).contains(p)) return i;
    }
    return -1;
}

int SeqModule::directionAt(kit::Point p) const {
    if (isFullyCollapsed()) return -1;
    for (int d = 0; d < 4; ++d) {
        const kit::Bounds b = directionBounds(d);
        if (!b.isEmpty() && grown(b, 1.5f * scale()).contains(p)) return d;
    }
    return -1;
}

int SeqModule::stepAt(kit::Point p) const {
    const kit::Bounds l = lanes();
    if (!l.contains(p)) return -1;
    const kit::Bounds st = stepArea();
    // The hit test uses the whole lanes rect but divides only the inset step area. Points in the
    // side insets therefore clamp to step 0 or 15. With a 160-unit step area, a point 25 units in
    // is step 2.
    return std::clamp(int((p.x - st.x) / (st.width / StepLanes::kSteps)), 0, 15);
}

int SeqModule::stepCount() const {
    const ParameterState* length = rig_.find(param::kSqLength);
    // The step count is held to 1..16, and a missing length parameter means all 16.
    return length ? std::clamp(rounded(length), 1, 16) : 16;
}

int SeqModule::playingStep() const {
    // Without a meter source there is no playing step, shown as -1.
    return meterSource_ ? meterSource_->sequencerStep.load(std::memory_order_relaxed) : -1;
}

kit::Point SeqModule::popupAnchor(kit::Point p) const {
    const int m = markerAt(p);
    // A point on a marker is moved to the marker's centre, so its popup opens at a fixed place.
    // The result is in window coordinates.
    if (m >= 0) {
        const kit::Bounds b = markerBounds(m);
        p = {b.x + b.width / 2, b.y + b.height / 2};
    }
    return p + positionInWindow();
}

bool SeqModule::routed(unsigned target) const {
    const auto& list = rig_.routings();
    // Counts as routed if any routing targets the id.
    return std::any_of(list.begin(), list.end(),
                       [target](const ModRouting& r) { return r.targetId == target; });
}

double SeqModule::laneHeight(float y) const {
    const kit::Bounds v = valueLane();
    const float half = v.height / 2;
    // Maps a y inside the value lane to −1..1: top is +1, middle 0, bottom −1. With the lane at y
    // 14 and 55 tall, y = 41.5 gives 0. Points outside clamp to the nearest end.
    return std::clamp(double((v.y + half - y) / half), -1.0, 1.0);
}

unsigned SeqModule::targetAt(kit::Point windowPoint) const {
    // Takes a window point. Only the two markers are targets; anywhere else gives 0.
    const int m = markerAt(windowPoint - positionInWindow());
    return m >= 0 ? kMarkerTargets[m] : 0;
}

Knob* SeqModule::knobAt(kit::Point windowPoint) const {
    return knobUnder(knobs_, windowPoint);
}

// The index is ignored: every row maps to one 54-unit strip, 82 units in from the body's right
// edge, running from the module's top down to the body's top.
kit::Bounds SeqModule::rowBounds(int) const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    return {body.x + body.width - 82 * s, 0, 54 * s, body.y};
}

void SeqModule::resized() {
    ModModule::resized();
    const kit::Bounds l = lanes();
    // The lanes picture is hidden when the lanes have no room, and its bounds are only set when
    // they do.
    lanesPicture_.setVisible(!l.isEmpty());
    if (!l.isEmpty()) lanesPicture_.setBounds(l);
    const bool folded = isFullyCollapsed();
    const kit::Bounds body = contentBounds();
    const float s = scale();
    const float ky = body.y + 77 * s + (body.height - 77 * s - 54 * s) / 2;
    for (int k = 0; k < kKnobSlots; ++k) {
        Knob* knob = knobs_[size_t(k)].get();
        if (!knob) continue;
        knob->setVisible(!folded);
        // Knobs are hidden while the module is fully collapsed and placed only when it is open;
        // null slots are skipped.
        if (!folded)
            knob->setBounds(body.x + 8 * s + kModuleKnobPitch * s * float(k), ky,
                            kModuleKnobSize * s, kModuleKnobHeight * s);
    }
}

// ---- per tick ----

void SeqModule::rebindRateKnob() {
    // Runs every tick, so flipping the sync switch swaps the first knob between division and rate.
    const bool sync = isOn(rig_.find(param::kSqSync));
    const unsigned wanted = sync ? param::kSqDivision : param::kSqRate;
    const char* label = sync ? "Div" : "Rate";
    if (Knob* k = knobs_[0].get()) {
        if (k->paramId() == wanted) return;
        k->setParameter(wanted); // the knob lives on: a drag on it ends its gesture, not a crash
        k->setLabel(label);
        return;
    }
    // An empty slot gets a fresh knob, made visible only when the module is open; resized() then
    // places it.
    knobs_[0] = makeModuleKnob(*this, rig_, wanted, label, LedMode::Fill, theme::kTextBright);
    if (knobs_[0]) {
        knobs_[0]->setVisible(!isFullyCollapsed());
        resized();
    }
}

SeqModule::Shown SeqModule::readShown() const {
    Shown now;
    now.direction = rounded(rig_.find(param::kSqDirection));
    now.sync = rounded(rig_.find(param::kSqSync));
    now.mode = rounded(rig_.find(param::kSqMode));
    now.steps = stepCount();
    now.clockRouted = now.markerRouted[0] = routed(param::kSqClock);
    now.markerRouted[1] = routed(param::kSqReset);
    for (int k = 0; k < StepLanes::kSteps; ++k) {
        now.values[size_t(k)] = lanes_.value(k);
        now.gates[size_t(k)] = rounded(rig_.find(param::sqGate(k)));
    }
    // Without a meter source the previous step is kept, so it never counts as a change.
    now.step = meterSource_ ? playingStep() : shown_.step;
    return now;
}

void SeqModule::refresh() {
    rebindRateKnob();
    for (auto& k : knobs_)
        if (k) k->refresh();
    const Shown now = readShown();
    // A snapshot equal to the last one causes no repaint at all.
    if (now == shown_) return;
    // Any change outside these fields (values, gates, step count, playing step) repaints only the
    // lanes picture; a change in any of them repaints the whole module.
    const bool lanesOnly = now.direction == shown_.direction && now.sync == shown_.sync &&
                           now.mode == shown_.mode && now.clockRouted == shown_.clockRouted &&
                           now.markerRouted == shown_.markerRouted;
    shown_ = now;
    if (lanesOnly)
        lanesPicture_.redraw(); // steps, gates, step count or the playing step
    else
        redraw();
}

// ---- mouse ----

void SeqModule::armHold(unsigned target, kit::Point point) {
    // When the timer fires, holdFired_ makes the coming mouseUp do nothing, and the pressed look
    // is cleared. Only a nonzero target opens a popup, so switch holds pass 0 and do nothing.
    holdTarget_ = target;
    holdFired_ = false;
    holdTimer_.arm(kHoldMs, [this, point] {
        holdFired_ = true;
        pressedSwitch_ = pressedMarker_ = -1;
        if (holdTarget_ != 0 && onParamPopup) onParamPopup(holdTarget_, popupAnchor(point));
    });
}

void SeqModule::clearHold() {
    // Cancelling the timer first keeps a stale hold from firing after a new press or a drag away.
    holdTimer_.cancel();
    holdTarget_ = 0;
    pressedSwitch_ = pressedMarker_ = -1;
    holdFired_ = false;
}

void SeqModule::mouseDown(const kit::MouseEvent& event) {
    const kit::Point p = event.position;
    // The step remembered by the previous press lets a double-click be tied to the same step.
    // lastStep_ is reset at once, so it matches only if the first click started a value edit
    // there.
    const int previousStep = lastStep_;
    lastStep_ = -1;
    clearHold();
    pressPoint_ = p;
    // Press order is markers, then switches, then direction buttons, then lanes; anything else
    // goes to ModModule.
    if (const int m = markerAt(p); m >= 0) {
        if (event.isRightButton()) {
            // A right-click on a marker opens its popup at once, without waiting for a hold.
            if (onParamPopup) onParamPopup(kMarkerTargets[m], popupAnchor(p));
        } else {
            pressedMarker_ = m;
            armHold(kMarkerTargets[m], p);
        }
        return;
    }
    if (const int sw = switchAt(p); sw >= 0) {
        pressedSwitch_ = sw;
        armHold(0, p); // only decides between a click and a held no-op
        return;
    }
    if (const int d = directionAt(p); d >= 0) {
        // The direction choice takes effect on press, as one undoable gesture.
        setChoiceInOneGesture(rig_, param::kSqDirection, d);
        redraw();
        return;
    }
    const int step = stepAt(p);
    if (step < 0) {
        ModModule::mouseDown(event);
        return;
    }
    // A press in the 4-unit gap between the lanes hits a step but neither lane, and leads only to
    // a redraw.
    if (gateLane().contains(p)) {
        lanes_.startGates(step);
    } else if (valueLane().contains(p)) {
        // The second click of a double-click on the same step sets it back to zero. Any other
        // press starts drawing values at the clicked height.
        if (event.clickCount < 2 || step != previousStep) {
            lastStep_ = step;
            lanes_.startValues(step, laneHeight(p.y));
        } else {
            lanes_.resetValue(step);
        }
    }
    lanesPicture_.redraw();
}

void SeqModule::mouseDrag(const kit::MouseEvent& event) {
    // An active lane drag takes every move. Points outside the lanes are ignored rather than
    // ending the drag.
    if (lanes_.drag() != StepLanes::Drag::None) {
        const int step = stepAt(event.position);
        if (step < 0) return;
        lanes_.dragOver(step, laneHeight(event.position.y));
        lanesPicture_.redraw();
        return;
    }
    // Moving past the slop clears the hold and the pressed switch or marker, so neither the hold
    // nor the click happens on release.
    if ((event.position - pressPoint_).length() > kHoldSlop * scale()) clearHold();
}

void SeqModule::mouseUp(const kit::MouseEvent& event) {
    if (lanes_.drag() != StepLanes::Drag::None) {
        lanes_.endDrag();
        return;
    }
    // Copied first, since clearHold() resets these fields.
    const bool fired = holdFired_;
    const int sw = pressedSwitch_, marker = pressedMarker_;
    clearHold();
    if (fired) return;
    const kit::Point p = event.position;
    // A switch or marker acts only if the release lands on the same one that was pressed.
    if (sw >= 0 && switchAt(p) == sw) {
        toggleInOneGesture(rig_, sw == SyncSwitch ? param::kSqSync : param::kSqMode);
        redraw();
    } else if (marker >= 0 && markerAt(p) == marker && onParamPopup) {
        onParamPopup(kMarkerTargets[marker], popupAnchor(p));
    }
}

// ---- help ----

HelpEntry SeqModule::helpAt(kit::Point point) const {
    if (isFullyCollapsed()) return ModModule::helpAt(point);
    if (const int m = markerAt(point); m >= 0) return parameterHelp(kMarkerTargets[m]);
    // Unlike switchAt(), this also covers the sync switch while the clock is routed, so its help
    // still shows.
    for (int i = 0; i < 2; ++i)
        if (grown(switchBounds(i), 2 * scale()).contains(point))
            return parameterHelp(i == SyncSwitch ? param::kSqSync : param::kSqMode);
    if (directionAt(point) >= 0) return parameterHelp(param::kSqDirection);
    if (valueLane().contains(point)) return kValueLaneHelp;
    if (gateLane().contains(point)) return kGateLaneHelp;
    return ModModule::helpAt(point);
}

// ---- drawing ----

void SeqModule::draw(kit::Canvas& canvas) {
    ModModule::draw(canvas);
    drawLevelGlyph(canvas, knobs_[5].get());
    // The switches, buttons, markers and drop rings are skipped when the lanes have no room.
    if (valueLane().height <= 0 || gateLane().height <= 0) return;
    drawControls(canvas);
    drawKnobDropRings(canvas, knobs_, scale());
}

void SeqModule::paintLanes(kit::Canvas& canvas) const {
    const float s = scale();
    // Painting happens in the lanes picture's own coordinates, so every rect is moved back by the
    // lanes' origin.
    const kit::Point o = lanes().position();
    const kit::Bounds st = stepArea().translated({-o.x, -o.y});
    const kit::Bounds v = valueLane().translated({-o.x, -o.y});
    const kit::Bounds g = gateLane().translated({-o.x, -o.y});
    // p is the step pitch. c is the cell width, 2 units narrower but at least 1. Each bar is
    // centred in its cell: at p = 10 and scale 1, c = 8 and a 7.5-unit bar starts 0.25 in.
    const float p = st.width / StepLanes::kSteps;
    const float c = std::max(p - 2 * s, 1 * s);
    const float bar = kBarWidth * s;
    const int count = stepCount();
    const int playing = playingStep();
    const float mid = v.y + v.height / 2;
    for (int k = 0; k < StepLanes::kSteps; ++k) {
        const float x = st.x + float(k) * p + (c - bar) / 2;
        // The playing step's track is highlighted only if it lies within the step count.
        canvas.setColor(kit::Color(k == playing && k < count ? kTrackPlaying : kTrack));
        canvas.fillRoundedRect(x, v.y, bar, v.height, bar / 2);
    }
    canvas.setColor(kit::Color(kZeroLine));
    canvas.fillRect(st.x, mid - 0.5f * s, st.width, 1 * s);
    for (int k = 0; k < StepLanes::kSteps; ++k) {
        const bool active = k < count;
        const float x = st.x + float(k) * p + (c - bar) / 2;
        // Values are scaled by 1/100 and clamped to ±1, so 50 fills half the lane above the zero
        // line. Bars are at least 1 unit tall so a zero step still shows.
        const float h = float(std::clamp(lanes_.value(k) / 100.0, -1.0, 1.0)) * v.height / 2;
        canvas.setColor(kit::Color(active ? theme::kTextBright : kDimmed));
        canvas.fillRoundedRect(x, h >= 0 ? mid - h : mid, bar, std::max(std::abs(h), 1 * s),
                               bar / 2);
        const bool on = lanes_.gate(k);
        // Steps past the step count are dimmed whether their gate is on or off.
        const std::uint32_t dot =
            active ? (on ? theme::kTextBright : kGateOff) : (on ? kDimmed : kGateOffDimmed);
        canvas.setColor(kit::Color(dot));
        const float d = 5 * s;
        canvas.circle(st.x + float(k) * p + (c - d) / 2, g.y + (g.height - d) / 2, d);
    }
}

void SeqModule::drawControls(kit::Canvas& canvas) const {
    const float s = scale();
    const float stroke = kStroke * s;
    // Sync and Mode switches.
    kit::Color sync(isOn(rig_.find(param::kSqSync)) ? theme::kTextBright : theme::kGlyphIdle);
    // While the clock is routed the sync glyph drops to about a quarter opacity, matching
    // switchAt() refusing the press.
    if (routed(param::kSqClock)) sync = sync.withAlpha(0x40 / 255.0f);
    canvas.setColor(sync);
    const kit::Bounds sb = switchBounds(SyncSwitch);
    drawEighthNote(canvas, sb.x, sb.y, sb.width, stroke);
    const ParameterState* mode = rig_.find(param::kSqMode);
    // The mode glyph is bright when the mode parameter is below 0.5, the reverse of the sync
    // glyph's rule.
    canvas.setColor(
        kit::Color(mode && mode->plain() < 0.5 ? theme::kTextBright : theme::kGlyphIdle));
    const kit::Bounds mb = switchBounds(ModeSwitch);
    drawKeyboardGlyph(canvas, mb.x, mb.y, mb.width, stroke);

    // Direction buttons.
    const int direction = std::clamp(rounded(rig_.find(param::kSqDirection)), 0, 3);
    for (int d = 0; d < 4; ++d) {
        const kit::Bounds b = directionBounds(d);
        // Glyphs are drawn on a 24-unit grid scaled to the button's width.
        const float u = b.width / 24;
        auto at = [&](float x, float y) { return kit::Point{b.x + x * u, b.y + y * u}; };
        canvas.setColor(kit::Color(d == direction ? theme::kTextBright : theme::kGlyphIdle));
        if (d == 0) {
            canvas.line(at(5, 12), at(18, 12), stroke);
            canvas.line(at(18, 12), at(13, 7), stroke);
            canvas.line(at(18, 12), at(13, 17), stroke);
        } else if (d == 1) {
            canvas.line(at(19, 12), at(6, 12), stroke);
            canvas.line(at(6, 12), at(11, 7), stroke);
            canvas.line(at(6, 12), at(11, 17), stroke);
        } else if (d == 2) {
            canvas.line(at(2.8f, 12), at(21.2f, 12), stroke);
            canvas.line(at(21.2f, 12), at(16, 7.2f), stroke);
            canvas.line(at(21.2f, 12), at(16, 16.8f), stroke);
            canvas.line(at(2.8f, 12), at(8, 7.2f), stroke);
            canvas.line(at(2.8f, 12), at(8, 16.8f), stroke);
        } else {
            canvas.roundedRectBorder(b.x + 4 * u, b.y + 4 * u, 16 * u, 16 * u, 3 * u, stroke);
            for (auto [x, y] : {std::pair{8.0f, 8.0f},
                                {16.0f, 8.0f},
                                {12.0f, 12.0f},
                                {8.0f, 16.0f},
                                {16.0f, 16.0f}})
                canvas.circle(b.x + (x - 1.3f) * u, b.y + (y - 1.3f) * u, 2.6f * u);
        }
    }

    // Clock and Reset markers.
    for (int i = 0; i < 2; ++i) {
        const kit::Bounds b = markerBounds(i);
        const float u = b.width / 24;
        auto at = [&](float x, float y) { return kit::Point{b.x + x * u, b.y + y * u}; };
        // A pending drop on the marker's target takes the accent colour first; a routed target is
        // bright; otherwise the marker is idle.
        const std::uint32_t colour = dropHighlight() == kMarkerTargets[i] ? theme::kAccent
                                     : routed(kMarkerTargets[i])          ? theme::kTextBright
                                                                          : theme::kGlyphIdle;
        canvas.setColor(kit::Color(colour));
        if (i == ClockMarker) {
            // Four quadratic curves through the box's edge midpoints form a round face, with two
            // hands drawn from the centre.
            canvas.quadratic(at(12, 4), at(20, 4), at(20, 12), stroke);
            canvas.quadratic(at(20, 12), at(20, 20), at(12, 20), stroke);
            canvas.quadratic(at(12, 20), at(4, 20), at(4, 12), stroke);
            canvas.quadratic(at(4, 12), at(4, 4), at(12, 4), stroke);
            canvas.line(at(12, 12), at(12, 6.5f), stroke);
            canvas.line(at(12, 12), at(16, 12), stroke);
        } else {
            canvas.line(at(5, 5), at(5, 19), stroke);
            canvas.line(at(5, 12), at(19, 12), stroke);
            canvas.line(at(19, 12), at(13.5f, 7.5f), stroke);
            canvas.line(at(19, 12), at(13.5f, 16.5f), stroke);
        }
    }
}

} // namespace zorvalinth
