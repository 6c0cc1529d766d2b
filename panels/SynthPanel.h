// The Synthesizer page: operators, oscillator block, filter and envelopes.
#pragma once

#include "editor/Panel.h"

namespace zorvalinth {

class ParameterRig;

// Main thread only.
class SynthPanel : public Panel {
public:
    explicit SynthPanel(ParameterRig& rig) : Panel("Synthesizer"), rig_(rig) {}

private:
    [[maybe_unused]] ParameterRig& rig_;
};

} // namespace zorvalinth
