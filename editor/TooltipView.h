// The floating box that shows a help entry's title and paragraph near the pointer.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Owned once by the editor, which places it and shows it when needed. Main thread only.
class TooltipView : public ScaledFrame {
public:
    TooltipView() : ScaledFrame("tooltip") {}
};

} // namespace zorvalinth
