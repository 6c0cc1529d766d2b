// The click-catching layer behind the modulation popup; a press on it dismisses the popup.
#pragma once

#include "controls/ScaledFrame.h"

#include <functional>

namespace zorvalinth {

// A transparent frame over the whole editor behind the modulation popup and the choice list;
// it draws nothing. Owned once by the editor, which places it and shows it when needed. Main
// thread only.
class ModPopupScrim : public ScaledFrame {
public:
    ModPopupScrim() : ScaledFrame("mod_popup_scrim") {}

    std::function<void()> onPress;

    void mouseDown(const kit::MouseEvent&) override {
        if (onPress) onPress();
    }
};

} // namespace zorvalinth
