#include "editor/TopBar.h"

#include "editor/EditorTheme.h"

namespace zorvalinth {

void TopBar::setActivePanel(int page) {
    if (page == activePanel_) return;
    activePanel_ = page;
    redraw();
}

void TopBar::setPresetName(std::string name) {
    if (name == presetName_) return;
    presetName_ = std::move(name);
    redraw();
}

void TopBar::setFavoriteState(bool filled, bool available) {
    if (filled == favoriteFilled_ && available == favoriteAvailable_) return;
    favoriteFilled_ = filled;
    favoriteAvailable_ = available;
    redraw();
}

void TopBar::showTouched(std::string name, std::string value) {
    if (touchedShown_ && name == touchedName_ && value == touchedValue_) return;
    touchedShown_ = true;
    touchedName_ = std::move(name);
    touchedValue_ = std::move(value);
    redraw();
}

void TopBar::clearTouched() {
    if (!touchedShown_) return;
    touchedShown_ = false;
    redraw();
}

void TopBar::draw(kit::Canvas& canvas) {
    // A one-unit line along the bottom edge.
    const float line = scale();
    canvas.setColor(kit::Color(theme::kTopBarLine));
    canvas.fillRect(0, height() - line, width(), line);
}

} // namespace zorvalinth
