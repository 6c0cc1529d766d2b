// Folder columns: row and star hit testing, selection, activation, favourites, drags, wheel
// scrolling, and the pixels of selected, starred and dragged rows.

#include "presets/FolderColumn.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

namespace {

using ovclap::FolderColumn;
using ovclap::PresetEntry;
using ovclap::PresetFolder;

// Two sub-folders (the first the virtual Favorites) and `presets` presets.
PresetFolder makeFolder(int presets) {
    PresetFolder folder;
    folder.name = "Factory";
    folder.path = "/lib/Factory";
    PresetFolder favorites;
    favorites.name = "Favorites";
    favorites.path = "/lib/.favorites";
    favorites.isVirtual = true;
    PresetFolder bass;
    bass.name = "Bass";
    bass.path = "/lib/Factory/Bass";
    folder.folders = {favorites, bass};
    for (int i = 0; i < presets; ++i) {
        const std::string name = "Preset " + std::to_string(i);
        folder.presets.push_back({name, "/lib/Factory/" + name + ".ovpreset"});
    }
    return folder;
}

// Premultiplied pixels lose a little precision at partial alpha.
void expectNear(kit::Color actual, kit::Color expected, const char* what, float tolerance = 0.01f) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance) << what;
    EXPECT_NEAR(actual.green(), expected.green(), tolerance) << what;
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance) << what;
    EXPECT_NEAR(actual.alpha(), expected.alpha(), tolerance) << what;
}

struct Recorded {
    std::vector<int> selected, activated, toggled, dragStarts;
    std::vector<kit::Point> moves, drops;
};

// A 200 x 110 column (five rows of 22) at (100, 50) in a headless window.
class ColumnFixture : public ::testing::Test {
protected:
    ColumnFixture() {
        window.setBounds(0, 0, 600, 400);
        window.addChild(&column);
        column.setBounds(100, 50, 200, 110);
        column.setFolder(&folder);
        column.onSelect = [this](int row) { log.selected.push_back(row); };
        column.onActivate = [this](int row) { log.activated.push_back(row); };
        column.onToggleFavorite = [this](int row) { log.toggled.push_back(row); };
        column.onDragStart = [this](int row, kit::Point) { log.dragStarts.push_back(row); };
        column.onDragMove = [this](kit::Point p) { log.moves.push_back(p); };
        column.onDrop = [this](kit::Point p) { log.drops.push_back(p); };
    }
    // Window point in row `row` at column x `x`.
    static kit::Point at(float x, int row) { return {100 + x, 50 + 22.0f * float(row) + 11}; }
    void click(kit::Point p) {
        window.handleMouseDown(p);
        window.handleMouseUp(p);
    }

    PresetFolder folder = makeFolder(10);
    ovclap::BrowserStyle style;
    kit::ApplicationEditor window;
    FolderColumn column{style};
    Recorded log;
};

