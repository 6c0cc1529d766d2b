// The soft drop shadow under the editor's popups.
#pragma once

#include "platform/gui/graphics/canvas.h"

namespace zorvalinth {

// Covers the panel (x, y, w, h), whose corner radius is 5 units, expanded by 8 units on every
// side, fading out over 16; `s` is the frame's scale.
void drawPopupShadow(kit::Canvas& canvas, float x, float y, float w, float h, float s);

} // namespace zorvalinth
