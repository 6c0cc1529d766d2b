#include "panels/GeneticsPanel.h"

#include <utility>

namespace zorvalinth {

GeneticsPanel::GeneticsPanel(ParameterRig& rig, GestureLoop& gestureLoop)
    : Panel("Genetics"), rig_(rig), gestureLoop_(gestureLoop), performSurface_(rig, gestureLoop) {
    performSurface_.onChoiceList = [this](const std::vector<std::string>& items, int selected,
                                          kit::Point anchor, std::function<void(int)> onPick,
                                          float width) {
        if (onShowChoiceList) onShowChoiceList(items, selected, anchor, std::move(onPick), width);
    };
    // Until the genetics overlay arrives the surface is the page's only layer, so it shows.
    addChild(&performSurface_, true);
}

void GeneticsPanel::resized() {
    performSurface_.setBounds(0, 0, width(), height());
}

void GeneticsPanel::restartTree(const std::string& name) {
    (void)name; // no overlay yet, so never showing
}

void GeneticsPanel::tick() {
    performSurface_.refresh();
}

} // namespace zorvalinth
