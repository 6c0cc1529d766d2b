// The Effects page: the rack of six effect blocks.
#pragma once

#include "editor/Panel.h"

namespace zorvalinth {

class ParameterRig;

// Main thread only.
class EffectsPanel : public Panel {
public:
    explicit EffectsPanel(ParameterRig& rig) : Panel("Effects"), rig_(rig) {}

private:
    [[maybe_unused]] ParameterRig& rig_;
};

} // namespace zorvalinth
