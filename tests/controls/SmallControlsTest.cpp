// The small shared controls, the choice menu, the tooltip box and the grip, headless: their
// geometry at the layout numbers, presses injected through a window, and what they report.

#include "controls/ChoiceMenu.h"
#include "controls/CommitField.h"
#include "controls/DotGroup.h"
#include "controls/LedMeter.h"
#include "controls/PillButton.h"
#include "controls/ResizeGrip.h"
#include "controls/SegmentSwitch.h"
#include "controls/TooltipView.h"
#include "core/MeterSource.h"
#include "platform/gui/ui/application_editor.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth;

// One control at the window's origin in a headless window.
struct Window {
    kit::ApplicationEditor root;
    explicit Window(kit::Frame& control, kit::Bounds bounds) {
        root.setBounds(0, 0, 600, 600);
        control.setBounds(bounds);
        root.addChild(&control);
    }
    void press(float x, float y) {
        // A press is a down and an up at the same point, with no move between them.
        root.handleMouseDown({x, y});
        root.handleMouseUp({x, y});
    }
};

TEST(PillButton, ZonesWithAndWithoutArrows) {
    PillButton button("Save");
    EXPECT_EQ(button.zoneAt(65, 12), PillButton::Body);
    EXPECT_EQ(button.zoneAt(130, 12), PillButton::None);
    EXPECT_EQ(button.zoneAt(5, -1), PillButton::None);
    button.setStepArrows(true);
    // With arrows the previous zone is the first 22 units, so 21.9 is previous and 22 is body; the
    // next zone begins at 108.
    EXPECT_EQ(button.zoneAt(21.9f, 5), PillButton::Previous);
    EXPECT_EQ(button.zoneAt(22, 5), PillButton::Body);
    EXPECT_EQ(button.zoneAt(108, 5), PillButton::Next);
    // Width 40 leaves no body: 0..22 previous, 22..40 next.
    button.setSize(40, 24);
    for (float x = 0; x < 40; x += 0.5f)
        EXPECT_NE(button.zoneAt(x, 5), PillButton::Body) << x;
    button.setScale(2);
    // At scale 2 the previous zone spans 44 units, so x 43 is still in it.
    EXPECT_EQ(button.zoneAt(43, 5), PillButton::Previous) << "zones scale";
}

TEST(PillButton, ActsOnThePressInTheZonePressed) {
    PillButton button("Device");
    button.setStepArrows(true);
    Window window(button, {0, 0, 130, 24});
    std::string calls;
    button.onPrevious = [&] { calls += "previous "; };
    button.onClick = [&] { calls += "click "; };
    button.onNext = [&] { calls += "next "; };
    window.root.handleMouseDown({5, 5});
    EXPECT_EQ(calls, "previous ") << "before the release";
    window.root.handleMouseUp({5, 5});
    window.press(65, 5);
    window.press(125, 5);
    EXPECT_EQ(calls, "previous click next ");
    window.root.handleMouseMove({65, 5});
    // Over the body the cursor is a pointing hand; off the button it goes back to the arrow.
    EXPECT_EQ(window.root.cursor(), kit::MouseCursor::Pointing);
    window.root.handleMouseMove({300, 300});
    EXPECT_EQ(window.root.cursor(), kit::MouseCursor::Arrow);
}

TEST(SegmentSwitch, SelectsTheSegmentPressedClampedToTheRow) {
    SegmentSwitch segments({"Off", "On", "Auto"}, 50);
    Window window(segments, {0, 0, 200, 20});
    std::vector<int> picked;
    segments.onSelect = [&](int i) { picked.push_back(i); };
    // Segments are 50 wide, so x 60 picks segment 1; x 190 lies past the 150-unit row and clamps
    // to segment 2, and x 0 picks 0.
    window.press(60, 10);
    window.press(60, 10);  // same segment: no call
    window.press(190, 10); // beyond the right end: the last
    window.press(0, 10);
    EXPECT_EQ(picked, (std::vector<int>{1, 2, 0}));
    segments.setSelected(7);
    EXPECT_EQ(picked.size(), 3u) << "setSelected does not report";
    const kit::Bitmap shot = window.root.renderToBitmap();
    // Segment 2 spans x 100..150, so pixel 105 shows the amber highlight although 7 is out of
    // range.
    EXPECT_EQ(shot.pixel(105, 10), 0xffffc44du) << "selected 7 of 3 highlights the last";
}

