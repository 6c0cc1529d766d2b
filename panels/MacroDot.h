// A modulation source token; the editor keeps one as the ghost that follows a drag.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Main thread only.
class MacroDot : public ScaledFrame {
public:
    MacroDot() : ScaledFrame("macro_dot") {}

    // The token follows a drag instead of starting one.
    void setDragGhost(bool ghost) noexcept { dragGhost_ = ghost; }
    [[nodiscard]] bool isDragGhost() const noexcept { return dragGhost_; }

private:
    bool dragGhost_ = false;
};

} // namespace zorvalinth
