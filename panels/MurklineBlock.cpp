/*
 * Lays out the delay effect's block: nine knobs in the FxBlock grid, a "Mod" bracket under Rate
 * and Depth, and two clickable icon switches for sync and loop. The sync choice decides, at
 * construction and on each refresh, whether the first two knobs edit the delay times or the tempo
 * divisions. syncShown_ and loopShown_ hold the last values shown, so refresh retargets and
 * redraws only on a change. Mouse events over an icon are handled here, and all others go on to
 * FxBlock.
 */
#include "panels/MurklineBlock.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/HelpTexts.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterTable.h"
#include "platform/gui/graphics/canvas.h"

#include <cmath>

namespace zorvalinth {
namespace {

struct KnobSpec {
    unsigned id;
    const char* label;
};

// Order matters: the constructor takes slots 0 and 1 as the time knobs, and drawModBracket reads
// slots 6 and 7 as Rate and Depth.
constexpr KnobSpec kKnobs[] = {
    {param::kMurlTimeL, "Time L"}, {param::kMurlTimeR, "Time R"}, {param::kMurlRegen, "Regen"},
    {param::kMurlLoCut, "Lo Cut"}, {param::kMurlHiCut, "Hi Cut"}, {param::kMurlSaturation, "Sat"},
    {param::kMurlRate, "Rate"},    {param::kMurlDepth, "Depth"},  {param::kMurlWidth, "Width"},
};
constexpr unsigned kIconParams[] = {param::kMurlSync, param::kMurlLoop};
constexpr float kIconCentres[] = {57, 138}; // x from the body's left edge
constexpr float kIconGrid = 24;             // the icons' drawing grid, fitted to 22 units
constexpr float kMurklineIconStroke = 1.2f;
constexpr std::uint32_t kBracket = 0x33ffffff;
constexpr std::uint32_t kBracketText = 0x99ffffff;

} // namespace

MurklineBlock::MurklineBlock(ParameterRig& rig, int effectIndex)
    : FxBlock(rig, effectIndex, effectName(effectIndex), kOpenWidth) {
    help = {"Murkline", "Our modeled bucket-brigade delay, still wildly popular even though it's "
                        "old enough to vote. Drag the name to move it in the chain, or "
                        "double-click to collapse it."};
    // Each spec is swapped on a copy, so kKnobs keeps the time ids for later blocks.
    const bool synced = choiceValue(param::kMurlSync) != 0;
    for (KnobSpec k : kKnobs) {
        if (synced && k.id == param::kMurlTimeL) k = {param::kMurlDivisionL, "Div L"};
        if (synced && k.id == param::kMurlTimeR) k = {param::kMurlDivisionR, "Div R"};
        knobs_.push_back(makeKnob(k.id, k.label, LedMode::Fill));
    }
    // These pointers let refresh retarget the two time knobs without searching. refresh checks
    // them for null before use.
    leftTimeKnob_ = knobs_[0].get();
    rightTimeKnob_ = knobs_[1].get();
    // Recording the sync state already shown stops the first refresh from retargeting. loopShown_
    // stays -1, so the first refresh redraws once for the loop icon.
    syncShown_ = synced ? 1 : 0;
}

MurklineBlock::~MurklineBlock() = default;

kit::Bounds MurklineBlock::iconBounds(int i) const {
    const kit::Bounds body = contentBounds();
    // An index other than 0 or 1, or an empty body, gives empty bounds.
    if (body.isEmpty() || i < 0 || i > 1) return {};
    // Icons sit 40 units below designTop, centred 57 and 138 units from the body's left edge. Icon
    // 0 therefore spans x + 46 to x + 68.
    return {body.x + kIconCentres[i] - kIcon / 2, designTop() + 40, kIcon, kIcon};
}

int MurklineBlock::iconAt(kit::Point u) const {
    // A collapsed block shows no icons, so it has nothing to hit.
    if (isFullyCollapsed()) return -1;
    for (int i = 0; i < 2; ++i) {
        const kit::Bounds b = iconBounds(i);
        // The pad is 2 units, so the 26-unit hit square reaches 2 units past each edge of the
        // 22-unit icon.
        const float pad = (kIconHit - kIcon) / 2;
        if (kit::Bounds{b.x - pad, b.y - pad, kIconHit, kIconHit}.contains(u)) return i;
    }
    return -1;
}

void MurklineBlock::refresh() {
    const int sync = choiceValue(param::kMurlSync);
    // The existing knobs are retargeted and relabelled rather than rebuilt, so their place in the
    // layout and among the children stays the same.
    if (sync != syncShown_) {
        if (leftTimeKnob_) {
            leftTimeKnob_->setParameter(sync ? param::kMurlDivisionL : param::kMurlTimeL);
            leftTimeKnob_->setLabel(sync ? "Div L" : "Time L");
        }
        if (rightTimeKnob_) {
            rightTimeKnob_->setParameter(sync ? param::kMurlDivisionR : param::kMurlTimeR);
            rightTimeKnob_->setLabel(sync ? "Div R" : "Time R");
        }
        syncShown_ = sync;
        redraw();
    }
    // The knobs refresh after any retargeting, so they read the parameter they now point at.
    for (auto& knob : knobs_)
        if (knob) knob->refresh();
    const int loop = choiceValue(param::kMurlLoop);
    if (loop != loopShown_) {
        loopShown_ = loop;
        redraw();
    }
    FxBlock::refresh();
}

Knob* MurklineBlock::knobAt(kit::Point windowPoint) const {
    // The block's own knobs are checked before the base class's knobs.
    for (const auto& knob : knobs_)
        if (knobContains(knob.get(), windowPoint)) return knob.get();
    return FxBlock::knobAt(windowPoint);
}

void MurklineBlock::layoutControls() {
    // Knob k goes to grid slot k in kKnobs order. The mix knob is placed in its own slot.
    for (std::size_t k = 0; k < knobs_.size(); ++k)
        place(knobs_[k].get(), gridSlot(int(k)));
    place(mixKnob(), mixSlot());
}

void MurklineBlock::draw(kit::Canvas& canvas) {
    // The base draws first, so the icons, bracket and highlights appear over it. A collapsed block
    // stops after the base.
    FxBlock::draw(canvas);
    if (isFullyCollapsed()) return;
    drawIcons(canvas);
    drawModBracket(canvas);
    for (const auto& knob : knobs_)
        drawKnobHighlight(canvas, knob.get());
}

void MurklineBlock::drawIcons(kit::Canvas& canvas) const {
    const float s = scale();
    for (int i = 0; i < 2; ++i) {
        const kit::Bounds b = iconBounds(i);
        // g is one grid unit in pixels: 22 / 24 units times the scale. at() offsets a grid point
        // from the icon's top-left corner.
        const float g = kIcon / kIconGrid * s;
        const auto at = [&](float x, float y) {
            return kit::Point{b.x * s + x * g, b.y * s + y * g};
        };
        // An icon is lit when its parameter's plain value is 0.5 or above. Lit takes precedence
        // over hover.
        const bool lit = state(kIconParams[i]) && state(kIconParams[i])->plain() >= 0.5;
        canvas.setColor(kit::Color(lit                 ? theme::kAccent
                                   : hoveredIcon_ == i ? theme::kGlyphHover
                                                       : theme::kGlyphIdle));
        const float w = kMurklineIconStroke * s;
        if (i == 0) { // a note
            // The note uses the same grid geometry as drawEighthNote, in icon-sized grid units.
            canvas.circle(at(4.5f, 13.5f).x, at(4.5f, 13.5f).y, 7 * g);
            canvas.line(at(11.5f, 17), at(11.5f, 4.5f), w);
            canvas.quadratic(at(11.5f, 4.5f), at(18, 7), at(15, 13.5f), w);
        } else { // two linked rings
            canvas.ring(at(3, 7.5f).x, at(3, 7.5f).y, 9 * g, w);
            canvas.ring(at(12, 7.5f).x, at(12, 7.5f).y, 9 * g, w);
        }
    }
}

// Groups the delay's modulation knobs, Rate and Depth, under the word "Mod".
void MurklineBlock::drawModBracket(kit::Canvas& canvas) const {
    // At least eight knobs are needed before slot 7 can be read.
    if (knobs_.size() < 8) return;
    const Knob* rate = knobs_[6].get();
    const Knob* depth = knobs_[7].get();
    if (!rate || !rate->isVisible() || !depth) return;
    const float s = scale();
    const kit::Bounds r = rate->bounds();
    const kit::Bounds d = depth->bounds();
    // Knob bounds are in pixels, so they are divided by s to get units. The bracket is inset 2.75
    // units from the outer knob edges and sits 12 units below Rate's bottom.
    const float left = r.x / s + 2.75f;
    const float right = (d.x + d.width) / s - 2.75f;
    const float base = (r.y + r.height) / s + 12;
    const float mid = (left + right) / 2;
    canvas.setColor(kit::Color(kBracket));
    // Two 3.5-unit ticks rise at the bracket's ends.
    canvas.fillRect(left * s, (base - 3.5f) * s, 1 * s, 3.5f * s);
    canvas.fillRect((right - 1) * s, (base - 3.5f) * s, 1 * s, 3.5f * s);
    // The horizontal line stops 18 units on either side of mid, leaving a 36-unit gap. The word
    // fills this gap in a 16.8-unit-tall box centred on the base line.
    canvas.fillRect(left * s, (base - 1) * s, (mid - 18 - left) * s, 1 * s);
    canvas.fillRect((mid + 18) * s, (base - 1) * s, (right - mid - 18) * s, 1 * s);
    canvas.setColor(kit::Color(kBracketText));
    canvas.text("Mod", makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale()),
                kit::Justification::Center, (mid - 18) * s, (base - 8.4f) * s, 36 * s, 16.8f * s);
}

