// The editor's geometric lower-case lettering for section and effect-block titles: lines, rings
// and arcs on a 13-unit grid, drawn with the canvas colour the caller set. Main thread; no state.
#pragma once

namespace kit {
class Canvas;
}

namespace zorvalinth {

// Draws `text` centred on centreX with the top of its x-height band at topY; `unit` is one glyph
// unit in logical pixels (the caller's scale already multiplied in).
void drawStrokeText(kit::Canvas& canvas, const char* text, float centreX, float topY, float unit);

// The advance of `c` in glyph units.
[[nodiscard]] float strokeAdvance(char c);

// The strokes of `c` with its origin at (x, topY); y grows downward, the x-height band is 0..13
// units, ascenders reach -13 and descenders 26. Letters without strokes draw nothing.
void drawStrokeGlyph(kit::Canvas& canvas, char c, float x, float topY, float unit);

} // namespace zorvalinth