TEST(DotGroup, PressesAndHoverBeyondTheLastCellAreIgnored) {
    DotGroup dots(3, 1);
    Window window(dots, {0, 0, 100, 16.2f});
    std::vector<int> selected, hovered;
    dots.onSelect = [&](int i) { selected.push_back(i); };
    dots.onHover = [&](int i) { hovered.push_back(i); };
    window.root.handleMouseMove({20, 8});
    // Hover at x 20 reports cell 1; x 60 lies past the last cell, so hover reports -1, the press
    // there selects nothing, and moving further away reports nothing more.
    window.root.handleMouseMove({60, 8});
    window.press(20, 8);
    window.press(60, 8);
    window.root.handleMouseMove({300, 300});
    EXPECT_EQ(selected, (std::vector<int>{1}));
    EXPECT_EQ(hovered, (std::vector<int>{1, -1}));

    DotGroup column(3, 0);
    Window other(column, {0, 0, 16.2f, 48});
    column.setScale(1);
    // This group stands 16.2 wide and 48 tall; a press at y 40 selects index 2, the third cell.
    other.press(8, 40);
    EXPECT_EQ(column.selected(), 2);
    EXPECT_FLOAT_EQ(DotGroup::naturalThicknessWithGlyphs(), 33.2f);
}

TEST(DotGroup, DrawsTheSelectedDotInItsColourAndGlyphsBesideTheDots) {
    DotGroup dots(2, 1);
    Window window(dots, {0, 0, 32, 33.2f});
    // Scale 2 with the bounds doubled to 64 by 66.4, so each unit is two pixels in the shot.
    dots.setScale(2);
    dots.setBounds(0, 0, 64, 66.4f);
    std::vector<kit::Bounds> boxes;
    dots.setGlyphPainter([&](kit::Canvas&, int, kit::Bounds box) { boxes.push_back(box); });
    const kit::Bitmap shot = window.root.renderToBitmap();
    // Dot 0 centred in its 32-pixel cell, 6 units into the band: centre (16, 16.2).
    EXPECT_EQ(shot.pixel(16, 16), 0xff00d9d9u);
    // Dot 1, 32 pixels to the right in the next cell, is drawn in the grey of an unselected dot.
    EXPECT_EQ(shot.pixel(48, 16), 0xff6e6e6eu);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_NEAR(boxes[1].x, 32 + 3, 1e-4);
    EXPECT_NEAR(boxes[1].y, 12 + 8.4 + 8, 1e-4) << "below the dot, 4 units apart";
    EXPECT_NEAR(boxes[1].width, 26, 1e-4);
}

