// The editor's shared popup list of a few texts to pick one from.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Owned once by the editor, which places it and shows it when needed. Main thread only.
class ChoiceMenu : public ScaledFrame {
public:
    ChoiceMenu() : ScaledFrame("choice_menu") {}
};

} // namespace zorvalinth
