// The editor's only font factory: four weights of the embedded rounded typeface.
#pragma once

#include "platform/gui/graphics/font.h"
#include "presets/BrowserStyle.h"

namespace zorvalinth {

// A new kit font at `size` (logical points, already multiplied by the caller's UI scale) for the
// display density `dpiScale`, over the embedded face of `weight`: ultralight, light, regular and
// semibold map to Quicksand Light, Regular, Medium and Bold; any other value gives the regular
// weight. Cheap: the faces are opened once per process.
[[nodiscard]] kit::Font makeFont(ovclap::FontWeight weight, float size, float dpiScale);

} // namespace zorvalinth
