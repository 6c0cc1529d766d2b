// The click-catching layer behind the modulation popup; a press on it dismisses the popup.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Owned once by the editor, which places it and shows it when needed. Main thread only.
class ModPopupScrim : public ScaledFrame {
public:
    ModPopupScrim() : ScaledFrame("mod_popup_scrim") {}
};

} // namespace zorvalinth
