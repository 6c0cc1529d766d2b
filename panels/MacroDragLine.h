// The line from a dragged modulation source's origin to the pointer.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Main thread only.
class MacroDragLine : public ScaledFrame {
public:
    MacroDragLine() : ScaledFrame("macro_drag_line") {}
};

} // namespace zorvalinth
