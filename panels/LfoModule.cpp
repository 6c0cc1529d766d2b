/*
 * Runs the module of one LFO: seven knobs bound to parameters at fixed offsets from this LFO's
 * rate parameter, two click switches (Sync and Retrigger) drawn as glyphs, and a child
 * ModulePicture that paints one cycle of the waveform. Each tick, refresh polls Sync to rebind the
 * first knob, polls Retrigger to repaint the glyph, and refreshes the knobs. It then compares the
 * four modulated shape settings with the ones last shown, so the waveform alone repaints only when
 * one of them moves. readShape turns those percent settings into the shape record and phase that
 * paintWave draws. All geometry is in unscaled units multiplied by scale().
 */
#include "panels/LfoModule.h"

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

#include <cmath>

namespace zorvalinth {

namespace {

// Indices into knobs_, in layout order; this order differs from the parameter Offset order.
enum LfoSlot {
    LfoRateKnob,
    LfoShapeKnob,
    LfoSkewKnob,
    LfoWarpKnob,
    LfoDelayKnob,
    LfoPhaseKnob,
    LfoLevelKnob
};
constexpr std::uint32_t kAreaTop = 0x6682c3d9;
constexpr std::uint32_t kAreaBottom = 0x0082c3d9;
constexpr std::uint32_t kBaseline = 0xff2a2a2a;

constexpr float kPictureMargin = 3; // room for the line's width around the waveform

// Enlarges a rectangle by `by` on every side: {10, 10, 20, 20} grown by 3 is {7, 7, 26, 26}.
kit::Bounds grown(const kit::Bounds& r, float by) {
    return {r.x - by, r.y - by, r.width + 2 * by, r.height + 2 * by};
}

// A missing state counts as off; any plain value of 0.5 or more counts as on.
bool isOn(const ParameterState* s) {
    return s && s->plain() >= 0.5;
}

} // namespace

// The base gets the Lfo icon and the 1-based LFO number. The first knob is bound from Sync as it
// stands now; refresh rebinds it later.
LfoModule::LfoModule(ParameterRig& rig, int lfoIndex, dsp::ModSource source)
    : ModModule(Lfo, lfoIndex + 1, source, kOpenWidth), rig_(rig), lfoIndex_(lfoIndex) {
    // The sentinel differs from any real setting, so the first refresh reads the shape and
    // repaints the picture.
    shownValues_.fill(-1e9);
    const bool sync = isOn(state(SyncOffset));
    auto make = [&](int offset, const char* label, LedMode mode) {
        return makeModuleKnob(*this, rig, paramId(offset), label, mode, theme::kLfoBlue);
    };
    knobs_[LfoRateKnob] =
        make(sync ? DivisionOffset : RateOffset, sync ? "Div" : "Rate", LedMode::Fill);
    knobs_[LfoShapeKnob] = make(ShapeOffset, "Shape", LedMode::Fill);
    knobs_[LfoSkewKnob] = make(SkewOffset, "Skew", LedMode::Bipolar);
    knobs_[LfoWarpKnob] = make(WarpOffset, "Warp", LedMode::Bipolar);
    knobs_[LfoDelayKnob] = make(DelayOffset, "Delay", LedMode::Fill);
    knobs_[LfoPhaseKnob] = make(PhaseOffset, "Phase", LedMode::Fill);
    knobs_[LfoLevelKnob] = make(LevelOffset, "Level", LedMode::Fill);
    // Knob slots may be null, so every use checks first; Level's label is replaced by the glyph
    // drawn in draw.
    if (knobs_[LfoLevelKnob]) knobs_[LfoLevelKnob]->setLabelVisible(false);
    setTokenColour(theme::kLfoBlue);
    addChild(&wave_);
    // Reading here gives shape() and phase() values before the first draw.
    readShape();
}

LfoModule::~LfoModule() = default;

unsigned LfoModule::paramId(int offset) const {
    // Offsets count up from this LFO's rate parameter: SyncOffset gives the rate id + 1, and
    // DelayOffset gives the rate id + 9.
    return param::lfoParam(lfoIndex_, param::kLfoRate1) + unsigned(offset);
}

ParameterState* LfoModule::state(int offset) const {
    return rig_.find(paramId(offset));
}

// ---- geometry ----

kit::Bounds LfoModule::switchBounds(int j) const {
    // Empty while the body is empty. Otherwise a 22-unit square 30 units in, centred at y 35.75
    // for Sync (j 0) and 63.25 for Retrigger (j 1).
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    return centredSquare({body.x + 30 * s, body.y + (22 + 27.5f * (float(j) + 0.5f)) * s}, 22 * s);
}

int LfoModule::zoneAt(kit::Point p) const {
    for (int j = 0; j < 2; ++j) {
        const kit::Bounds b = switchBounds(j);
        // The hit square is 26 units around the same centre, 2 units wider than the glyph on each
        // side.
        if (!b.isEmpty() &&
            centredSquare({b.x + b.width / 2, b.y + b.height / 2}, 26 * scale()).contains(p))
            return j;
    }
    // -1 means no switch; callers use it for the default mouse handling and for no hover.
    return -1;
}

kit::Bounds LfoModule::waveBounds() const {
    const kit::Bounds body = contentBounds();
    if (body.isEmpty()) return {};
    const float s = scale();
    // The waveform sits 64.75 units right of the body's left edge, 22 down, and is 92.5 by 55
    // units.
    return {body.x + (8 + 54 + 2.75f) * s, body.y + 22 * s, 92.5f * s, 55 * s};
}

void LfoModule::resized() {
    ModModule::resized();
    // Folding hides only the knobs; the picture follows whether waveBounds is empty.
    const bool folded = isFullyCollapsed();
    for (auto& k : knobs_)
        if (k) k->setVisible(!folded);
    const kit::Bounds body = contentBounds();
    const kit::Bounds w = waveBounds();
    wave_.setVisible(!w.isEmpty());
    // The picture frame is grown by the margin so the stroke at the edges is not clipped;
    // paintWave shifts back by the same margin.
    if (!w.isEmpty()) wave_.setBounds(grown(w, kPictureMargin * scale()));
    if (folded || body.isEmpty()) return;
    const float s = scale();
    // The top band is 22 + 55 = 77 units, down to the waveform's bottom; the knob row is centred
    // vertically in what remains below it.
    const float rowY = body.y / s + 77 + (body.height / s - 77 - kModuleKnobHeight) / 2;
    // Phase and Level are centred on the waveform's 55-unit height.
    const float topY = body.y / s + 22 + (55 - kModuleKnobHeight) / 2;
    const float left = body.x / s + 8;
    auto place = [&](LfoSlot slot, float x, float y) {
        if (knobs_[slot])
            knobs_[slot]->setBounds(x * s, y * s, kModuleKnobSize * s, kModuleKnobHeight * s);
    };
    const LfoSlot row[] = {LfoRateKnob, LfoShapeKnob, LfoSkewKnob, LfoWarpKnob, LfoDelayKnob};
    for (int i = 0; i < 5; ++i)
        place(row[i], left + kModuleKnobPitch * float(i), rowY);
    // The waveform ends at 157.25 units, so Phase and Level sit to its right, 54 units apart.
    place(LfoPhaseKnob, left + 162, topY);
    place(LfoLevelKnob, left + 216, topY);
}

Knob* LfoModule::knobAt(kit::Point windowPoint) const {
    return knobUnder(knobs_, windowPoint);
}

// ---- per tick ----

void LfoModule::readShape() {
    // The parameters hold percentages; 0.01 scales them to 0..1 for the shape formula.
    shape_ = dsp::LfoShape::fromSettings(float(modulatedValue(state(ShapeOffset)) * 0.01),
                                         float(modulatedValue(state(SkewOffset)) * 0.01),
                                         float(modulatedValue(state(WarpOffset)) * 0.01));
    phase_ = float(modulatedValue(state(PhaseOffset)) * 0.01);
}

void LfoModule::refresh() {
    const ParameterState* syncState = state(SyncOffset);
    // A missing state reads as 0, off. The -1 start of shownSync_ forces a rebind and relabel on
    // the first refresh.
    const int sync = syncState ? int(std::lround(syncState->plain())) : 0;
    if (sync != shownSync_) {
        if (Knob* k = knobs_[LfoRateKnob].get()) {
            k->setParameter(paramId(sync ? DivisionOffset : RateOffset));
            k->setLabel(sync ? "Div" : "Rate");
        }
        shownSync_ = sync;
        // The switch glyph's colour shows the new state.
        redraw();
    }
    const ParameterState* retrigger = state(RetriggerOffset);
    const int r = retrigger ? int(std::lround(retrigger->plain())) : 0;
    if (r != shownRetrigger_) {
        shownRetrigger_ = r;
        redraw();
    }
    for (auto& k : knobs_)
        if (k) k->refresh();
    const std::array<double, 4> values{
        modulatedValue(state(ShapeOffset)), modulatedValue(state(SkewOffset)),
        modulatedValue(state(WarpOffset)), modulatedValue(state(PhaseOffset))};
    // Delay and Level do not enter the picture, so moving them repaints nothing here.
    if (values == shownValues_) return;
    shownValues_ = values;
    readShape();
    // Only the picture's rectangle repaints, not the whole module.
    wave_.redraw();
}

// ---- mouse ----

void LfoModule::mouseDown(const kit::MouseEvent& event) {
    const int zone = zoneAt(event.position);
    // Outside both switches, the press goes to the module's default handling.
    if (zone < 0) {
        ModModule::mouseDown(event);
        return;
    }
    // The toggle is written as one gesture; zone 0 is Sync and zone 1 is Retrigger.
    toggleInOneGesture(rig_, paramId(zone == 0 ? SyncOffset : RetriggerOffset));
    redraw();
}

void LfoModule::setHoverZone(int zone) {
    // Equal zones return early, so repeated moves over one switch neither reset the cursor nor
    // repaint.
    if (zone == hoverZone_) return;
    hoverZone_ = zone;
    setCursor(zone >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void LfoModule::mouseMove(const kit::MouseEvent& event) {
    setHoverZone(zoneAt(event.position));
}

void LfoModule::mouseExit(const kit::MouseEvent&) {
    setHoverZone(-1);
}

HelpEntry LfoModule::helpAt(kit::Point point) const {
    const int zone = zoneAt(point);
    // Over a switch, the help is that of its parameter.
    if (zone >= 0) return parameterHelp(paramId(zone == 0 ? SyncOffset : RetriggerOffset));
    return ModModule::helpAt(point);
}

// ---- drawing ----

// In the picture's coordinates: the waveform rectangle sits a margin in from its corner.
void LfoModule::paintWave(kit::Canvas& canvas) {
    // In the picture's own coordinates: the rectangle starts a margin in from the corner and keeps
    // waveBounds' already-scaled size.
    const float s = scale();
    const kit::Bounds w{kPictureMargin * s, kPictureMargin * s, waveBounds().width,
                        waveBounds().height};
    // Read again so a repaint started elsewhere still draws the current modulated settings.
    readShape();
    const auto samples = lfoPicture(shape_, phase_);
    std::array<kit::Point, kLfoPictureSamples> points;
    for (int k = 0; k < kLfoPictureSamples; ++k)
        points[size_t(k)] = {w.x + float(k) / float(kLfoPictureSamples - 1) * w.width,
                             w.y + (1 - samples[size_t(k)]) * w.height};
    kit::Path area;
    // The area runs down to the bottom corners and is closed, so the gradient fills under the
    // curve.
    area.moveTo({w.x, w.bottom()});
    for (const kit::Point& p : points)
        area.lineTo(p);
    area.lineTo({w.right(), w.bottom()});
    area.close();
    canvas.setGradient(
        kit::Gradient::vertical(w.y, w.bottom(), kit::Color(kAreaTop), kit::Color(kAreaBottom)));
    canvas.fill(area);
    canvas.setColor(kit::Color(kBaseline));
    // The baseline is one scaled unit thick along the bottom.
    canvas.fillRect(w.x, w.bottom(), w.width, 1 * s);
    canvas.setColor(kit::Color(theme::kLfoBlue));
    // The curve is stroked last, over the fill and the baseline.
    canvas.polyline(points, 1.1f * s);
}

void LfoModule::draw(kit::Canvas& canvas) {
    ModModule::draw(canvas);
    drawLevelGlyph(canvas, knobs_[LfoLevelKnob].get());
    const kit::Bounds w = waveBounds();
    // An empty waveBounds means the body is hidden, so the switches are not drawn.
    if (w.isEmpty()) return;
    const float s = scale();
    for (int j = 0; j < 2; ++j) {
        const bool on = isOn(state(j == 0 ? SyncOffset : RetriggerOffset));
        // On beats hover, and hover beats idle.
        canvas.setColor(kit::Color(on                ? theme::kLfoBlue
                                   : hoverZone_ == j ? theme::kGlyphHover
                                                     : theme::kGlyphIdle));
        const kit::Bounds b = switchBounds(j);
        if (j == 0)
            drawEighthNote(canvas, b.x, b.y, b.width, 1.2f * s);
        else
            drawKeyboardGlyph(canvas, b.x, b.y, b.width, 1.2f * s);
    }

    drawKnobDropRings(canvas, knobs_, s);
}

} // namespace zorvalinth
