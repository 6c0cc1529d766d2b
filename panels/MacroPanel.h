// The row of macro controls and module buttons along the editor's lower edge.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

class ParameterRig;

// Main thread only.
class MacroPanel : public ScaledFrame {
public:
    explicit MacroPanel(ParameterRig& rig) : ScaledFrame("macro_panel"), rig_(rig) {}

    // The modulation tokens and module buttons show only where the strip does.
    void setModulationVisible(bool visible);
    [[nodiscard]] bool isModulationVisible() const noexcept { return modulationVisible_; }

private:
    [[maybe_unused]] ParameterRig& rig_;
    bool modulationVisible_ = true;
};

} // namespace zorvalinth
