// Drawing shared by the preset browser's frames: the favourite star, the action icons, the dice
// of the dialog's suggest button, the folder icon of rows and the drag ghost, the dimmed panel
// with its box, and text field boxes.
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

// Fills the whole frame with `backdrop`, then draws the box of the browser's panel or dialog:
// its shadow, its fill and a border of one scaled unit; `s` is the frame's scale.
void drawPanelBox(kit::Canvas& canvas, const BrowserStyle& style, kit::Color backdrop,
                  const kit::Bounds& box, float s);

// A text field's box: filled only when the style's field colour is not fully transparent, then
// outlined.
void drawFieldBox(kit::Canvas& canvas, const BrowserStyle& style, const kit::Bounds& box, float s);

} // namespace ovclap