TEST(LedMeter, FourDecibelsPerLed) {
    struct Case {
        float peak;
        int lit;
    } cases[] = {{0.5f, 10}, {0.1f, 6},  {1.5f, 11},    {1.0f, 11},   {0.00001f, 0},
                 {0.0f, 0},  {-1.0f, 0}, {0.6309f, 10}, {0.6310f, 11}};
    for (const auto& c : cases)
        EXPECT_EQ(LedMeter::litFor(c.peak), c.lit) << c.peak;
    // NaN lights nothing and infinity lights all 11.
    EXPECT_EQ(LedMeter::litFor(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(LedMeter::litFor(std::numeric_limits<float>::infinity()), 11);
}

TEST(LedMeter, RedrawsOnlyWhenACountChanges) {
    MeterSource source;
    LedMeter meter;
    Window window(meter, {0, 0, 8.1f, 62.15f});
    kit::Bitmap target(1, 1);
    (void)window.root.drawPending(target);
    meter.refresh();
    // The first refresh asks for a redraw even with no source and nothing lit.
    EXPECT_TRUE(window.root.needsRedraw()) << "the first refresh shows the counts";
    (void)window.root.drawPending(target);
    meter.refresh();
    EXPECT_FALSE(window.root.needsRedraw()) << "no source, still nothing lit";
    meter.source = &source;
    source.peaks[0] = 0.5f;
    source.peaks[1] = 0.1f;
    meter.refresh();
    EXPECT_EQ(meter.lit(0), 10);
    EXPECT_EQ(meter.lit(1), 6);
    EXPECT_TRUE(window.root.needsRedraw());
    (void)window.root.drawPending(target);
    // 0.49 is about -6.2 dB, still 10 LEDs, so no redraw is asked for.
    source.peaks[0] = 0.49f; // same LED
    meter.refresh();
    EXPECT_FALSE(window.root.needsRedraw());
}

// Typed text is entered as the focus leaves; a visit that typed nothing enters nothing.
TEST(CommitField, CommitsWhenTheFocusLeaves) {
    CommitField field;
    kit::Frame other;
    other.setAcceptsKeystrokes(true);
    Window window(field, {0, 0, 100, 20});
    other.setBounds(0, 100, 100, 20);
    window.root.addChild(&other);
    std::vector<std::string> commits;
    field.onCommit = [&] { commits.push_back(field.text()); };
    window.press(10, 10);
    // Text typed while the field has focus is held back until the press on the other frame takes
    // the focus away.
    window.root.handleTextInput("12");
    EXPECT_TRUE(commits.empty());
    window.press(10, 110);
    // The second visit types nothing, so leaving again commits nothing and the list holds only
    // "12".
    window.press(10, 10);
    window.press(10, 110);
    EXPECT_EQ(commits, std::vector<std::string>{"12"});
}

TEST(ChoiceMenu, PicksOnPressDismissesInTheMarginAndIgnoresTheInset) {
    ChoiceMenu menu;
    menu.setItems({"a", "b", "c", "d", "e"}, 2, 150);
    // The sizes fit a 150-unit list with 12 units each side, and five 22-unit rows between 18
    // units above and below: 150 + 24 = 174, 5 × 22 + 36 = 146.
    EXPECT_EQ(menu.naturalWidth(), 174.0f);
    EXPECT_EQ(menu.naturalHeight(), 146.0f);
    Window window(menu, {0, 0, 174, 146});
    std::vector<int> chosen;
    int dismissed = 0;
    menu.onChoose = [&](int i) { chosen.push_back(i); };
    menu.onDismiss = [&] { ++dismissed; };
    // y 15 is inside the panel but above the rows, which start at 18, so this press neither
    // chooses nor dismisses.
    window.press(50, 15); // inside the panel, above the first row
    EXPECT_TRUE(chosen.empty());
    EXPECT_EQ(dismissed, 0);
    window.press(50, 5); // margin
    EXPECT_EQ(dismissed, 1);
    // Row 3 covers y 84..106, so 85 picks index 3; (13, 18) is the top-left corner of row 0.
    window.press(50, 18 + 22 * 3 + 1);
    window.press(13, 18);
    EXPECT_EQ(chosen, (std::vector<int>{3, 0}));
    window.press(170, 60);
    EXPECT_EQ(dismissed, 2);
    EXPECT_TRUE(menu.isVisible()) << "the owner hides it";
    EXPECT_EQ(menu.itemAt({50, 18 + 22 * 5}), -1) << "the lower inset";
}

TEST(ChoiceMenu, HoveredSelectedItemIsAmberOnTheHoverRow) {
    ChoiceMenu menu;
    menu.setItems({"Poly", "Mono"}, 1, 150);
    Window window(menu, {0, 0, 174, 80});
    // y 51 is the middle of row 1, Mono, which is also the selected item.
    window.root.handleMouseMove({30, 18 + 22 + 11});
    EXPECT_EQ(menu.hovered(), 1);
    EXPECT_EQ(window.root.cursor(), kit::MouseCursor::Pointing);
    const kit::Bitmap shot = window.root.renderToBitmap();
    EXPECT_EQ(shot.pixel(15, 18 + 22 + 2), 0xff2c2c2cu) << "hover row";
    EXPECT_EQ(shot.pixel(15, 18 + 2), 0xff1c1c1cu) << "panel";
    bool amber = false;
    // The search for amber text covers x 22..59 and y 40..61, inside row 1.
    for (int x = 22; x < 60 && !amber; ++x)
        for (int y = 40; y < 62 && !amber; ++y)
            amber = shot.pixel(x, y) == 0xffffc44du;
    EXPECT_TRUE(amber) << "the selected colour wins over the hover colour";
}

TEST(TooltipView, PlacesTheBoxBelowOrAboveThePointerInsideTheEditor) {
    TooltipView tip;
    Window window(tip, {0, 0, 0, 0});
    const HelpEntry entry{"Title", "One short line."};
    tip.showAt(entry, {100, 100}, 1080, 750);
    EXPECT_TRUE(tip.isVisible());
    // The box sits 10 right of and 20 below the pointer; x() and y() are the content's corner less
    // 8 of padding.
    EXPECT_EQ(tip.x(), 100 + 10 - 8.0f);
    EXPECT_EQ(tip.y(), 100 + 20 - 8.0f);
    // 286 is 270 of content plus 8 of padding on each side.
    EXPECT_EQ(tip.width(), 286.0f);
    const float content = tip.height() - 16;

    tip.showAt(entry, {1000, 100}, 1080, 750);
    // Against the right edge the content stops 6 short: 1080 - 6 - 270 = 804, which is 1080 - 276.
    EXPECT_EQ(tip.x() + 8, 1080 - 276.0f) << "stops at the right edge";
    tip.showAt(entry, {100, 740}, 1080, 750);
    // Near the lower edge the box moves above the pointer, its content ending 10 above it.
    EXPECT_NEAR(tip.y() + 8, 740 - 10 - content, 1e-4) << "above near the lower edge";
    tip.showAt(entry, {-50, 0}, 200, 10);
    // The pointer at x -50 in a 200 by 10 editor pushes both coordinates in to 6 from the edges.
    EXPECT_EQ(tip.x() + 8, 6.0f);
    EXPECT_EQ(tip.y() + 8, 6.0f);
}

TEST(TooltipView, MoreLinesMakeATallerBoxAndATitleWithoutTextDrawsNothing) {
    TooltipView tip;
    Window window(tip, {0, 0, 0, 0});
    tip.showAt({"T", "short"}, {0, 0}, 1080, 750);
    const float one = tip.height();
    tip.showAt({"T", "A paragraph long enough to need more than one line in a box that is only "
                     "two hundred and fifty units wide, so it wraps three times at least."},
               {0, 0}, 1080, 750);
    // A text wrapped over three or more lines must add more than 20 to the height of a one-line
    // box.
    EXPECT_GT(tip.height(), one + 20);
    tip.showAt({"Only a title", nullptr}, {0, 0}, 1080, 750);
    const kit::Bitmap shot = window.root.renderToBitmap();
    // Alpha 0 at (100, 20): a title with a null text draws no box at all.
    EXPECT_EQ(shot.pixel(100, 20) >> 24, 0u) << "nothing drawn";
}

TEST(ResizeGrip, DragWidthsAtTheEdgeCases) {
    kit::ApplicationEditor root;
    root.setBounds(0, 0, 1080, 750);
    ResizeGrip grip;
    grip.setBounds(1052, 722, 28, 28);
    root.addChild(&grip);
    std::vector<int> widths;
    grip.onResize = [&](int w) { widths.push_back(w); };
    struct Case {
        float dx, dy;
        int width;
    } cases[] = {{10, 10, 1092}, {-50, 0, 1080}, {-50, -50, 1028}, {0, 100, 1224}, {3, 0, 1080}};
    for (const auto& c : cases) {
        widths.clear();
        root.handleMouseDown({1070, 740});
        root.handleMouseMove({1070 + c.dx, 740 + c.dy});
        root.handleMouseUp({1070 + c.dx, 740 + c.dy});
        ASSERT_EQ(widths.size(), 1u);
        EXPECT_EQ(widths[0], c.width) << c.dx << ", " << c.dy;
    }
    root.handleMouseMove({1070, 740});
    EXPECT_EQ(root.cursor(), kit::MouseCursor::Resize);
}

} // namespace
