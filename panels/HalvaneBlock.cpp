/*
 * Builds the reverb block: an algorithm option button, Pre-Dly, Time and Size knobs in grid slots,
 * and vertical dot groups that pick choice values for diffusion, rolloff and the low and high
 * contours. Each dot group writes its parameter through setChoice when a dot is picked, and
 * refresh reads the parameters back into the dots every time. The button label is rewritten only
 * when the algorithm changes. layoutControls places everything in design units, and draw adds each
 * group's caption and each knob's highlight after the base block.
 */
#include "panels/HalvaneBlock.h"

#include "controls/DotGroup.h"
#include "controls/HelpTexts.h"
#include "controls/PillButton.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "panels/FxControls.h"
#include "platform/ovsp/ovsp_halvane_vocabulary.h"

namespace zorvalinth {
namespace {

// Parallel arrays indexed by dot group: the parameter, caption, column and row at index g all
// belong to the same group.
constexpr unsigned kGroupParams[] = {param::kVerbDiffusion, param::kVerbRolloff,
                                     param::kVerbLowContour, param::kVerbHighContour};
constexpr const char* kCaptions[] = {"Diffuse", "Rolloff", "Low", "High"};
// Column and y below the design top of each group.
constexpr float kGroupColumns[] = {0, 0, 1, 2};
// Diffuse sits alone lower in the first column at 218; the other three share the row at 137 across
// columns 0 to 2.
constexpr float kGroupRows[] = {218, 137, 137, 137};
constexpr int kDots = ovsp_halvane::kChoiceCount;

} // namespace

HalvaneBlock::HalvaneBlock(ParameterRig& rig, int effectIndex)
    : FxBlock(rig, effectIndex, effectName(effectIndex), kOpenWidth) {
    static_assert(ovsp_halvane::kAlgorithmCount == 3, "the help text counts the algorithms");
    help = {"Halvane", "One of our algorithmic reverbs, with all three of the algorithms we added "
                       "over time. Drag the name to move it in the chain, or double-click to "
                       "collapse it."};
    algorithmButton_ = makeOptionButton(param::kVerbAlgorithm);
    knobs_.push_back(makeKnob(param::kVerbPreDelay, "Pre-Dly", LedMode::Fill));
    knobs_.push_back(makeKnob(param::kVerbTime, "Time", LedMode::Fill));
    knobs_.push_back(makeKnob(param::kVerbSize, "Size", LedMode::Fill));
    for (std::size_t g = 0; g < dotGroups_.size(); ++g) {
        auto group = std::make_unique<DotGroup>(kDots, 0);
        const unsigned id = kGroupParams[g];
        group->help = parameterHelp(id);
        // The dots run upwards: the top dot is the highest choice.
        group->onSelect = [this, id](int j) { setChoice(id, kDots - 1 - j); };
        // Each group takes the block's current scale when it is created.
        group->setScale(scale());
        addChild(group.get());
        dotGroups_[g] = std::move(group);
    }
}

HalvaneBlock::~HalvaneBlock() = default;

void HalvaneBlock::refresh() {
    const int algorithm = choiceValue(param::kVerbAlgorithm);
    if (algorithm != algorithmShown_) {
        if (const ParameterState* s = state(param::kVerbAlgorithm))
            algorithmButton_->setLabel(s->descriptor->formatValue(s->plain()));
        // algorithmShown_ starts at -1, so the first refresh always writes the label.
        algorithmShown_ = algorithm;
    }
    for (std::size_t g = 0; g < dotGroups_.size(); ++g)
        dotGroups_[g]->setSelected(kDots - 1 - choiceValue(kGroupParams[g]));
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    FxBlock::refresh();
}

Knob* HalvaneBlock::knobAt(kit::Point windowPoint) const {
    // This block's knobs are hit-tested before the base block's.
    for (const auto& knob : knobs_)
        if (knobContains(knob.get(), windowPoint)) return knob.get();
    return FxBlock::knobAt(windowPoint);
}

void HalvaneBlock::layoutControls() {
    const kit::Bounds body = contentBounds();
    const float top = designTop();
    const float d = columnLeft();
    place(algorithmButton_.get(),
          {body.x + (body.width - 120) / 2, body.y + ((top + 38.75f) - body.y - 24) / 2, 120, 24});
    for (std::size_t k = 0; k < knobs_.size(); ++k)
        place(knobs_[k].get(), gridSlot(int(k)));
    for (std::size_t g = 0; g < dotGroups_.size(); ++g)
        place(dotGroups_[g].get(),
              {d + kColumnPitch * kGroupColumns[g], top + kGroupRows[g],
               DotGroup::naturalThickness(), DotGroup::naturalLength(kDots, 16)});
    place(mixKnob(), mixSlot());
}

void HalvaneBlock::draw(kit::Canvas& canvas) {
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    for (std::size_t g = 0; g < dotGroups_.size(); ++g)
        drawDotGroupCaption(canvas, dotGroups_[g].get(), state(kGroupParams[g]), kCaptions[g],
                            scale(), dpiScale(), true);
    for (const auto& knob : knobs_)
        drawKnobHighlight(canvas, knob.get());
}

} // namespace zorvalinth
