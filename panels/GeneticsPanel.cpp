#include "panels/GeneticsPanel.h"

namespace zorvalinth {

GeneticsPanel::GeneticsPanel(ParameterRig& rig, GestureLoop& gestureLoop)
    : Panel("Genetics"), rig_(rig), gestureLoop_(gestureLoop) {}

void GeneticsPanel::restartTree(const std::string& name) {
    (void)name; // no overlay yet, so never showing
}

void GeneticsPanel::tick() {}

} // namespace zorvalinth