void MurklineBlock::mouseDown(const kit::MouseEvent& event) {
    const int i = iconAt(toUnits(event.position));
    if (i < 0) {
        FxBlock::mouseDown(event);
        return;
    }
    if (const ParameterState* s = state(kIconParams[i]))
        setChoice(kIconParams[i], s->plain() < 0.5 ? 1 : 0);
    redraw();
}

void MurklineBlock::mouseMove(const kit::MouseEvent& event) {
    const int i = iconAt(toUnits(event.position));
    if (i != hoveredIcon_) {
        hoveredIcon_ = i;
        // The cursor and the redraw change only when the hovered icon changes, not on every move.
        setCursor(i >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
        redraw();
    }
    // The base class sees the move only when the pointer is not over an icon.
    if (i < 0) FxBlock::mouseMove(event);
}

void MurklineBlock::mouseExit(const kit::MouseEvent& event) {
    // Leaving the block clears any icon hover before the base class handles the exit.
    if (hoveredIcon_ >= 0) {
        hoveredIcon_ = -1;
        setCursor(kit::MouseCursor::Arrow);
        redraw();
    }
    FxBlock::mouseExit(event);
}

HelpEntry MurklineBlock::helpAt(kit::Point point) const {
    const int i = iconAt(toUnits(point));
    // Over an icon, the help text comes from that icon's parameter.
    return i >= 0 ? parameterHelp(kIconParams[i]) : FxBlock::helpAt(point);
}

} // namespace zorvalinth
