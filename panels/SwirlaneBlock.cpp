/*
 * Builds the dual-phaser effect block: six knobs, four dot groups, two power toggles, two stage
 * radios and a direction radio. The constructor creates every control from the constant tables
 * below, and layoutControls places each one at its table position offset by the column's left edge
 * and the design top. Each refresh pushes parameter values into the controls and reads both sweep
 * positions from the meter source, but redraws only when a position moved by at least one colour
 * step. draw paints the base block, then the section headers with brackets and sweep lights, then
 * the captions. Table order is index order everywhere: knobs_[k] goes with kSwirlaneKnobs[k],
 * dotGroups_[g] with kGroups[g], and powerToggles_[p] and stageRadios_[p] with kPowerParams[p] and
 * kStageParams[p].
 */
#include "panels/SwirlaneBlock.h"

#include "controls/DotGroup.h"
#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "core/MeterSource.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "panels/FxControls.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/ovsp/ovsp_swirlane_vocabulary.h"

#include <algorithm>
#include <cmath>

namespace zorvalinth {
namespace {

using namespace param;

// Controls placed by (x - d, y - top, w, h) in units.
struct SwirlaneKnobSpec {
    unsigned id;
    const char* label;
    kit::Bounds place;
};
// The constructor pushes one knob per entry in this order, and layoutControls looks up each knob's
// place by its index, so reordering entries moves knobs without swapping their parameters.
constexpr SwirlaneKnobSpec kSwirlaneKnobs[] = {
    {kVrGen1Rate, "Rate", {0, 66, 44, 54}},  {kVrGen2Rate, "Rate", {0, 186, 44, 54}},
    {kVrADepth, "Depth", {54, 66, 44, 54}},  {kVrARegen, "Regen", {54, 126, 44, 54}},
    {kVrBDepth, "Depth", {108, 66, 44, 54}}, {kVrBRegen, "Regen", {108, 126, 44, 54}},
};

// `dots` is the dot count; `glyphs` makes the group paint wave glyphs beside its dots and show the
// selected glyph in the bright text colour.
struct GroupSpec {
    unsigned id;
    int dots;
    bool glyphs;
    kit::Bounds place;
};
// One dot per shape name, so the shape groups grow with the vocabulary.
constexpr int kShapeDots = int(ovsp_swirlane::kShapeNames.size());
// Entries 2 and 3 must stay phasor B's input and sweep source, because drawCaptions reads
// dotGroups_[2] and dotGroups_[3] directly for the "Input" and "Sweep" captions.
constexpr GroupSpec kGroups[] = {
    {kVrGen1Shape, kShapeDots, true, {5.4f, 126, 33.2f, 32}},
    {kVrGen2Shape, kShapeDots, true, {5.4f, 246, 33.2f, 32}},
    {kVrBInput, ovsp_swirlane::kInputCount, false, {162, 66, 16.2f, 48}},
    {kVrBSweep, int(ovsp_swirlane::kSweepSourceNames.size()), false, {162, 136.5f, 16.2f, 32}},
};

// Index 0 of these four arrays is phasor A and index 1 is phasor B; the constructor, refresh and
// layoutControls pair them only by index.
constexpr unsigned kPowerParams[] = {kVrAActive, kVrBActive};
constexpr kit::Bounds kPowerPlaces[] = {{66, 26, 20, 20}, {147, 26, 20, 20}};
constexpr unsigned kStageParams[] = {kVrAStages, kVrBStages};
constexpr kit::Bounds kStagePlaces[] = {{54, 192, 44, 15}, {108, 192, 44, 15}};
constexpr kit::Bounds kDirectionPlace{111.5f, 230, 37, 17};

// first and last are column indices that drawSections multiplies by kColumnPitch. labelY is the
// header's y in units below the design top, and labelWidth is the gap left in the bracket for the
// label. A bracket is drawn only when last > first; `sweep` indexes shownSweep_.
struct Section {
    const char* label;
    int first;
    int last;
    float labelY;
    float labelWidth;
    int sweep; // -1 without a sweep light
};
// Both generators share column 0 at different heights, and only Phasor B spans two columns (2..3),
// so it alone gets a bracket.
constexpr Section kSections[] = {
    {"Gen 1", 0, 0, 54, 44, -1},
    {"Gen 2", 0, 0, 174, 44, -1},
    {"Phasor A", 1, 1, 54, 60, 0},
    {"Phasor B", 2, 3, 54, 60, 1},
};

constexpr float kSweepStep = 1.0f / 255; // smaller moves do not change the light's colour
constexpr float kLightDiameter = 4.2f;
constexpr std::uint32_t kBracket = 0x33ffffff;
constexpr std::uint32_t kSectionLabel = 0x99ffffff;

// Left or right arrow in a 17-unit square centred in r (option 0 points left).
void drawDirectionGlyph(kit::Canvas& canvas, int i, kit::Bounds r, float s) {
    const float g = 17.0f / 24 * s;
    const float q = r.x + (r.width - 17 * s) / 2;
    const float y = r.y + (r.height - 17 * s) / 2 + 12 * g;
    const kit::Point tip{q + g * (i ? 18.0f : 6.0f), y};
    const float barb = q + g * (i ? 13.0f : 11.0f);
    const float w = 1.2f * s;
    canvas.line({q + g * (i ? 5.0f : 19.0f), y}, tip, w);
    canvas.line(tip, {barb, y - 5 * g}, w);
    canvas.line(tip, {barb, y + 5 * g}, w);
}

} // namespace

// Builds the controls in table order and adds each as a child. Glyph painters call scale() when
// they paint, so they follow later scale changes; setScale gives each control the scale in effect
// at construction.
SwirlaneBlock::SwirlaneBlock(ParameterRig& rig, int effectIndex)
    : FxBlock(rig, effectIndex, effectName(effectIndex), kOpenWidth) {
    help = {"Vortane", "Two independent phasors and the two sweep generators that drive them. "
                       "Drag the name to move it in the chain, or double-click to collapse it."};
    for (const SwirlaneKnobSpec& k : kSwirlaneKnobs)
        knobs_.push_back(makeKnob(k.id, k.label, LedMode::Fill));
    for (std::size_t g = 0; g < dotGroups_.size(); ++g) {
        const GroupSpec& spec = kGroups[g];
        auto group = std::make_unique<DotGroup>(spec.dots, 0);
        group->help = parameterHelp(spec.id);
        // The dot index is written unchanged as the parameter's choice index.
        group->onSelect = [this, id = spec.id](int j) { setChoice(id, j); };
        if (spec.glyphs) {
            group->setGlyphPainter([this](kit::Canvas& canvas, int index, kit::Bounds b) {
                drawWaveGlyph(canvas, index, b, 1.2f, scale());
            });
            group->setSelectedGlyphColor(theme::kTextBright);
        }
        group->setScale(scale());
        addChild(group.get());
        dotGroups_[g] = std::move(group);
    }
    for (std::size_t p = 0; p < 2; ++p) {
        auto toggle = std::make_unique<FxPowerToggle>();
        const unsigned id = kPowerParams[p];
        toggle->help = parameterHelp(id);
        FxPowerToggle* raw = toggle.get();
        // Reads the parameter rather than the toggle, so the click flips the stored value. It also
        // sets the toggle at once instead of waiting for the next refresh.
        toggle->onToggle = [this, id, raw] {
            const ParameterState* s = state(id);
            // A parameter missing from the rig counts as off, so a click sets it to 1.
            const bool on = !(s && s->plain() >= 0.5);
            setChoice(id, on ? 1 : 0);
            raw->setOn(on);
        };
        toggle->setScale(scale());
        addChild(toggle.get());
        powerToggles_[p] = std::move(toggle);
        // Created in the same loop as the toggles so that stageRadios_[p] and powerToggles_[p]
        // belong to the same phasor.
        stageRadios_[p] = makeRadio(kStageParams[p]);
        stageRadios_[p]->setTextSize(10);
    }
    directionRadio_ = makeRadio(kVrBDirection);
    // The direction radio paints arrows where it would otherwise show choice text.
    directionRadio_->setGlyphPainter([this](kit::Canvas& canvas, int i, kit::Bounds r) {
        drawDirectionGlyph(canvas, i, r, scale());
    });
}

SwirlaneBlock::~SwirlaneBlock() = default;

// The choices come from the parameter's descriptor; a parameter missing from the rig gives a radio
// with no choices. The radio is added as a child before ownership passes to the caller.
std::unique_ptr<FxInlineRadio> SwirlaneBlock::makeRadio(unsigned paramId) {
    const ParameterState* s = state(paramId);
    auto radio =
        std::make_unique<FxInlineRadio>(s ? s->descriptor->choices : std::vector<std::string>{});
    radio->help = parameterHelp(paramId);
    radio->onSelect = [this, paramId](int i) { setChoice(paramId, i); };
    radio->setScale(scale());
    addChild(radio.get());
    return radio;
}

// Clamps, then takes the square root, so low positions brighten fastest. Each channel is rest +
// span × b, rounded, with alpha forced to 0xff. Position 0 gives channels (61, 56, 46) and 1 gives
// (255, 138, 42). For 0.25, b is 0.5, which gives (158, 97, 44).
std::uint32_t SwirlaneBlock::sweepColor(float position) noexcept {
    const float b = std::sqrt(std::clamp(position, 0.0f, 1.0f));
    const auto channel = [b](float rest, float span) {
        return std::uint32_t(std::lround(rest + span * b));
    };
    return 0xff000000u | channel(61, 194) << 16 | channel(56, 82) << 8 | channel(46, -4);
}

// Pulls every control's value from its parameter on each tick. A power toggle is on when its
// parameter's plain value is at least 0.5.
void SwirlaneBlock::refresh() {
    for (std::size_t g = 0; g < dotGroups_.size(); ++g)
        dotGroups_[g]->setSelected(choiceValue(kGroups[g].id));
    for (std::size_t p = 0; p < 2; ++p) {
        const ParameterState* s = state(kPowerParams[p]);
        powerToggles_[p]->setOn(s && s->plain() >= 0.5);
        stageRadios_[p]->setSelected(choiceValue(kStageParams[p]));
    }
    directionRadio_->setSelected(choiceValue(kVrBDirection));
    // Without a meter source, shownSweep_ keeps its initial -1, which sweepColor clamps to 0, so
    // both lights show the position-0 colour.
    if (meterSource_) {
        bool moved = false;
        for (std::size_t k = 0; k < 2; ++k) {
            const float x = meterSource_->phaserPositions[k].load(std::memory_order_relaxed);
            // From the initial -1, any first reading of 0 or more differs by at least a step, so
            // it is always taken.
            if (!(std::fabs(x - shownSweep_[k]) >= kSweepStep)) continue; // NaN: no change
            shownSweep_[k] = x;
            moved = true;
        }
        // One redraw covers both lights.
        if (moved) redraw();
    }
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    // The base refresh runs after this block's own controls.
    FxBlock::refresh();
}

// This block's knobs are hit-tested before the base block's, which covers the mix knob.
Knob* SwirlaneBlock::knobAt(kit::Point windowPoint) const {
    for (const auto& knob : knobs_)
        if (knobContains(knob.get(), windowPoint)) return knob.get();
    return FxBlock::knobAt(windowPoint);
}

void SwirlaneBlock::layoutControls() {
    const float d = columnLeft();
    const float top = designTop();
    // Table places are in units relative to the column's left edge and the design top; `at` moves
    // them into block coordinates before place() receives them.
    const auto at = [d, top](kit::Bounds b) {
        return kit::Bounds{d + b.x, top + b.y, b.width, b.height};
    };
    for (std::size_t k = 0; k < knobs_.size(); ++k)
        place(knobs_[k].get(), at(kSwirlaneKnobs[k].place));
    for (std::size_t g = 0; g < dotGroups_.size(); ++g)
        place(dotGroups_[g].get(), at(kGroups[g].place));
    for (std::size_t p = 0; p < 2; ++p) {
        place(powerToggles_[p].get(), at(kPowerPlaces[p]));
        place(stageRadios_[p].get(), at(kStagePlaces[p]));
    }
    place(directionRadio_.get(), at(kDirectionPlace));
    // The base block's mix knob goes in the last column, below phasor B's controls.
    place(mixKnob(), at({162, 246, kKnobSize, kKnobBoxHeight}));
}

void SwirlaneBlock::draw(kit::Canvas& canvas) {
    // The base draws first so that headers and highlights sit on top; a fully collapsed block
    // stops after the base.
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    drawSections(canvas);
    drawCaptions(canvas);
    for (const auto& knob : knobs_)
        drawKnobHighlight(canvas, knob.get());
}

// Positions are kept in units and multiplied by s at each canvas call. cx is the midpoint between
// the left edge of column `first` and the right edge of column `last`.
void SwirlaneBlock::drawSections(kit::Canvas& canvas) const {
    const float s = scale();
    const float d = columnLeft();
    const float top = designTop();
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    for (const Section& section : kSections) {
        const float first = float(section.first) * kColumnPitch;
        const float last = float(section.last) * kColumnPitch;
        const float cx = d + (first + last + kKnobSize) / 2;
        const float y = top + section.labelY;
        const float w = section.labelWidth;
        // The bracket is two 3.5-unit-tall ticks at its ends, 2.75 units inside the outer columns,
        // joined by a 1-unit line. The line breaks for `w` units around the label.
        if (section.last > section.first) {
            const float l = d + first + 2.75f;
            const float r = d + last + kKnobSize - 2.75f;
            canvas.setColor(kit::Color(kBracket));
            canvas.fillRect(l * s, y * s, 1 * s, 3.5f * s);
            canvas.fillRect((r - 1) * s, y * s, 1 * s, 3.5f * s);
            canvas.fillRect(l * s, y * s, (cx - w / 2 - l) * s, 1 * s);
            canvas.fillRect((cx + w / 2) * s, y * s, (r - cx - w / 2) * s, 1 * s);
        }
        canvas.setColor(kit::Color(kSectionLabel));
        // The label box is 16.8 units tall and centred on the header line.
        canvas.text(section.label, font, kit::Justification::Center, (cx - w / 2) * s,
                    (y - 8.4f) * s, w * s, 16.8f * s);
        // Only sections with a sweep index draw a light: a circle 18 units below the design top,
        // centred on the header.
        if (section.sweep < 0) continue;
        canvas.setColor(kit::Color(sweepColor(shownSweep_[std::size_t(section.sweep)])));
        canvas.circle((cx - kLightDiameter / 2) * s, (top + 18 - kLightDiameter / 2) * s,
                      kLightDiameter * s);
    }
}

// Radio bounds are already in pixels, so only the caption offsets and sizes are multiplied by s. A
// caption is skipped while its radio is hidden.
void SwirlaneBlock::drawCaptions(kit::Canvas& canvas) const {
    const float s = scale();
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    canvas.setColor(kit::Color(theme::kTextBright));
    for (const auto& radio : stageRadios_) {
        if (!radio->isVisible()) continue;
        const kit::Bounds r = radio->bounds();
        canvas.text("Stages", font, kit::Justification::Center, r.x, r.bottom() + 2 * s, r.width,
                    15 * s);
    }
    if (directionRadio_->isVisible()) {
        const kit::Bounds r = directionRadio_->bounds();
        // The "Dir" caption gets a 44-unit box centred under the 37-unit-wide radio, so the text
        // has more room than the radio.
        canvas.text("Dir", font, kit::Justification::Center, r.x + (r.width - 44 * s) / 2,
                    r.bottom() + 2 * s, 44 * s, 15 * s);
    }
    drawDotGroupCaption(canvas, dotGroups_[2].get(), state(kVrBInput), "Input", s, dpiScale(),
                        false);
    drawDotGroupCaption(canvas, dotGroups_[3].get(), state(kVrBSweep), "Sweep", s, dpiScale(),
                        false);
}

} // namespace zorvalinth
