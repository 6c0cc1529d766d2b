/*
 * Draws a row or column of dots spaced one pitch apart and scaled, with an optional glyph per dot
 * from a caller's painter, placed before or after the dots across the line. Setters redraw only
 * when a value changes. indexAt maps a point to a cell along the line. A press selects that cell
 * and reports it through onSelect, and moving the pointer reports the hovered cell through
 * onHover, or -1 when it leaves the dots.
 */
#include "controls/DotGroup.h"

#include "controls/EditorTheme.h"
#include "platform/gui/graphics/canvas.h"

namespace zorvalinth {

DotGroup::DotGroup(int count, int orientation)
    : ScaledFrame("dot_group"), count_(count), orientation_(orientation) {}

void DotGroup::setSelected(int index) {
    if (index == selected_) return;
    selected_ = index;
    redraw();
}

void DotGroup::setColor(std::uint32_t color) {
    if (color == color_) return;
    color_ = color;
    redraw();
}

void DotGroup::setSelectedGlyphColor(std::uint32_t color) {
    if (color == selectedGlyphColor_) return;
    selectedGlyphColor_ = color;
    redraw();
}

void DotGroup::setGlyphsLeading(bool leading) {
    if (leading == glyphsLeading_) return;
    glyphsLeading_ = leading;
    redraw();
}

void DotGroup::setGlyphPainter(std::function<void(kit::Canvas&, int, kit::Bounds)> painter) {
    glyphPainter_ = std::move(painter);
    redraw();
}

void DotGroup::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float cell = pitch_ * s;
    const float dot = kDot * s;
    const float glyph = kGlyph * s;
    const float cross = isRow() ? height() : width();
    // With leading glyphs the dot band sits at the far edge of the cross extent, leaving room for
    // the glyphs before it; otherwise it starts at 0.
    const float bandStart = glyphsLeading_ ? cross - kBand * s : 0;
    const float across = bandStart + (kBand - kDot) / 2 * s; // the dot's top (row) or left
    for (int i = 0; i < count_; ++i) {
        const std::uint32_t colour = i == selected_  ? color_
                                     : i == hovered_ ? theme::kGlyphHover
                                                     : theme::kGlyphIdle;
        // Centres the dot in its cell along the line.
        const float along = float(i) * cell + (cell - dot) / 2;
        const float x = isRow() ? along : across;
        const float y = isRow() ? across : along;
        canvas.setColor(kit::Color(colour));
        canvas.circle(x, y, dot);
        if (!glyphPainter_) continue;

        kit::Bounds box{0, 0, glyph, glyph};
        const float centred = float(i) * cell + (cell - glyph) / 2;
        if (isRow()) {
            box.x = centred;
            box.y = glyphsLeading_ ? y - kGlyphGap * s - glyph : y + dot + kGlyphGap * s;
        } else {
            box.y = centred;
            // In a column, trailing glyphs start after the band plus the gap, measured from the
            // left edge.
            box.x = glyphsLeading_ ? bandStart - kGlyphGap * s - glyph : (kBand + kGlyphGap) * s;
        }
        // A selected glyph colour of 0 means the glyph takes the dot's colour.
        const bool ownColour = i == selected_ && selectedGlyphColor_ != 0;
        canvas.setColor(kit::Color(ownColour ? selectedGlyphColor_ : colour));
        glyphPainter_(canvas, i, box);
    }
}

int DotGroup::indexAt(kit::Point point) const {
    const float cell = pitch_ * scale();
    // Guards the division below when the pitch or scale is zero.
    if (cell <= 0) return -1;
    const float along = isRow() ? point.x : point.y;
    const int index = int(along / cell);
    // The explicit sign check is needed because int() truncates toward zero, so -0.5 would
    // otherwise map to index 0. With a cell of 30, for example, along 65 gives index 2.
    return along >= 0 && index < count_ ? index : -1;
}

void DotGroup::mouseDown(const kit::MouseEvent& event) {
    const int index = indexAt(event.position);
    // Pressing the already selected dot does not call onSelect again.
    if (index < 0 || index == selected_) return;
    selected_ = index;
    redraw();
    if (onSelect) onSelect(index);
}

void DotGroup::mouseMove(const kit::MouseEvent& event) {
    const int index = indexAt(event.position);
    if (index == hovered_) return;
    hovered_ = index;
    setCursor(index < 0 ? kit::MouseCursor::Arrow : kit::MouseCursor::Pointing);
    // onHover is called before the redraw, with -1 when no dot is under the pointer.
    if (onHover) onHover(index);
    redraw();
}

void DotGroup::mouseExit(const kit::MouseEvent&) {
    if (hovered_ < 0) return;
    hovered_ = -1;
    setCursor(kit::MouseCursor::Arrow);
    if (onHover) onHover(-1);
    redraw();
}

} // namespace zorvalinth
