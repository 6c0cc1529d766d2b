// The scrolling strip of modulator modules along the lower part of the page area.
#pragma once

#include "editor/ScaledFrame.h"

namespace zorvalinth {

// Main thread only.
class ModStrip : public ScaledFrame {
public:
    ModStrip() : ScaledFrame("mod_strip") {}
};

} // namespace zorvalinth
