// The large view of the FM algorithm in which the user rewires the operators.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

class ParameterRig;

// Owned once by the editor, which places it and shows it when needed. Main thread only.
class AlgorithmPopup : public ScaledFrame {
public:
    explicit AlgorithmPopup(ParameterRig& rig) : ScaledFrame("algorithm_popup"), rig_(rig) {}

private:
    [[maybe_unused]] ParameterRig& rig_;
};

} // namespace zorvalinth
