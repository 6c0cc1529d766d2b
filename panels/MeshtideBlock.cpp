/*
 * Shows one modulation effect whose knobs, labels and switch all change with a mode parameter. A
 * static table gives each mode up to five knob parameters with labels, plus one switch parameter
 * and its caption. The constructor binds the knobs to mode 0's page, so every slot has a knob
 * before the first refresh. Each refresh reads the mode choice; when it changes, the knobs are
 * rebound, the mode button is relabelled, the switch is forced to resync and the controls are laid
 * out again. Layout, drawing and help all read the page of shownMode(), the clamped copy of
 * modeShown_.
 */
#include "panels/MeshtideBlock.h"

#include "controls/DotGroup.h"
#include "controls/HelpTexts.h"
#include "controls/PillButton.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "panels/FxControls.h"

#include <algorithm>
#include <iterator>

namespace zorvalinth {
namespace {

using namespace param;
// By mode (ovsp_meshtide::Mode).
constexpr MeshtideBlock::ModePage kPages[] = {
    {{kFlangeDepth, kFlangeRate, kFlangeManual, kFlangeOffset, kFlangeRegen},
     {"Depth", "Rate", "Manual", "Offset", "Regen"},
     kFlangeInvert,
     "Invert"},
    {{kChorusDepth, kChorusRate, kChorusTime, kChorusRegen, 0},
     {"Depth", "Rate", "Time", "Regen", nullptr},
     kChorusMode,
     "Mode"},
    {{kVaporDepth, kVaporRate, kVaporTime, kVaporDiffusion, 0},
     {"Depth", "Rate", "Time", "Diffuse", nullptr},
     kVaporLoCut,
     "Lo Cut"},
    {{kShiftDepth, kShiftRate, kShiftAmount, kShiftRegen, 0},
     {"Depth", "Rate", "Shift", "Regen", nullptr},
     kShiftStereo,
     "Stereo"},
};
// The table must have one page per mode, so adding a mode without a row fails to compile.
static_assert(std::size(kPages) == MeshtideBlock::kModes);
// Knob slots: two rows, three then two.
constexpr float kSlotColumns[] = {0, 1, 2, 0, 1};
// Slot k sits at column kSlotColumns[k] times kColumnPitch from columnLeft() and at kSlotRows[k]
// design units below designTop(): slots 0 to 2 form the first row, slots 3 and 4 the second.
constexpr float kSlotRows[] = {66, 66, 66, 126, 126};

} // namespace

// Clamping keeps every index inside the table: mode -1 gives page 0 and mode 7 gives page 3.
const MeshtideBlock::ModePage& MeshtideBlock::modePage(int mode) {
    return kPages[std::clamp(mode, 0, kModes - 1)];
}

MeshtideBlock::MeshtideBlock(ParameterRig& rig, int effectIndex)
    : FxBlock(rig, effectIndex, effectName(effectIndex), kOpenWidth) {
    static_assert(kModes == 4, "the help text counts the modes");
    help = {"Meshtide", "Four modulation effects in one panel. Drag the name to move it in the "
                        "chain, or double-click to collapse it."};
    // Mode 0's page fills all five slots, so each knob starts with a real parameter.
    modeButton_ = makeOptionButton(param::kMesqMode);
    const ModePage& first = modePage(0);
    for (int k = 0; k < kSlots; ++k)
        knobs_[std::size_t(k)] =
            makeKnob(first.params[std::size_t(k)], first.labels[std::size_t(k)], LedMode::Fill);
    toggle_ = std::make_unique<DotGroup>(2, 0);
    // The switch parameter is looked up when the click happens, so the click writes to the switch
    // of whatever mode is shown then, not the one shown at construction.
    toggle_->onSelect = [this](int j) { setChoice(modePage(shownMode()).switchParam, j); };
    toggle_->setScale(scale());
    addChild(toggle_.get());
}

MeshtideBlock::~MeshtideBlock() = default;

// modeShown_ starts at -1, so this returns 0 until the first refresh stores a mode.
int MeshtideBlock::shownMode() const noexcept {
    return std::clamp(modeShown_, 0, kModes - 1);
}

void MeshtideBlock::refresh() {
    const int mode = choiceValue(param::kMesqMode);
    // modeShown_ keeps the raw choice value, and every use of it goes through the clamped
    // shownMode() or modePage().
    if (mode != modeShown_) {
        modeShown_ = mode;
        if (const ParameterState* s = state(param::kMesqMode))
            modeButton_->setLabel(s->descriptor->formatValue(s->plain()));
        const ModePage& page = modePage(mode);
        for (std::size_t k = 0; k < kSlots; ++k) {
            // A slot the page leaves empty keeps its old parameter; layoutControls hides it. For
            // example, going from flanger to chorus leaves slot 4 bound to kFlangeRegen but
            // hidden.
            if (!knobs_[k] || page.params[k] == 0) continue; // hidden, keeps its last binding
            knobs_[k]->setParameter(page.params[k]);
            knobs_[k]->setLabel(page.labels[k]);
        }
        // Resetting toggleShown_ forces the switch to resync below, even when the new mode's
        // switch parameter has the same index as the old one.
        toggleShown_ = -1;
        layoutControls();
        redraw();
    }
    // The switch is read every tick but only redrawn through setSelected when its index changes.
    const int t = choiceValue(modePage(shownMode()).switchParam);
    if (t != toggleShown_) {
        toggleShown_ = t;
        toggle_->setSelected(t);
    }
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    FxBlock::refresh();
}

// The block's own knobs are searched before the base class's knobs.
Knob* MeshtideBlock::knobAt(kit::Point windowPoint) const {
    for (const auto& knob : knobs_)
        if (knobContains(knob.get(), windowPoint)) return knob.get();
    return FxBlock::knobAt(windowPoint);
}

void MeshtideBlock::layoutControls() {
    const kit::Bounds body = contentBounds();
    const float top = designTop();
    const float d = columnLeft();
    // A 120 by 24 button, centred across the body and centred vertically between body.y and top +
    // 38.75. With body.y and top both 0, its y is (38.75 - 24) / 2 = 7.375.
    place(modeButton_.get(),
          {body.x + (body.width - 120) / 2, body.y + ((top + 38.75f) - body.y - 24) / 2, 120, 24});
    const ModePage& page = modePage(shownMode());
    for (std::size_t k = 0; k < kSlots; ++k) {
        if (!knobs_[k]) continue;
        if (page.params[k] == 0) {
            // Hidden knobs get no place, so a slot that is empty in this mode takes no room.
            knobs_[k]->setVisible(false);
            continue;
        }
        place(knobs_[k].get(),
              {d + kColumnPitch * kSlotColumns[k], top + kSlotRows[k], kKnobSize, kKnobBoxHeight});
    }
    // The switch sits in the first column, 186 units below the design top, sized by DotGroup's
    // natural size for two dots.
    place(toggle_.get(),
          {d, top + 186, DotGroup::naturalThickness(), DotGroup::naturalLength(2, 16)});
    place(mixKnob(), mixSlot());
}

void MeshtideBlock::draw(kit::Canvas& canvas) {
    FxBlock::draw(canvas);
    // A fully collapsed block draws only what the base class draws.
    if (isFullyCollapsed()) return;
    const ModePage& page = modePage(shownMode());
    // The second column is free beside the switch: "Ensemble" needs more than one.
    drawDotGroupCaption(canvas, toggle_.get(), state(page.switchParam), page.switchCaption, scale(),
                        dpiScale(), false, kDotLabelRoom + kColumnPitch);
    for (const auto& knob : knobs_)
        drawKnobHighlight(canvas, knob.get());
}

HelpEntry MeshtideBlock::helpAt(kit::Point point) const {
    // The switch's help follows the shown mode, because it reads that page's switch parameter.
    if (toggle_->isVisible() && toggle_->bounds().contains(point))
        return parameterHelp(modePage(shownMode()).switchParam);
    return FxBlock::helpAt(point);
}

} // namespace zorvalinth
