/*
 * Builds and runs the synthesizer page. Knobs are kept in knobs_ with their design positions; the
 * page also has three-dot selectors, a filter-type pill button, an algorithm slot and two LED
 * displays. refresh is the per-tick entry: it refreshes every knob and compares each watched value
 * with the shown* copy from the last tick. Controls are updated or repainted only when a value
 * moved. Edits go to rig_ between beginGesture and endGesture. layout multiplies design units by
 * scale() and runs again on every resize and scale change.
 */
#include "panels/SynthPanel.h"

#include "controls/DotGroup.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "controls/PillButton.h"
#include "core/AlgorithmTable.h"
#include "core/Operators.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/AlgorithmSlot.h"
#include "panels/LedDotDisplay.h"
#include "panels/ParameterEdits.h"
#include "panels/SynthGlyphs.h"

#include <cmath>

namespace zorvalinth {
namespace {

// Operator i's knob column starts at x 60 + 76.5 i.
constexpr float kOperatorX = 60, kOperatorPitch = 76.5f;
// Design y of the three knob rows.
constexpr float kKnobRow1 = 43, kKnobRow2 = 125, kKnobRow3 = 281;
constexpr float kLabelHeight = 10;
constexpr float kSelectorLength = 48; // three dots at a pitch of 16
constexpr float kAlgorithmDiagramScale = 0.8f;
constexpr std::uint32_t kNoiseColour = 0xff6495ed;
constexpr std::uint32_t kSubColour = 0xffdcdcdc;
constexpr std::uint32_t kSelectedGlyph = 0xffdcdcdc;
constexpr std::uint32_t kAmber = 0xffffc44d;

// Operator 2's column starts at 60 + 153 = 213.
float operatorX(int op) {
    return kOperatorX + kOperatorPitch * float(op);
}

} // namespace

// The displays get the panel's filterLeds_ and subLeds_ buffers and are added before the
// operators, sources and filter controls, which fixes the child order.
SynthPanel::SynthPanel(ParameterRig& rig) : Panel("Synthesizer"), rig_(rig) {
    // Frames of their own, so a moving curve repaints only its display.
    filterDisplay_ = std::make_unique<LedDotDisplay>("filter_display", filterLeds_, kFilterColumns,
                                                     kLedRows, kFilterFirstDot, kAmber, false);
    subDisplay_ = std::make_unique<LedDotDisplay>("sub_display", subLeds_, kSubColumns, kLedRows,
                                                  kSubFirstDot, kSubColour, true);
    addChild(filterDisplay_.get());
    addChild(subDisplay_.get());
    buildOperators();
    buildSources();
    buildFilter();
}

SynthPanel::~SynthPanel() = default;

// Returns null and creates nothing when the rig lacks the parameter, so every caller and wrapper
// must accept null. The forwarding lambdas test the panel's callbacks when they fire, so those
// callbacks may be set after construction.
Knob* SynthPanel::addKnob(unsigned paramId, float x, float y, LedMode mode) {
    const ParameterState* state = rig_.find(paramId);
    if (!state) return nullptr;
    auto knob = std::make_unique<Knob>(rig_, paramId);
    knob->setLedMode(mode);
    knob->setModulatable(state->descriptor->modulatable);
    knob->onParamPopup = [this](unsigned id, kit::Point point) {
        if (onParamPopup) onParamPopup(id, point);
    };
    knob->onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    knob->onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    addChild(knob.get());
    // The returned pointer survives later push_backs: growing the vector moves the unique_ptr, not
    // the Knob it owns.
    knobs_.push_back({std::move(knob), x, y});
    return knobs_.back().knob.get();
}

// Clearing `labelled` makes layout give the knob a frame only one diameter tall.
Knob* SynthPanel::hideLabel(Knob* knob) {
    if (!knob) return nullptr;
    knob->setLabelVisible(false);
    for (PlacedKnob& placed : knobs_)
        if (placed.knob.get() == knob) placed.labelled = false;
    return knob;
}

// Dot k maps to choice k + indexOffset both for selection and for hover. A hover index below 0 is
// passed on as -1.
std::unique_ptr<DotGroup> SynthPanel::makeSelector(unsigned paramId, int indexOffset) {
    auto dots = std::make_unique<DotGroup>(3, 0);
    dots->help = parameterHelp(paramId);
    dots->onSelect = [this, paramId, indexOffset](int k) { setChoice(paramId, k + indexOffset); };
    dots->onHover = [this, paramId, indexOffset](int k) {
        if (onChoiceHover) onChoiceHover(paramId, k < 0 ? -1 : k + indexOffset);
    };
    addChild(dots.get());
    return dots;
}

// Adds the level and frequency knobs of every operator first, then all warp knobs, then the
// selectors, which sets child order. Each frequency knob shows its operator's Pitch modulation.
void SynthPanel::buildOperators() {
    for (int i = 0; i < kOperatorCount; ++i) {
        const float x = operatorX(i);
        levelKnobs_[std::size_t(i)] =
            hideLabel(addKnob(param::level(i), x, kKnobRow1, LedMode::Fill));
        Knob* freq = hideLabel(addKnob(param::freqRatio(i), x, kKnobRow2, LedMode::Fill));
        if (freq) freq->setModulationParameter(param::pitch(i));
        freqKnobs_[std::size_t(i)] = freq;
    }
    for (int i = 0; i < kOperatorCount; ++i)
        warpKnobs_[std::size_t(i)] =
            hideLabel(addKnob(param::warp(i), operatorX(i), kKnobRow3, LedMode::Bipolar));
    for (int i = 0; i < kOperatorCount; ++i)
        freqModeDots_[std::size_t(i)] = makeSelector(param::freqMode(i));
}

void SynthPanel::buildSources() {
    addKnob(param::kRegen, 366, kKnobRow1, LedMode::Fill);
    addKnob(param::kDetune, 366, kKnobRow2, LedMode::Fill);
    addKnob(param::kFold, 366, kKnobRow3, LedMode::Fill);
    addKnob(param::kXmod, 442.5f, kKnobRow1, LedMode::Fill);
    addKnob(param::kSpread, 442.5f, kKnobRow2, LedMode::Fill);

    // Passes null through. A null label keeps the knob's own label.
    const auto tinted = [](Knob* knob, std::uint32_t colour, const char* label) {
        if (!knob) return knob;
        knob->setColor(kit::Color(colour));
        if (label) knob->setLabel(label);
        return knob;
    };
    tinted(addKnob(param::kNoiseWidth, 557.25f, kKnobRow1, LedMode::Fill), kNoiseColour, "Width");
    tinted(addKnob(param::kNoiseColor, 557.25f, kKnobRow2, LedMode::Fill), kNoiseColour, "Color");
    noiseLevelKnob_ = hideLabel(tinted(
        addKnob(param::kNoiseLevel, 557.25f, kKnobRow3, LedMode::Fill), kNoiseColour, nullptr));
    subWarpKnob_ = hideLabel(
        tinted(addKnob(param::kSubWarp, 684.65f, kKnobRow2, LedMode::Fill), kSubColour, nullptr));
    subLevelKnob_ = hideLabel(
        tinted(addKnob(param::kSubLevel, 684.65f, kKnobRow3, LedMode::Fill), kSubColour, nullptr));

    subTypeDots_ = makeSelector(param::kSubType);
    subTypeDots_->setColor(kSubColour);
    subTypeDots_->setSelectedGlyphColor(kSelectedGlyph);
    subTypeDots_->setGlyphPainter(
        [this](kit::Canvas& c, int k, kit::Bounds box) { drawSubTypeGlyph(c, k, box, scale()); });
    // Group 0 shows noise choices 0..2, with its glyphs leading; group 1 shows choices 3..5
    // through an index offset of 3.
    for (int g = 0; g < 2; ++g) {
        auto& dots = noiseTypeDots_[std::size_t(g)];
        dots = makeSelector(param::kNoiseType, 3 * g);
        dots->setColor(kNoiseColour);
        dots->setSelectedGlyphColor(kSelectedGlyph);
        dots->setGlyphsLeading(g == 0);
        dots->setGlyphPainter([this, g](kit::Canvas& c, int k, kit::Bounds box) {
            drawNoiseTypeGlyph(c, g, k, box, scale());
        });
    }
}

void SynthPanel::buildFilter() {
    filterTypeButton_ = std::make_unique<PillButton>("");
    filterTypeButton_->help = parameterHelp(param::kFilterType);
    filterTypeButton_->setStepArrows(true);
    filterTypeButton_->setSize(120, 24);
    filterTypeButton_->onPrevious = [this] { stepChoice(param::kFilterType, -1); };
    filterTypeButton_->onNext = [this] { stepChoice(param::kFilterType, +1); };
    // The menu request is anchored at the button's bottom-left corner in window coordinates.
    filterTypeButton_->onClick = [this] {
        if (!onChoiceMenu) return;
        const kit::Point p = filterTypeButton_->positionInWindow();
        onChoiceMenu(param::kFilterType, {p.x, p.y + filterTypeButton_->height()});
    };
    addChild(filterTypeButton_.get());

    algorithmSlot_ = std::make_unique<AlgorithmSlot>();
    algorithmSlot_->help = parameterHelp(param::kAlgorithm);
    algorithmSlot_->diagramScale = kAlgorithmDiagramScale;
    algorithmSlot_->onStep = [this](int delta) { stepAlgorithm(delta); };
    algorithmSlot_->onOpen = [this] {
        if (onAlgorithmPopup) onAlgorithmPopup(algorithmSlot_->positionInWindow());
    };
    addChild(algorithmSlot_.get());

    addKnob(param::kFilterFreq, 815.675f, kKnobRow2, LedMode::Fill);
    addKnob(param::kFilterQ, 892.175f, kKnobRow2, LedMode::Fill);
    addKnob(param::kFilterDrive, 968.675f, kKnobRow2, LedMode::Fill);
    // The pre-FX knob sits at y 203, between the second and third knob rows, under the drive knob.
    preFxKnob_ = hideLabel(addKnob(param::kPreFxLevel, 968.675f, 203, LedMode::Fill));

    foldModeDots_ = makeSelector(param::kFoldMode);
    foldModeDots_->setColor(kAmber);
    foldModeDots_->setSelectedGlyphColor(kSelectedGlyph);
    foldModeDots_->setGlyphPainter(
        [this](kit::Canvas& c, int k, kit::Bounds box) { drawFoldGlyph(c, k, box, scale()); });
    outputStageDots_ = makeSelector(param::kOutputStage);
    outputStageDots_->setColor(kAmber);
    outputStageDots_->setSelectedGlyphColor(kSelectedGlyph);
    outputStageDots_->setGlyphPainter([this](kit::Canvas& c, int k, kit::Bounds box) {
        drawOutputStageGlyph(c, k, box, scale());
    });

    addKnob(param::kVelocity, 815.675f, kKnobRow3, LedMode::Fill);
    // The LPG response knob is bipolar and is relabelled only if the rig has its parameter.
    if (Knob* response = addKnob(param::kLpgResponse, 968.675f, kKnobRow3, LedMode::Bipolar))
        response->setLabel("Response");
}

// ---- edits ----

void SynthPanel::setChoice(unsigned paramId, int index) {
    // A single choice write, made within one gesture.
    setChoiceInOneGesture(rig_, paramId, index);
}

// Steps through the descriptor's whole range and wraps at both ends. With min 0 and max 11 there
// are 12 choices: 11 + 1 gives 0, and 0 - 1 gives ((-1 % 12) + 12) % 12 = 11. The change count is
// bumped after the gesture.
void SynthPanel::stepChoice(unsigned paramId, int delta) {
    ParameterState* state = rig_.find(paramId);
    if (!state || delta == 0) return;
    const ParameterDescriptor& d = *state->descriptor;
    const long count = std::lround(d.maxValue - d.minValue) + 1;
    // A parameter with a single value is left unchanged.
    if (count <= 1) return;
    const long current = std::lround(state->plain() - d.minValue);
    const long next = ((current + delta) % count + count) % count;
    rig_.beginGesture(paramId);
    rig_.setValue(paramId, d.minValue + double(next));
    rig_.endGesture(paramId);
    state->bumpChangeCount();
}

// The algorithm's value is normally a routing index in 0..kAlgorithmCount-1. When it is outside
// that range, the base is picked so that one step lands on an end. Stepping down from n gives n-1,
// and stepping up from -1 gives 0. The routing of the new algorithm is stored before the parameter
// changes, and listeners hear of the change last.
void SynthPanel::stepAlgorithm(int delta) {
    ParameterState* state = rig_.find(param::kAlgorithm);
    if (!state || delta == 0) return;
    const long current = std::lround(state->plain());
    const long base = current >= 0 && current < dsp::kAlgorithmCount ? current
                      : delta < 1                                    ? dsp::kAlgorithmCount
                                                                     : -1;
    const long n = dsp::kAlgorithmCount;
    const int next = int(((delta + base) % n + n) % n);
    // A later switch to Custom starts from the algorithm last stepped to.
    const std::uint16_t routing = dsp::algorithmRouting(next);
    // The routing's low byte goes to customEdges and its high byte to customAudible.
    rig_.customEdges.store(std::uint8_t(routing & 0xff), std::memory_order_relaxed);
    rig_.customAudible.store(std::uint8_t(routing >> 8), std::memory_order_relaxed);
    rig_.beginGesture(param::kAlgorithm);
    rig_.setValue(param::kAlgorithm, double(next));
    rig_.endGesture(param::kAlgorithm);
    state->bumpChangeCount();
    if (onParamStepped) onParamStepped(param::kAlgorithm);
}

// ---- queries ----

Knob* SynthPanel::knobAt(kit::Point windowPoint) const {
    // Hidden knobs are skipped. Bounds are half-open, and the first hit in knobs_ order wins.
    for (const PlacedKnob& placed : knobs_) {
        const Knob& knob = *placed.knob;
        if (!knob.isVisible()) continue;
        const kit::Point p = knob.positionInWindow();
        if (windowPoint.x >= p.x && windowPoint.y >= p.y && windowPoint.x < p.x + knob.width() &&
            windowPoint.y < p.y + knob.height())
            return placed.knob.get();
    }
    return nullptr;
}

// Maps a Pitch modulation target to whatever parameter the operator's frequency knob now controls,
// which refreshFreqModes switches between free, fixed and ratio. Returns 0 for any other target.
unsigned SynthPanel::knobParamForTarget(unsigned targetId) const {
    for (int i = 0; i < kOperatorCount; ++i) {
        const Knob* knob = freqKnobs_[std::size_t(i)];
        if (!knob) continue;
        // The frequency knobs always show their operator's Pitch modulation.
        if (targetId == unsigned(param::pitch(i))) return knob->paramId();
    }
    return 0;
}

// The parameter's plain value plus its modulation and routed offsets, clamped to the descriptor's
// range; 0 for an unknown parameter.
double SynthPanel::effectiveValue(unsigned paramId) const {
    const ParameterState* state = rig_.find(paramId);
    if (!state) return 0;
    return state->descriptor->clamp(state->plain() + state->modulationOffset() +
                                    state->routedOffset.load(std::memory_order_relaxed));
}

// Null knobs, from parameters missing in the rig, count as not engaged.
bool SynthPanel::engaged(const Knob* knob) const {
    return knob && (knob->isHovered() || knob->isPressed());
}

// ---- the tick ----

void SynthPanel::refresh() {
    for (PlacedKnob& placed : knobs_)
        placed.knob->refresh();
    // The slot gets the graph on every tick, but the level knobs are recoloured and the panel
    // repainted only when the algorithm or the graph changed.
    const std::array<std::uint8_t, 2> graph = rig_.algorithmGraph();
    algorithmSlot_->setGraph(graph);
    const ParameterState* algorithm = rig_.find(param::kAlgorithm);
    const int alg = algorithm ? int(std::lround(algorithm->plain())) : 0;
    if (alg != shownAlgorithm_ || graph != shownGraph_) {
        shownAlgorithm_ = alg;
        shownGraph_ = graph;
        recolourLevelKnobs();
        redraw();
    }
    // Each step below updates its controls or repaints its display only when its own values moved.
    refreshChoices();
    updateSubLeds();
    refreshFilter();
    updateFilterLeds();
    refreshFreqModes();
    refreshEngagement();
}

void SynthPanel::refreshChoices() {
    // Returns whether the shown value changed; a missing parameter leaves its dots untouched.
    const auto follow = [this](unsigned id, DotGroup& dots, int& shown) {
        const ParameterState* state = rig_.find(id);
        if (!state) return false;
        const int v = int(std::lround(state->plain()));
        if (v == shown) return false;
        dots.setSelected(v);
        shown = v;
        return true;
    };
    follow(param::kFoldMode, *foldModeDots_, shownFoldMode_);
    const bool subTypeChanged = follow(param::kSubType, *subTypeDots_, shownSubType_);
    follow(param::kOutputStage, *outputStageDots_, shownOutputStage_);

    if (rig_.find(param::kSubWarp)) {
        const double w = effectiveValue(param::kSubWarp);
        // The sub display repaints when the sub type changed or the effective sub warp moved more
        // than 0.25.
        if (subTypeChanged || std::abs(w - shownSubWarp_) > 0.25) {
            shownSubWarp_ = w;
            subDisplay_->redraw();
        }
    }
    if (const ParameterState* noise = rig_.find(param::kNoiseType)) {
        const int n = int(std::lround(noise->plain()));
        if (n != shownNoiseType_) {
            // The selected choice lights a dot in only one group. With n = 4, group 0 shows none
            // (-1) and group 1 shows dot 1.
            noiseTypeDots_[0]->setSelected(n / 3 == 0 ? n : -1);
            noiseTypeDots_[1]->setSelected(n / 3 == 1 ? n - 3 : -1);
            shownNoiseType_ = n;
        }
    }
}

// Needs all three filter parameters. A type change relabels the button and always repaints.
// Otherwise the display repaints only when the cutoff moved more than 0.5 or the resonance more
// than 0.05.
void SynthPanel::refreshFilter() {
    const ParameterState* type = rig_.find(param::kFilterType);
    if (!type || !rig_.find(param::kFilterFreq) || !rig_.find(param::kFilterQ)) return;
    const int t = int(std::lround(type->plain()));
    const double cutoff = effectiveValue(param::kFilterFreq);
    const double resonance = effectiveValue(param::kFilterQ);
    if (t != shownFilterType_) {
        filterTypeButton_->setLabel(type->descriptor->formatValue(type->plain()));
        shownFilterType_ = t;
    } else if (std::abs(cutoff - shownCutoff_) <= 0.5 &&
               std::abs(resonance - shownResonance_) <= 0.05) {
        return;
    }
    shownCutoff_ = cutoff;
    shownResonance_ = resonance;
    filterDisplay_->redraw();
}

void SynthPanel::refreshFreqModes() {
    for (int i = 0; i < kOperatorCount; ++i) {
        const ParameterState* mode = rig_.find(param::freqMode(i));
        if (!mode) continue;
        const int m = int(std::lround(mode->plain()));
        if (m == shownFreqMode_[std::size_t(i)]) continue;
        freqModeDots_[std::size_t(i)]->setSelected(m);
        // Free and fixed modes each get their own parameter; any other mode uses the ratio
        // parameter.
        if (Knob* knob = freqKnobs_[std::size_t(i)])
            knob->setParameter(m == kFreqModeFree    ? param::freqFree(i)
                               : m == kFreqModeFixed ? param::freqFixed(i)
                                                     : param::freqRatio(i));
        shownFreqMode_[std::size_t(i)] = m;
    }
}

// Bit i of freqMask is operator i's frequency knob. In levelMask, 1 is sub level, 2 noise level, 4
// pre-FX and 8 sub warp. The panel repaints once when any of the four values changed.
void SynthPanel::refreshEngagement() {
    int freqMask = 0;
    bool anyLevel = false, anyWarp = false;
    for (int i = 0; i < kOperatorCount; ++i) {
        if (engaged(freqKnobs_[std::size_t(i)])) freqMask |= 1 << i;
        anyLevel = anyLevel || engaged(levelKnobs_[std::size_t(i)]);
        anyWarp = anyWarp || engaged(warpKnobs_[std::size_t(i)]);
    }
    const int levelMask = (engaged(subLevelKnob_) ? 1 : 0) | (engaged(noiseLevelKnob_) ? 2 : 0) |
                          (engaged(preFxKnob_) ? 4 : 0) | (engaged(subWarpKnob_) ? 8 : 0);
    if (freqMask == freqMask_ && anyLevel == anyLevel_ && anyWarp == anyWarp_ &&
        levelMask == levelMask_)
        return;
    freqMask_ = freqMask;
    anyLevel_ = anyLevel;
    anyWarp_ = anyWarp;
    levelMask_ = levelMask;
    redraw();
}

// ---- layout ----

void SynthPanel::resized() {
    layout();
}

void SynthPanel::scaleChanged() {
    layout();
}

void SynthPanel::layout() {
    const float s = scale();
    const auto place = [s](kit::Frame& frame, float x, float y, float w, float h) {
        frame.setBounds(x * s, y * s, w * s, h * s);
    };
    for (PlacedKnob& placed : knobs_) {
        Knob& knob = *placed.knob;
        const float d = knob.diameter();
        // A labelled knob gets kLabelHeight more height for its label below the dial.
        place(knob, placed.x, placed.y, d, placed.labelled ? d + kLabelHeight : d);
    }
    const float withGlyphs = DotGroup::naturalThicknessWithGlyphs();
    // Selectors are centred in a 60-unit column; the fold selector is wider because its glyphs sit
    // beside the dots.
    place(*foldModeDots_, 442.5f + (60 - withGlyphs) / 2, 287, withGlyphs, kSelectorLength);
    const float band = DotGroup::naturalThickness();
    for (int i = 0; i < kOperatorCount; ++i)
        place(*freqModeDots_[std::size_t(i)], operatorX(i) + (60 - band) / 2, 225, band,
              kSelectorLength);
    place(*subTypeDots_, 685.65f, 214, 58, kSelectorLength);
    for (int g = 0; g < 2; ++g)
        place(*noiseTypeDots_[std::size_t(g)], 527.05f + 60.2f * float(g), 214, 60.2f,
              kSelectorLength);
    place(*filterTypeButton_, 819.425f, 226, 120, 24);
    const float slotW = AlgorithmSlot::naturalWidth(kAlgorithmDiagramScale);
    const float slotH = AlgorithmSlot::naturalHeight(kAlgorithmDiagramScale);
    place(*algorithmSlot_, 396 - slotW / 2, 243 - slotH / 2, slotW, slotH);
    // Placed by its nominal width; 8 units more to the right keep "LPG Both" from being cut.
    const float stageW = band + 4 + 42;
    for (auto [display, area] : {std::pair{filterDisplay_.get(), kFilterDisplay},
                                 std::pair{subDisplay_.get(), kSubDisplay}})
        place(*display, area.x, area.y, area.width, area.height);
    place(*outputStageDots_, 922.175f - stageW / 2, kKnobRow3 + (60 - kSelectorLength) / 2,
          stageW + 8, kSelectorLength);
}

} // namespace zorvalinth
