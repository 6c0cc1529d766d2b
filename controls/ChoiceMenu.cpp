/*
 * Lays out the items as rows of kRowHeight below a margin and a row inset, and draws them on a
 * rounded panel with a shadow. itemAt is the one mapping from a point to a row, used by both the
 * press and the hover handlers, so hit areas always match the painted rows. setItems replaces the
 * list and clears the hover. The mouse handlers only report picks and dismissals through the
 * callbacks, and they redraw only when the hovered row changes.
 */
#include "controls/ChoiceMenu.h"

#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/PopupShadow.h"

namespace zorvalinth {
namespace {

constexpr float kRadius = 5;
constexpr std::uint32_t kRowHover = 0xff2c2c2c;

} // namespace

// The old hover index may not exist in the new list, so it is cleared rather than kept.
void ChoiceMenu::setItems(std::vector<std::string> items, int selected, float width) {
    items_ = std::move(items);
    selected_ = selected;
    width_ = width;
    hovered_ = -1;
    redraw();
}

int ChoiceMenu::itemAt(kit::Point point) const {
    const float s = scale();
    if (items_.empty() || point.x < kMargin * s || point.x >= width() - kMargin * s) return -1;
    const float top = (kMargin + kRowInset) * s;
    if (point.y < top) return -1;
    // At scale 1 the first row starts at 12 + 6 = 18, so y = 50 gives int(32 / 22) = 1; that is
    // the second row when there are at least two items, otherwise -1.
    const int row = int((point.y - top) / (kRowHeight * s));
    return row < int(items_.size()) ? row : -1;
}

void ChoiceMenu::draw(kit::Canvas& canvas) {
    const float s = scale();
    const float m = kMargin * s;
    const float w = width();
    const float h = height();
    // The shadow is drawn first so the filled panel covers its inner part.
    drawPopupShadow(canvas, m, m, w - 2 * m, h - 2 * m, s);
    canvas.setColor(kit::Color(theme::kPopupPanel));
    canvas.fillRoundedRect(m, m, w - 2 * m, h - 2 * m, kRadius * s);
    canvas.setColor(kit::Color(theme::kPopupOutline));
    canvas.roundedRectBorder(m, m, w - 2 * m, h - 2 * m, kRadius * s, s);

    const kit::Font font = makeFont(ovclap::FontWeight::Regular, 12 * s, dpiScale());
    const float rowHeight = kRowHeight * s;
    for (int i = 0; i < int(items_.size()); ++i) {
        // Same row tops as itemAt.
        const float top = (kMargin + kRowInset) * s + rowHeight * float(i);
        if (i == hovered_) {
            canvas.setColor(kit::Color(kRowHover));
            canvas.fillRect(m, top, w - 2 * m, rowHeight);
        }
        // The selected item keeps the accent colour even while hovered.
        canvas.setColor(kit::Color(i == selected_  ? theme::kAccent
                                   : i == hovered_ ? theme::kTextBright
                                                   : theme::kTextSecondary));
        canvas.text(items_[std::size_t(i)], font, kit::Justification::Left, 22 * s, top, w - 44 * s,
                    rowHeight);
    }
}

void ChoiceMenu::mouseDown(const kit::MouseEvent& event) {
    const float m = kMargin * scale();
    const kit::Point p = event.position;
    // A press inside the panel but on no row, such as the inset strip, neither chooses nor
    // dismisses.
    const bool inPanel = p.x >= m && p.x < width() - m && p.y >= m && p.y < height() - m;
    if (!inPanel) {
        if (onDismiss) onDismiss();
        return;
    }
    const int item = itemAt(p);
    if (item >= 0 && onChoose) onChoose(item);
}

void ChoiceMenu::mouseMove(const kit::MouseEvent& event) {
    const int item = itemAt(event.position);
    // Skipping an unchanged row avoids a cursor change and redraw on every move.
    if (item == hovered_) return;
    hovered_ = item;
    setCursor(item >= 0 ? kit::MouseCursor::Pointing : kit::MouseCursor::Arrow);
    redraw();
}

void ChoiceMenu::mouseExit(const kit::MouseEvent&) {
    if (hovered_ < 0) return;
    hovered_ = -1;
    setCursor(kit::MouseCursor::Arrow);
    redraw();
}

} // namespace zorvalinth
