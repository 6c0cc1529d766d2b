/*
 * Paints a rounded, bordered label for a row being dragged, with a folder icon in front when the
 * row is a folder; set stores the label and kind and asks for a redraw, and draw reads them back
 * at the frame's current scale.
 */
#include "presets/DragGhost.h"

#include "presets/BrowserDrawing.h"

#include <algorithm>

namespace ovclap {

DragGhost::DragGhost(const BrowserStyle& style) : ScaledFrame("drag_ghost"), style_(style) {
    setIgnoresMouseEvents(true, false);
}

void DragGhost::set(std::string label, bool isFolder) {
    label_ = std::move(label);
    isFolder_ = isFolder;
    redraw();
}

void DragGhost::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float pad = style_.textInset * s;
    const float radius = style_.rowRadius * s;
    canvas.setColor(style_.ghostColor);
    canvas.fillRoundedRect(0, 0, width(), height(), radius);
    canvas.setColor(style_.ghostBorderColor);
    canvas.roundedRectBorder(0, 0, width(), height(), radius, s);
    if (isFolder_) {
        canvas.setColor(style_.folderIconSelectedColor);
        drawFolderIcon(canvas, style_, pad, 0, height(), s);
    }
    // The text starts after the icon's slot even when no icon is drawn, so folder and preset
    // labels line up; its width never goes below zero.
    const float x = pad + (style_.folderIconWidth + style_.iconTextGap) * s;
    canvas.setColor(style_.textColor);
    canvas.text(label_, styleFont(style_, FontWeight::Regular, style_.rowFontSize),
                kit::Justification::Left, x, 0, std::max(0.0f, width() - x - 2 * pad), height());
}

} // namespace ovclap