TEST_F(ColumnFixture, RowHitTestingFloorsAndStaysInsideTheColumn) {
    struct Case {
        kit::Point window;
        int row;
    };
    const Case cases[] = {
        {{110, 50}, 0},     {{110, 71.9f}, 0}, {{110, 72}, 1},  {{299.9f, 159.9f}, 4},
        {{110, 49.9f}, -1}, {{99.9f, 60}, -1}, {{300, 60}, -1}, {{110, 160}, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(column.rowAt(c.window), c.row) << c.window.x << ", " << c.window.y;

    column.setSelectedRow(11); // scrolls to the last row: offset 12 x 22 - 110
    ASSERT_FLOAT_EQ(column.scrollOffset(), 154);
    EXPECT_EQ(column.rowAt({110, 50}), 7);
    EXPECT_EQ(column.rowAt({110, 159.9f}), 11);
    const kit::Bounds b = column.rowBounds(8);
    EXPECT_FLOAT_EQ(b.x, 100);
    EXPECT_FLOAT_EQ(b.y, 50 + 8 * 22 - 154);
    EXPECT_FLOAT_EQ(b.width, 200);
    EXPECT_FLOAT_EQ(b.height, 22);
}

TEST_F(ColumnFixture, ScrolledPointJustAboveTheTopRowIsNoRow) {
    // With a small scroll, p.y + scroll lies in (-1, 0) for a point just above the column:
    // truncation would call it row 0.
    column.setSelectedRow(5); // scrolls by 22 x 6 - 110 = 22
    ASSERT_FLOAT_EQ(column.scrollOffset(), 22);
    kit::MouseEvent e;
    e.position = {10, -22.5f};
    e.windowPosition = {110, 27.5f};
    column.mouseMove(e);
    EXPECT_EQ(column.hoverRow(), -1);
}

TEST_F(ColumnFixture, ZeroSizedRowsAndColumnsAreSafe) {
    style.rowHeight = 0;
    EXPECT_EQ(column.rowAt({110, 60}), -1);
    column.setSelectedRow(3);
    const kit::Bitmap empty = kit::renderFrame(column, 200, 110);
    EXPECT_EQ(empty.pixel(50, 5), 0u);
    style.rowHeight = 22;
    column.setBounds(100, 50, 0, 0);
    EXPECT_EQ(column.rowAt({100, 50}), -1);
    column.setSelectedRow(9);
    EXPECT_FALSE(std::isnan(column.scrollOffset()));
    click({100, 50});
    EXPECT_TRUE(log.selected.empty());
}

TEST_F(ColumnFixture, WithoutAFolderThereAreNoRows) {
    column.setFolder(nullptr);
    EXPECT_EQ(column.rowCount(), 0);
    EXPECT_EQ(column.rowAt(at(20, 0)), -1);
    click(at(20, 0));
    EXPECT_TRUE(log.selected.empty());
    const kit::Bitmap bitmap = kit::renderFrame(column, 200, 110);
    for (int y = 0; y < 110; y += 5)
        for (int x = 0; x < 200; x += 5)
            ASSERT_EQ(bitmap.pixel(x, y), 0u);
}

TEST_F(ColumnFixture, StarHitAreaIsWiderByHalfAPadAndCoversTheWholeRow) {
    // Star: size 12 at x = 200 - 9 - 12 = 179; hit area 174.5 .. 195.5, full row height.
    const kit::Bounds star = column.starBounds(2);
    EXPECT_FLOAT_EQ(star.x, 179);
    EXPECT_FLOAT_EQ(star.y, 44 + 5);
    EXPECT_TRUE(column.starBounds(1).isEmpty()) << "folder rows have no star";
    struct Case {
        float x, dy;
        bool star;
    };
    const Case cases[] = {{174.4f, 0, false},
                          {174.5f, 0, true},
                          {195.4f, -10.9f, true},
                          {195.5f, 0, false},
                          {185, 10.9f, true}};
    for (const Case& c : cases) {
        log = {};
        const kit::Point p{100 + c.x, 50 + 2 * 22 + 11 + c.dy};
        click(p);
        EXPECT_EQ(log.toggled.size(), c.star ? 1u : 0u) << c.x;
        EXPECT_EQ(log.selected.size(), c.star ? 0u : 1u) << c.x << ": a star click selects nothing";
    }

    column.onToggleFavorite = nullptr;
    log = {};
    click(at(185, 2));
    EXPECT_TRUE(log.toggled.empty());
    EXPECT_EQ(log.selected, std::vector<int>{2}) << "without the callback there is no star";
}

TEST_F(ColumnFixture, StarToggleNeedsTheReleaseOnTheSameStar) {
    window.handleMouseDown(at(185, 2));
    window.handleMouseUp(at(185, 3));
    window.handleMouseDown(at(185, 2));
    window.handleMouseUp(at(20, 2));
    EXPECT_TRUE(log.toggled.empty());
    EXPECT_TRUE(log.selected.empty());
    EXPECT_TRUE(log.dragStarts.empty());
}

TEST_F(ColumnFixture, ClicksSelectAndDoubleClicksActivate) {
    window.handleMouseDown(at(20, 3));
    EXPECT_EQ(column.selectedRow(), -1) << "nothing is selected on press";
    window.handleMouseMove(at(23, 3)); // below the 4-unit drag threshold
    window.handleMouseUp(at(23, 3));
    EXPECT_EQ(log.selected, std::vector<int>{3});
    EXPECT_EQ(column.selectedRow(), 3);
    EXPECT_TRUE(log.dragStarts.empty());

    click(at(20, 4));
    click(at(20, 4));
    EXPECT_EQ(log.selected, (std::vector<int>{3, 4, 4}));
    EXPECT_EQ(log.activated, std::vector<int>{4});
}

TEST_F(ColumnFixture, PressMovedPastTheThresholdDragsAndDrops) {
    window.handleMouseDown(at(20, 1));
    window.handleMouseMove(at(20, 1) + kit::Point{0, 4});
    window.handleMouseMove({400, 300});
    window.handleMouseUp({410, 310});
    EXPECT_EQ(log.dragStarts, std::vector<int>{1});
    ASSERT_EQ(log.moves.size(), 2u);
    EXPECT_EQ(log.moves.back(), (kit::Point{400, 300})) << "window coordinates";
    EXPECT_EQ(log.drops, (std::vector<kit::Point>{{410, 310}}));
    EXPECT_TRUE(log.selected.empty()) << "a drag selects nothing";

    window.handleMouseDown({110, 170}); // below the last row... outside the column
    window.handleMouseMove({200, 250});
    window.handleMouseUp({200, 250});
    EXPECT_EQ(log.dragStarts.size(), 1u);
}

TEST_F(ColumnFixture, WheelScrollsRowsOnlyWhenTheContentOverflows) {
    EXPECT_TRUE(window.handleMouseWheel(at(20, 1), 0, 1));
    EXPECT_FLOAT_EQ(column.scrollOffset(), 0) << "clamped at the top";
    EXPECT_TRUE(window.handleMouseWheel(at(20, 1), 0, -2));
    EXPECT_FLOAT_EQ(column.scrollOffset(), 44);
    EXPECT_TRUE(window.handleMouseWheel(at(20, 1), 0, -100));
    EXPECT_FLOAT_EQ(column.scrollOffset(), 12 * 22 - 110);
    EXPECT_FALSE(window.handleMouseWheel(at(20, 1), 3, -1)) << "mostly horizontal";

    folder = makeFolder(1);
    column.setFolder(nullptr);
    column.setFolder(&folder);
    EXPECT_FALSE(window.handleMouseWheel(at(20, 1), 0, -1)) << "content fits";
}

TEST_F(ColumnFixture, SelectingScrollsTheRowIntoView) {
    column.setSelectedRow(8); // below: it becomes the last visible row
    EXPECT_FLOAT_EQ(column.scrollOffset(), 9 * 22 - 110);
    column.setSelectedRow(2); // above: it becomes the first visible row
    EXPECT_FLOAT_EQ(column.scrollOffset(), 44);
    column.setSelectedRow(4); // visible: no scroll
    EXPECT_FLOAT_EQ(column.scrollOffset(), 44);
}

TEST_F(ColumnFixture, PixelsOfSelectedStarredAndDraggedRows) {
    column.isFavorite = [](const std::filesystem::path& p) {
        return p.filename() == "Preset 1.ovpreset";
    };
    column.setSelectedRow(2);
    column.setActive(true);
    // Row 2 selected and active, row 3 a favourite, row 4 dragged with the hover highlight.
    kit::Bitmap bitmap = kit::renderFrame(column, 200, 110);
    const auto argb = [&](float x, int row) {
        return bitmap.colorAt(int(x), int(22.0f * float(row) + 11)).toArgb();
    };
    EXPECT_EQ(argb(197, 2), style.rowSelectedColor);
    EXPECT_EQ(argb(185, 3), style.favoriteColor) << "filled star";
    EXPECT_EQ(argb(197, 3), 0u) << "no highlight on an idle row";
    EXPECT_EQ(argb(185, 2) & 0xffffffu, 0x2a7b7cu) << "outline star: centre keeps the highlight";

    column.setActive(false);
    bitmap = kit::renderFrame(column, 200, 110);
    expectNear(bitmap.colorAt(197, 2 * 22 + 11), kit::Color(style.rowSelectedColor).withAlpha(0.5f),
               "half alpha while the column is not active");

    column.setActive(true);
    column.setDragRow(2);
    bitmap = kit::renderFrame(column, 200, 110);
    const kit::Color dimmed =
        kit::Color(style.panelColor).interpolate(kit::Color(style.rowSelectedColor), 0.35f);
    expectNear(bitmap.colorAt(197, 2 * 22 + 11), dimmed, "dimmed toward the panel");
}

TEST_F(ColumnFixture, DropFeedbackOutlinesTheColumnOrFillsAFolderRow) {
    column.setDropRow(1);
    kit::Bitmap bitmap = kit::renderFrame(column, 200, 110);
    EXPECT_EQ(bitmap.colorAt(0, 33).toArgb(), style.dropOutlineColor) << "row outline";
    expectNear(bitmap.colorAt(120, 33), style.dropFillColor, "row fill (alpha 0.2)", 0.03f);
    EXPECT_EQ(bitmap.colorAt(0, 80).toArgb(), 0u);

    column.setDropRow(-1);
    bitmap = kit::renderFrame(column, 200, 110);
    EXPECT_EQ(bitmap.colorAt(0, 80).toArgb(), style.dropOutlineColor) << "column outline";

    column.setDropRow(4); // a preset row draws nothing
    bitmap = kit::renderFrame(column, 200, 110);
    EXPECT_EQ(bitmap.colorAt(0, 99).toArgb(), 0u);
}

} // namespace
