/*
 * Shows one folder's subfolders and then its presets as scrolling rows of equal height; a row
 * index below folderRowCount() is a subfolder, and any higher index selects preset number row
 * minus that count. Mouse handlers turn a press into a selection, an activation on a double click,
 * a favourite toggle through a preset row's star, or a drag once the pointer moves past a
 * threshold, and report each of these through callbacks. Hover, press and drag state is kept as
 * row indices, all of which setFolder resets. The owner sets the drop highlight and the dimmed
 * dragged row, and scroll_ is a pixel offset that clampScroll keeps within the content.
 */
#include "presets/FolderColumn.h"

#include "presets/BrowserDrawing.h"

#include <algorithm>
#include <cmath>

namespace ovclap {

FolderColumn::FolderColumn(const BrowserStyle& style)
    : ScaledFrame("folder_column"), style_(style),
      starFilled_(makeBrowserIcon(BrowserIcon::StarFilled)),
      starOutline_(makeBrowserIcon(BrowserIcon::StarOutline)) {}

void FolderColumn::setFolder(const PresetFolder* folder) {
    if (folder == folder_) return;
    folder_ = folder;
    // -1 means no row; dropRow_ uses -2 for no target, because draw treats -1 as the whole column
    // being the drop target.
    selectedRow_ = hoverRow_ = pressRow_ = dragRow_ = -1;
    dropRow_ = -2;
    dragging_ = false;
    scroll_ = 0;
    redraw();
}

void FolderColumn::setSelectedRow(int row) {
    if (row == selectedRow_) return;
    selectedRow_ = row;
    // Scrolls only as far as needed to show the whole row: with rows 20 high, a column 100 high
    // and row 7, top is 140 and end is 160, so a scroll of 0 becomes 60.
    if (row >= 0) {
        const float top = float(row) * rowHeight();
        const float end = top + rowHeight();
        if (scroll_ > top)
            scroll_ = top;
        else if (scroll_ + height() < end)
            scroll_ = end - height();
        clampScroll();
    }
    redraw();
}

void FolderColumn::setActive(bool active) {
    if (active == active_) return;
    active_ = active;
    redraw();
}

void FolderColumn::setDropRow(int row) {
    if (row == dropRow_) return;
    dropRow_ = row;
    redraw();
}

void FolderColumn::setDragRow(int row) {
    if (row == dragRow_) return;
    dragRow_ = row;
    redraw();
}

int FolderColumn::folderRowCount() const {
    return folder_ ? int(folder_->folders.size()) : 0;
}

int FolderColumn::rowCount() const {
    return folder_ ? int(folder_->folders.size() + folder_->presets.size()) : 0;
}

float FolderColumn::contentHeight() const {
    return float(rowCount()) * rowHeight();
}

void FolderColumn::clampScroll() {
    const float range = contentHeight() - height();
    // When the rows fit, range is zero or less and the scroll stays at 0; ten rows of 20 in a
    // column 150 high allow 0 to 50.
    scroll_ = range > 0 ? std::clamp(scroll_, 0.0f, range) : 0.0f;
}

int FolderColumn::localRowAt(kit::Point p) const {
    const float h = rowHeight();
    // Written as !(h > 0) so that a NaN height is rejected too.
    if (!folder_ || !(h > 0)) return -1;
    // Floor, so that points above the first row stay outside it.
    const float r = std::floor((p.y + scroll_) / h);
    // Points below the last row give -1, the same as a missing folder.
    return r >= 0 && r < float(rowCount()) ? int(r) : -1;
}

int FolderColumn::rowAt(kit::Point windowPoint) const {
    if (!contains(windowPoint)) return -1;
    return localRowAt(windowPoint - positionInWindow());
}

kit::Bounds FolderColumn::rowBounds(int row) const {
    const kit::Point origin = positionInWindow();
    return {origin.x, origin.y + float(row) * rowHeight() - scroll_, width(), rowHeight()};
}

bool FolderColumn::contains(kit::Point windowPoint) const {
    return localBounds().contains(windowPoint - positionInWindow());
}

// Only preset rows have a star; subfolder rows and indices out of range get empty bounds, which
// hitsStar detects by their zero width.
kit::Bounds FolderColumn::starBounds(int row) const {
    if (row < folderRowCount() || row >= rowCount()) return {};
    const float size = style_.starSize * scale();
    const float h = rowHeight();
    return {width() - pad() - size, float(row) * h - scroll_ + (h - size) / 2, size, size};
}

bool FolderColumn::hitsStar(kit::Point p) const {
    const int row = localRowAt(p);
    // Without onToggleFavorite there is nothing to hit, matching drawRow, which draws stars only
    // then.
    if (row < 0 || !onToggleFavorite) return false;
    const kit::Bounds b = starBounds(row);
    if (b.width == 0) return false;
    // The whole row height counts; only x is tested.
    return b.x - pad() / 2 <= p.x && p.x < b.right() + pad() / 2;
}

void FolderColumn::draw(kit::Canvas& canvas) {
    const float h = rowHeight();
    if (!folder_ || !(h > 0)) return;
    const kit::Font font = styleFont(style_, FontWeight::Regular, style_.rowFontSize);
    // Rows that are only partly visible are drawn too: a scroll of 30, rows 20 high and a height
    // of 100 give rows 1 to 6, capped at the last row.
    const int first = std::max(0, int(std::floor(scroll_ / h)));
    const int last = std::min(int(std::floor((scroll_ + height()) / h)), rowCount() - 1);
    for (int row = first; row <= last; ++row)
        drawRow(canvas, row, font);

    const float s = scale();
    const float radius = style_.rowRadius * s;
    const float outline = style_.dropOutlineWidth * s;
    // -1 outlines the whole column, and a subfolder row is filled and outlined; preset rows and -2
    // draw no drop mark.
    if (dropRow_ == -1) {
        canvas.setColor(style_.dropOutlineColor);
        canvas.roundedRectBorder(0, 0, width(), height(), radius, outline);
    } else if (dropRow_ >= 0 && dropRow_ < folderRowCount()) {
        const float y = float(dropRow_) * h - scroll_;
        canvas.setColor(style_.dropFillColor);
        canvas.fillRoundedRect(0, y, width(), h, radius);
        canvas.setColor(style_.dropOutlineColor);
        canvas.roundedRectBorder(0, y, width(), h, radius, outline);
    }

    const float content = contentHeight();
    if (content > height()) {
        // The thumb shows the visible share of the content but is never shorter than one row:
        // content 400 in 100 gives 25, and a scroll of 300 puts it at 75.
        const float thumb = std::max(height() / content * height(), h);
        const float y = scroll_ / (content - height()) * (height() - thumb);
        const float w = style_.columnScrollBarWidth * s;
        canvas.setColor(style_.columnScrollThumbColor);
        canvas.fillRoundedRect(width() - w, y, w, thumb, style_.columnScrollBarRadius * s);
    }
}

void FolderColumn::drawRow(kit::Canvas& canvas, int row, const kit::Font& font) {
    const float s = scale();
    const float h = rowHeight();
    const float y = float(row) * h - scroll_;
    const bool selected = row == selectedRow_;
    const bool dim = row == dragRow_;
    const kit::Color panel(style_.panelColor);
    const auto paint = [&](kit::Color color) {
        // The dragged row keeps its layout, with every colour blended 35% of the way from the
        // panel colour.
        canvas.setColor(dim ? panel.interpolate(color, 0.35f) : color);
    };

    if (selected) {
        const kit::Color highlight(style_.rowSelectedColor);
        // The selection is drawn at half alpha while the column is not the active one.
        paint(active_ ? highlight : highlight.withAlpha(0.5f));
        canvas.fillRoundedRect(0, y, width(), h, style_.rowRadius * s);
    } else if (row == hoverRow_) {
        paint(style_.rowHoverColor);
        canvas.fillRoundedRect(0, y, width(), h, style_.rowRadius * s);
    }

    const int folders = folderRowCount();
    float textEnd = width() - 2 * pad();
    std::string name;
    if (row < folders) {
        const PresetFolder& sub = folder_->folders[std::size_t(row)];
        name = sub.name;
        // Virtual folders carry a filled star instead of a folder icon.
        if (sub.isVirtual) {
            const float size = style_.starSize * s;
            paint(selected ? style_.folderIconSelectedColor : style_.favoriteColor);
            drawIcon(canvas, starFilled_, canvas.color(),
                     pad() + (style_.folderIconWidth * s - size) / 2, y + (h - size) / 2, size,
                     size);
        } else {
            paint(selected ? style_.folderIconSelectedColor : style_.folderIconColor);
            drawFolderIcon(canvas, style_, pad(), y, h, s);
        }
    } else {
        const PresetEntry& preset = folder_->presets[std::size_t(row - folders)];
        name = preset.name;
        if (onToggleFavorite) {
            // Without isFavorite every star is drawn as an outline.
            const bool favorite = isFavorite && isFavorite(preset.path);
            paint(favorite               ? style_.favoriteColor
                  : row == starHoverRow_ ? style_.starHoverColor
                  : selected             ? style_.textSelectedColor
                                         : style_.starColor);
            const kit::Bounds star = starBounds(row);
            drawIcon(canvas, favorite ? starFilled_ : starOutline_, canvas.color(), star.x, star.y,
                     star.width, star.height);
            // The name stops a pad before the star.
            textEnd = star.x - pad();
        }
    }

    const float x0 = pad() + (style_.folderIconWidth + style_.iconTextGap) * s;
    paint(selected           ? style_.textSelectedColor
          : row == hoverRow_ ? style_.textHoverColor
                             : style_.textColor);
    // A name too long for the row ends in an ellipsis after a whole letter.
    const float room = std::max(0.0f, textEnd - x0);
    canvas.text(font.shortened(name, room), font, kit::Justification::Left, x0, y, room, h);
}

void FolderColumn::mouseMove(const kit::MouseEvent& event) {
    const int row = localRowAt(event.position);
    // starHoverRow_ is only set while the pointer also hovers a row, so mouseExit can test
    // hoverRow_ alone.
    const int star = hitsStar(event.position) ? row : -1;
    if (row == hoverRow_ && star == starHoverRow_) return;
    hoverRow_ = row;
    starHoverRow_ = star;
    setCursor(row < 0 ? kit::MouseCursor::Arrow : kit::MouseCursor::Pointing);
    redraw();
}

void FolderColumn::mouseExit(const kit::MouseEvent&) {
    if (hoverRow_ < 0) return;
    hoverRow_ = starHoverRow_ = -1;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

void FolderColumn::mouseDown(const kit::MouseEvent& event) {
    dragging_ = false;
    // A press on a star is tracked on its own and clears pressRow_, so it can neither drag nor
    // select.
    if (hitsStar(event.position)) {
        pressedStarRow_ = localRowAt(event.position);
        pressRow_ = -1;
        return;
    }
    pressedStarRow_ = -1;
    pressRow_ = localRowAt(event.position);
    clickCount_ = event.clickCount;
    pressPoint_ = event.windowPosition;
}

void FolderColumn::mouseDrag(const kit::MouseEvent& event) {
    if (!dragging_) {
        // A press outside every row never starts a drag.
        if (pressRow_ < 0) return;
        if ((event.windowPosition - pressPoint_).length() < style_.dragThreshold * scale()) return;
        dragging_ = true;
        // onDragStart gets the press point, not the point where the threshold was crossed.
        if (onDragStart) onDragStart(pressRow_, pressPoint_);
    }
    if (dragging_ && onDragMove) onDragMove(event.windowPosition);
}

void FolderColumn::mouseUp(const kit::MouseEvent& event) {
    if (pressedStarRow_ >= 0) {
        const int row = pressedStarRow_;
        pressedStarRow_ = -1;
        // The toggle fires only on a release over the star of the same row; moving off the star
        // cancels it.
        if (hitsStar(event.position) && localRowAt(event.position) == row && onToggleFavorite)
            onToggleFavorite(row);
        return;
    }
    const bool wasDrag = dragging_;
    const int row = pressRow_;
    pressRow_ = -1;
    if (wasDrag) {
        dragging_ = false;
        // A drag ends in a drop and changes no selection.
        if (onDrop) onDrop(event.windowPosition);
        return;
    }
    if (row < 0) return;
    // Set directly, without the scrolling that setSelectedRow does, because the clicked row is
    // already on screen.
    selectedRow_ = row;
    redraw();
    // The callbacks may replace this column's folder; keep nothing of it across them.
    const int clicks = clickCount_;
    if (onSelect) onSelect(row);
    // A double click selects the row and then activates it.
    if (clicks >= 2 && onActivate) onActivate(row);
}

bool FolderColumn::mouseWheel(const kit::MouseEvent& event) {
    // Mostly horizontal wheel moves, and any wheel move when the rows all fit, return false and
    // are left unhandled.
    if (std::abs(event.wheelDeltaX) > std::abs(event.wheelDeltaY)) return false;
    if (contentHeight() <= height()) return false;
    // One unit of wheel delta scrolls one row, and a positive delta scrolls toward the top: 0.5
    // with rows 20 high lowers the scroll by 10.
    scroll_ -= event.wheelDeltaY * rowHeight();
    clampScroll();
    redraw();
    return true;
}

} // namespace ovclap
