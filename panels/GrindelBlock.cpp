/*
 * Builds the distortion block's controls: an option button for the algorithm, three algorithm
 * knobs with their captions drawn beside them, and In and Out knobs. refresh rewrites the button
 * label and the three captions only when the algorithm value changes, then refreshes each knob.
 * layoutControls places everything in unscaled design units from the base block's design top and
 * column. draw paints the captions after the base block, then each knob's highlight on top.
 */
#include "panels/GrindelBlock.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/PillButton.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "platform/gui/graphics/canvas.h"

#include <iterator>

namespace zorvalinth {
namespace {

constexpr std::uint32_t kAlgorithmLed = 0xffc24444;
// Design-unit y offsets below the design top for the three algorithm knobs, 48 units apart; the
// assert keeps their count equal to the vocabulary's knob count.
constexpr float kAlgorithmRows[] = {36, 84, 132};
static_assert(std::size(kAlgorithmRows) == ovsp_grindel::kKnobCount);

} // namespace

GrindelBlock::GrindelBlock(ParameterRig& rig, int effectIndex)
    : FxBlock(rig, effectIndex, effectName(effectIndex), kOpenWidth) {
    static_assert(ovsp_grindel::kAlgorithmCount == 14, "the help text counts the algorithms");
    help = {"Grindel", "Fourteen distortion algorithms, from mild to hostile. Drag the name to "
                       "move it in the chain, or double-click to collapse it."};
    algorithmButton_ = makeOptionButton(param::kGrelAlgorithm);
    for (const unsigned id : {param::kGrelKnob1, param::kGrelKnob2, param::kGrelKnob3}) {
        // A null knob is still pushed, so indices 0-2, 3 (In) and 4 (Out) stay fixed for
        // layoutControls and draw.
        auto knob = makeKnob(id, "", LedMode::Fill);
        if (knob) {
            // Their name depends on the algorithm, so draw paints it instead of the knob's own
            // label.
            knob->setLabelVisible(false);
            knob->setColor(kit::Color(kAlgorithmLed));
        }
        knobs_.push_back(std::move(knob));
    }
    knobs_.push_back(makeKnob(param::kGrelIn, "In", LedMode::Bipolar));
    knobs_.push_back(makeKnob(param::kGrelOut, "Out", LedMode::Bipolar));
}

GrindelBlock::~GrindelBlock() = default;

void GrindelBlock::refresh() {
    const int algorithm = choiceValue(param::kGrelAlgorithm);
    // algorithmShown_ starts at -1, so the first refresh always fills the button label and the
    // captions.
    if (algorithm != algorithmShown_) {
        if (const ParameterState* s = state(param::kGrelAlgorithm))
            algorithmButton_->setLabel(s->descriptor->formatValue(s->plain()));
        for (int k = 0; k < ovsp_grindel::kKnobCount; ++k)
            algorithmLabels_[std::size_t(k)] = titleCase(ovsp_grindel::knobLabel(algorithm, k));
        algorithmShown_ = algorithm;
        redraw();
    }
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    FxBlock::refresh();
}

Knob* GrindelBlock::knobAt(kit::Point windowPoint) const {
    // This block's knobs are tested first, then the base block's.
    for (const auto& knob : knobs_)
        if (knobContains(knob.get(), windowPoint)) return knob.get();
    return FxBlock::knobAt(windowPoint);
}

void GrindelBlock::layoutControls() {
    const kit::Bounds body = contentBounds();
    const float top = designTop();
    const float d = columnLeft();
    place(algorithmButton_.get(),
          {d + 2.75f, body.y + ((top + 36 + 2.75f) - body.y - 24) / 2, 120, 24});
    for (std::size_t k = 0; k < 3; ++k)
        place(knobs_[k].get(), {d, top + kAlgorithmRows[k], kKnobSize, kKnobSize});
    // In and Out share a row 186 units down, one column pitch apart; mix sits 60 units below them.
    place(knobs_[3].get(), {d, top + 186, kKnobSize, kKnobBoxHeight});
    place(knobs_[4].get(), {d + kColumnPitch, top + 186, kKnobSize, kKnobBoxHeight});
    place(mixKnob(), {d, top + 246, kKnobSize, kKnobBoxHeight});
}

void GrindelBlock::draw(kit::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    const float s = scale();
    const kit::Bounds body = contentBounds();
    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    canvas.setColor(kit::Color(theme::kTextBright));
    for (std::size_t k = 0; k < 3; ++k) {
        const Knob* knob = knobs_[k].get();
        if (!knob || !knob->isVisible()) continue;
        const kit::Bounds b = knob->bounds();
        // Works in unscaled units: the caption starts 52 units right of the knob's left edge and
        // runs to 8 units short of the body's right edge.
        const float left = b.x / s + 52;
        canvas.text(algorithmLabels_[k], font, kit::Justification::Left, left * s, b.y,
                    (body.x + body.width - 8 - left) * s, b.height);
    }
    // Highlights are painted last, over the captions.
    for (const auto& knob : knobs_)
        drawKnobHighlight(canvas, knob.get());
}

} // namespace zorvalinth
