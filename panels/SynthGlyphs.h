// The small pictures of the synthesizer page: row and knob icons, and the glyphs its selectors
// draw beside their dots. Each draws in the canvas colour the caller set. Main thread.
#pragma once

#include "platform/gui/graphics/geometry.h"

namespace kit {
class Canvas;
}

namespace zorvalinth {

// Icons fill a square box of `size` (top-left x, y) on a 24-unit grid; `scale` is the page
// scale, which sets the stroke width.
void drawLevelRamp(kit::Canvas& canvas, float x, float y, float size);
void drawWarpIcon(kit::Canvas& canvas, float x, float y, float size, float scale, bool mirrored);
void drawFrequencyWaves(kit::Canvas& canvas, float x, float y, float size, float scale);

// Selector glyphs in the glyph box of dot `index`.
void drawFoldGlyph(kit::Canvas& canvas, int index, kit::Bounds box, float scale);
void drawSubTypeGlyph(kit::Canvas& canvas, int index, kit::Bounds box, float scale);
// `half` 0 names White, Pink, Velvet (set left of the dots), 1 Digital, Crackle, Metal.
void drawNoiseTypeGlyph(kit::Canvas& canvas, int half, int index, kit::Bounds box, float scale);
void drawOutputStageGlyph(kit::Canvas& canvas, int index, kit::Bounds box, float scale);

} // namespace zorvalinth
