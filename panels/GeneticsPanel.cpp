/*
 * Switches between two full-page layers, the perform surface and the descendant tree overlay, with
 * two buttons, and relays the layers' callbacks to the panel's owner. The overlay's onClose hides
 * the tree through showGenetics(false). performClicked restores the ancestor before handing the
 * page to the perform surface. showGenetics(true) in turn hides the perform surface and always
 * starts a new tree from the current preset name.
 */
#include "panels/GeneticsPanel.h"

#include <utility>

namespace zorvalinth {
namespace {

constexpr float kPanelButtonWidth = 84;
constexpr float kPanelButtonHeight = 24;

} // namespace

GeneticsPanel::GeneticsPanel(ParameterRig& rig, GestureLoop& gestureLoop)
    : Panel("Genetics"), performSurface_(rig, gestureLoop), overlay_(rig) {
    // Forwards the surface's choice-list request to the owner; while onShowChoiceList is unset the
    // request does nothing.
    performSurface_.onChoiceList = [this](const std::vector<std::string>& items, int selected,
                                          kit::Point anchor, std::function<void(int)> onPick,
                                          float width) {
        if (onShowChoiceList) onShowChoiceList(items, selected, anchor, std::move(onPick), width);
    };
    addChild(&performSurface_, false);

    // Closing from APPLY or CANCEL only hides the tree and clears the GENETICS button; the rig
    // keeps whatever it holds.
    overlay_.onClose = [this] { showGenetics(false); };
    overlay_.onApply = [this](const std::string& name) {
        if (onChildApplied) onChildApplied(name);
    };
    addChild(&overlay_, false);

    performButton_.help = {"Perform",
                           "Opens the PERFORM surface: two nodes to slide around, each moving two "
                           "controls at once, and a loop recorder that runs in time with your "
                           "song."};
    performButton_.onClick = [this] { performClicked(); };
    geneticsButton_.help = {"Genetics",
                            "Takes the current sound, unsaved changes and all, as the ancestor of "
                            "a family, and grows a tree of descendants from it. Click any node to "
                            "hear it."};
    geneticsButton_.onClick = [this] { showGenetics(!geneticsButton_.isActive()); };
    for (PillButton* button : {&performButton_, &geneticsButton_}) {
        button->setSize(kPanelButtonWidth, kPanelButtonHeight);
        addChild(button);
    }
}

GeneticsPanel::~GeneticsPanel() {
    // The layers' callbacks point back here; none may run while the members go.
    overlay_.onClose = nullptr;
    overlay_.onApply = nullptr;
    performSurface_.onChoiceList = nullptr;
}

void GeneticsPanel::resized() {
    const float s = scale();
    // PERFORM sits at 14 units and GENETICS at 106 = 14 + 84 + 8, leaving 8 units between them.
    performButton_.setBounds(14 * s, 14 * s, kPanelButtonWidth * s, kPanelButtonHeight * s);
    geneticsButton_.setBounds(106 * s, 14 * s, kPanelButtonWidth * s, kPanelButtonHeight * s);
    // Both layers fill the panel.
    overlay_.setBounds(0, 0, width(), height());
    performSurface_.setBounds(0, 0, width(), height());
}

void GeneticsPanel::performClicked() {
    const bool wasOn = performButton_.isActive();
    // Turning PERFORM on while the tree shows puts the ancestor back first. onClose here is the
    // handler the constructor set, which hides the tree.
    if (!wasOn && geneticsButton_.isActive()) {
        // The surface takes over from the tree: the sound the tree started from comes back.
        overlay_.restoreAncestor();
        if (overlay_.onClose) overlay_.onClose();
        showGenetics(false);
    }
    performButton_.setActive(!wasOn);
    performSurface_.setVisible(!wasOn);
    redraw();
}

void GeneticsPanel::showGenetics(bool on) {
    // Showing the tree turns the perform surface off, so at most one layer is visible.
    if (on && performButton_.isActive()) {
        performButton_.setActive(false);
        performSurface_.setVisible(false);
        redraw();
    }
    geneticsButton_.setActive(on);
    // With currentName unset, an empty name is passed and startTree names the ancestor "Init".
    if (on) overlay_.startTree(currentName ? currentName() : std::string());
    overlay_.setVisible(on);
    redraw();
}

void GeneticsPanel::restartTree(const std::string& name) {
    // A hidden overlay is left alone; the next showGenetics(true) starts a tree anyway.
    if (overlay_.isVisible()) overlay_.startTree(name);
}

void GeneticsPanel::tick() {
    performSurface_.refresh();
}

} // namespace zorvalinth
