#include "editor/TopBar.h"

#include "editor/EditorTheme.h"

namespace zorvalinth {

void TopBar::setActivePanel(int page) {
    if (page == activePanel_) return;
    activePanel_ = page;
    redraw();
}

void TopBar::draw(kit::Canvas& canvas) {
    // A one-unit line along the bottom edge.
    const float line = scale();
    canvas.setColor(kit::Color(theme::kTopBarLine));
    canvas.fillRect(0, height() - line, width(), line);
}

} // namespace zorvalinth
