// The preset browser's drawn icons: the favourite star, the action icons, the dice of the
// dialog's suggest button, and the folder icon of rows and the drag ghost.
#pragma once

#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/svg.h"
#include "presets/BrowserStyle.h"

namespace ovclap {

enum class BrowserIcon { StarFilled, StarOutline, NewFolder, Save, Delete, Rename, Dice };

// A 24 x 24 stroke drawing (stroke width 2, round caps and joins) of the icon.
[[nodiscard]] kit::Svg makeBrowserIcon(BrowserIcon icon);

// Draws `svg` fitted into the box, every filled and stroked part in `color`.
void drawIcon(kit::Canvas& canvas, kit::Svg& svg, kit::Color color, float x, float y, float width,
              float height);

// The folder icon of a row: a tab and a body, vertically centred in a row of `rowHeight`
// starting at (x, y), in the canvas's current colour; `s` is the frame's scale.
void drawFolderIcon(kit::Canvas& canvas, const BrowserStyle& style, float x, float y,
                    float rowHeight, float s);

} // namespace ovclap
