/*
 * Draws the synthesizer page's small pictures with canvas strokes, fills and text in the caller's
 * current colour. Icons map a 24-unit grid into a square through Grid. Selector glyphs map either
 * fractions of the glyph box or offsets multiplied by the page scale. Text glyphs share a regular
 * font 10 × scale high at the canvas's DPI. The icon stroke width depends only on scale, not on
 * the icon's size.
 */
#include "panels/SynthGlyphs.h"

#include "controls/EditorFonts.h"
#include "platform/gui/graphics/canvas.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zorvalinth {
namespace {

constexpr float kIconStroke = 1.7f;
constexpr float kGlyphStroke = 1.2f;

kit::Font glyphFont(const kit::Canvas& canvas, float scale) {
    return makeFont(ovclap::FontWeight::Regular, 10 * scale, canvas.dpiScale());
}

// A point of the 24-unit icon grid.
struct Grid {
    // u is the pixel length of one grid unit, size / 24.
    float x, y, u;
    [[nodiscard]] kit::Point at(float gx, float gy) const { return {x + gx * u, y + gy * u}; }
};

} // namespace

void drawLevelRamp(kit::Canvas& canvas, float x, float y, float size) {
    const Grid g{x, y, size / 24};
    // A right triangle with its right angle at the bottom right; the corner rounding is 1.6 grid
    // units.
    const kit::Point a = g.at(3.5f, 19), b = g.at(20.5f, 19), c = g.at(20.5f, 5.5f);
    canvas.roundedTriangle(a, b, c, 1.6f * g.u); // the kit keeps the rounding within the inradius
}

void drawWarpIcon(kit::Canvas& canvas, float x, float y, float size, float scale, bool mirrored) {
    const Grid g{x, y, size / 24};
    // Mirroring reflects x about the grid's right edge, so gx 3 becomes 21.
    const auto at = [&](float gx, float gy) { return g.at(mirrored ? 24 - gx : gx, gy); };
    const float w = kIconStroke * scale;
    // A hump from x 3 to 9, pulled up toward y 4, hands over at (9, 12) to a step line that ends
    // at (21, 8).
    canvas.quadratic(at(3, 12), at(6, 4), at(9, 12), w);
    const std::array<kit::Point, 5> step{at(9, 12), at(9, 16), at(15, 16), at(15, 8), at(21, 8)};
    canvas.polyline(step, w);
}

void drawFrequencyWaves(kit::Canvas& canvas, float x, float y, float size, float scale) {
    const Grid g{x, y, size / 24};
    // Two rows span x 3..21: two periods at y 7 and four at y 16.5. Each half-wave is one
    // quadratic whose control point sits 6 units above or below, alternating. With 2 periods, each
    // half-wave is 18 / 4 = 4.5 units wide.
    for (const auto& [y0, periods] : {std::pair{7.0f, 2}, std::pair{16.5f, 4}}) {
        const float w = 18.0f / float(2 * periods);
        for (int j = 0; j < 2 * periods; ++j) {
            const float x0 = 3 + float(j) * w;
            canvas.quadratic(g.at(x0, y0), g.at(x0 + w / 2, j % 2 == 0 ? y0 - 6 : y0 + 6),
                             g.at(x0 + w, y0), kIconStroke * scale);
        }
    }
}

// Index 0 draws a zigzag and 1 a rise with a shallower tail. Any other index draws two quadratics
// meeting at the box centre.
void drawFoldGlyph(kit::Canvas& canvas, int index, kit::Bounds box, float scale) {
    const auto at = [&](float fx, float fy) {
        return kit::Point{box.x + fx * box.width, box.y + fy * box.height};
    };
    const float w = kGlyphStroke * scale;
    if (index == 0) {
        const std::array<kit::Point, 4> p{at(0, 0.6f), at(0.25f, 1), at(0.75f, 0), at(1, 0.4f)};
        canvas.polyline(p, w);
    } else if (index == 1) {
        const std::array<kit::Point, 3> p{at(0, 1), at(0.6f, 0), at(1, 0.4f)};
        canvas.polyline(p, w);
    } else {
        canvas.quadratic(at(0, 0.9f), at(0.32f, 0.82f), at(0.5f, 0.5f), w);
        canvas.quadratic(at(0.5f, 0.5f), at(0.68f, 0.18f), at(1, 0.1f), w);
    }
}

void drawSubTypeGlyph(kit::Canvas& canvas, int index, kit::Bounds box, float scale) {
    // Indexes 1 and 2 share "-2"; index 2 differs only in its narrower pulse. The index is clamped
    // to 0..2.
    static constexpr const char* kOctaves[] = {"-1", "-2", "-2"};
    const char* octave = kOctaves[std::clamp(index, 0, 2)];
    canvas.text(octave, glyphFont(canvas, scale), kit::Justification::Left, box.x, box.y,
                14 * scale, box.height);
    const float duty = index == 2 ? 0.3f : 0.5f;
    // The text takes the first 14 × scale and the pulse starts at 17 × scale. The pulse is 13 ×
    // scale wide and 7 × scale tall, centred vertically. At duty 0.5 the high part is 6.5 × scale
    // wide.
    const float x0 = box.x + 17 * scale, top = box.y + (box.height - 7 * scale) / 2;
    const float high = 13 * scale * duty, low = top + 7 * scale;
    const std::array<kit::Point, 5> pulse{kit::Point{x0, low}, kit::Point{x0, top},
                                          kit::Point{x0 + high, top}, kit::Point{x0 + high, low},
                                          kit::Point{x0 + 13 * scale, low}};
    canvas.polyline(pulse, kGlyphStroke * scale);
}

void drawNoiseTypeGlyph(kit::Canvas& canvas, int half, int index, kit::Bounds box, float scale) {
    static constexpr const char* kNames[2][3] = {{"White", "Pink", "Velvet"},
                                                 {"Digital", "Crackle", "Metal"}};
    // Any nonzero `half` selects the second row of names.
    const char* name = kNames[half == 0 ? 0 : 1][std::clamp(index, 0, 2)];
    const float width = 40 * scale;
    // Half 0 is right-aligned in a 40 × scale slot ending at the box's right edge, so its names
    // sit against the dots; half 1 starts at the box's left edge.
    if (half == 0)
        canvas.text(name, glyphFont(canvas, scale), kit::Justification::Right,
                    box.x + box.width - width, box.y, width, box.height);
    else
        canvas.text(name, glyphFont(canvas, scale), kit::Justification::Left, box.x, box.y, width,
                    box.height);
}

void drawOutputStageGlyph(kit::Canvas& canvas, int index, kit::Bounds box, float scale) {
    // The index is clamped to 0..2 and the name is left-aligned in a 50 × scale slot.
    static constexpr const char* kStages[] = {"VCA", "LPG Gate", "LPG Both"};
    canvas.text(kStages[std::clamp(index, 0, 2)], glyphFont(canvas, scale),
                kit::Justification::Left, box.x, box.y, 50 * scale, box.height);
}

} // namespace zorvalinth
