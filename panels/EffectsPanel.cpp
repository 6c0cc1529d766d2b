/*
 * Builds the Effects page from one rack holding six effect blocks, each made with the rig and its
 * slot index 0..5, then arranged in the rig's stored chain order. The rack's popup, touch,
 * release, choice-menu and layout callbacks are passed on to the panel's own callbacks only when
 * those are set. Order changes skip the panel and go straight to the rig. syncOrder later re-reads
 * the rig's order so that the rack follows it.
 */
#include "panels/EffectsPanel.h"

#include "core/ParameterRig.h"
#include "panels/FxBlock.h"
#include "panels/FxRack.h"
#include "panels/GrindelBlock.h"
#include "panels/HalvaneBlock.h"
#include "panels/MeshtideBlock.h"
#include "panels/MurklineBlock.h"
#include "panels/PressaBlock.h"
#include "panels/SwirlaneBlock.h"

namespace zorvalinth {

EffectsPanel::EffectsPanel(ParameterRig& rig)
    : Panel("Effects"), rig_(rig), rack_(std::make_unique<FxRack>()) {
    rack_->onParamPopup = [this](unsigned id, kit::Point p) {
        if (onParamPopup) onParamPopup(id, p);
    };
    rack_->onParamTouch = [this](unsigned id) {
        if (onParamTouch) onParamTouch(id);
    };
    rack_->onParamRelease = [this] {
        if (onParamRelease) onParamRelease();
    };
    rack_->onChoiceMenu = [this](unsigned id, kit::Point p) {
        if (onChoiceMenu) onChoiceMenu(id, p);
    };
    // The rig outlives the page; a drag cancelled while the rack is destroyed still reaches it.
    rack_->onOrderChanged = [&rig](const std::array<int, 6>& order) { rig.setEffectOrder(order); };
    rack_->onLayoutChanged = [this] {
        if (onLayoutChanged) onLayoutChanged();
    };
    addChild(rack_.get());
    rack_->addBlock(std::make_unique<PressaBlock>(rig, 0));
    rack_->addBlock(std::make_unique<MurklineBlock>(rig, 1));
    rack_->addBlock(std::make_unique<HalvaneBlock>(rig, 2));
    rack_->addBlock(std::make_unique<MeshtideBlock>(rig, 3));
    rack_->addBlock(std::make_unique<GrindelBlock>(rig, 4));
    rack_->addBlock(std::make_unique<SwirlaneBlock>(rig, 5));
    // Blocks go in by index, so the rig's order must be applied afterwards to arrange them.
    rack_->applyOrder(rig.effectOrderArray());
}

EffectsPanel::~EffectsPanel() = default;

void EffectsPanel::syncOrder() {
    rack_->refreshBlocks();
    rack_->applyOrder(rig_.effectOrderArray());
}

Knob* EffectsPanel::knobAt(kit::Point windowPoint) const {
    return rack_->knobAt(windowPoint);
}

void EffectsPanel::resized() {
    rack_->setScale(scale());
    // The rack takes the panel's width but a fixed height of kRackHeight units; at scale 1.5 that
    // is 576 pixels.
    rack_->setBounds(0, 0, width(), kRackHeight * scale());
}

void EffectsPanel::scaleChanged() {
    resized();
}

} // namespace zorvalinth
