// The popup that edits one modulation routing's depth and shape.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

class ParameterRig;

// Owned once by the editor, which places it and shows it when needed. Main thread only.
class ModPopup : public ScaledFrame {
public:
    explicit ModPopup(ParameterRig& rig) : ScaledFrame("mod_popup"), rig_(rig) {}

private:
    [[maybe_unused]] ParameterRig& rig_;
};

} // namespace zorvalinth
