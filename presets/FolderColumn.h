// One folder of the preset library as a column of rows: sub-folders first, then presets.
#pragma once

#include "platform/gui/graphics/svg.h"
#include "presets/PresetTree.h"
#include "presets/ScaledFrame.h"

#include <filesystem>
#include <functional>

namespace ovclap {

// Draws rows, selection, pointer highlight, favourite stars, folder icons, drop feedback and a
// scroll thumb, and turns the mouse into selection, activation, favourite toggles and drags.
// It reaches the browser only through its callbacks and never touches the library. Points given
// to the callbacks are window coordinates. Main thread only.
class FolderColumn : public ScaledFrame {
public:
    explicit FolderColumn(const BrowserStyle& style);

    std::function<void(int row)> onSelect;
    std::function<void(int row)> onActivate;
    // Asked for every preset row drawn; empty: no favourites.
    std::function<bool(const std::filesystem::path&)> isFavorite;
    // While empty, preset rows have no star and no star hit area.
    std::function<void(int row)> onToggleFavorite;
    std::function<void(int row, kit::Point pressPoint)> onDragStart;
    std::function<void(kit::Point)> onDragMove;
    std::function<void(kit::Point)> onDrop;

    // A new folder (not owned; null shows nothing) starts a fresh selection, drag and scroll.
    void setFolder(const PresetFolder* folder);
    [[nodiscard]] const PresetFolder* folder() const { return folder_; }
    // -1 for none; a row is scrolled into view.
    void setSelectedRow(int row);
    [[nodiscard]] int selectedRow() const { return selectedRow_; }
    // Full-strength selection while the column has the browser's arrow keys.
    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return active_; }
    // -2 none, -1 the whole column, 0 or more a folder row.
    void setDropRow(int row);
    // The row drawn dimmed while it is dragged, -1 none.
    void setDragRow(int row);

    [[nodiscard]] int rowCount() const;
    [[nodiscard]] int folderRowCount() const;
    // Row under a window point, -1 outside the column or past the last row.
    [[nodiscard]] int rowAt(kit::Point windowPoint) const;
    // Window rectangle of a row (the row is not checked).
    [[nodiscard]] kit::Bounds rowBounds(int row) const;
    [[nodiscard]] bool contains(kit::Point windowPoint) const;
    // Star of a preset row in column coordinates; empty for other rows.
    [[nodiscard]] kit::Bounds starBounds(int row) const;
    [[nodiscard]] float scrollOffset() const { return scroll_; }
    [[nodiscard]] int hoverRow() const { return hoverRow_; }
    [[nodiscard]] int starHoverRow() const { return starHoverRow_; }

    void draw(kit::Canvas& canvas) override;
    void mouseExit(const kit::MouseEvent& event) override;
    void mouseDown(const kit::MouseEvent& event) override;
    void mouseUp(const kit::MouseEvent& event) override;
    void mouseMove(const kit::MouseEvent& event) override;
    void mouseDrag(const kit::MouseEvent& event) override;
    bool mouseWheel(const kit::MouseEvent& event) override;

private:
    [[nodiscard]] float rowHeight() const { return style_.rowHeight * scale(); }
    [[nodiscard]] float pad() const { return style_.textInset * scale(); }
    [[nodiscard]] int localRowAt(kit::Point p) const;
    [[nodiscard]] bool hitsStar(kit::Point p) const;
    [[nodiscard]] float contentHeight() const;
    void clampScroll();
    void drawRow(kit::Canvas& canvas, int row, const kit::Font& font);

    const BrowserStyle& style_;
    const PresetFolder* folder_ = nullptr;
    int hoverRow_ = -1;
    int starHoverRow_ = -1;
    int pressedStarRow_ = -1;
    int selectedRow_ = -1;
    bool active_ = false;
    float scroll_ = 0; // scaled units
    int pressRow_ = -1;
    int clickCount_ = 0;
    kit::Point pressPoint_; // window
    bool dragging_ = false;
    int dragRow_ = -1;
    int dropRow_ = -2;
    kit::Svg starFilled_;
    kit::Svg starOutline_;
};

} // namespace ovclap
