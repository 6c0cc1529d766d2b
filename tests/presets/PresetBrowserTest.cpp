// The preset browser: panel layout, browsing with mouse and keys, pages and tags mode, the
// callbacks, and the animated column scroll under a manual clock.

#include "BrowserFixture.h"
#include "ExpectBounds.h"
#include "platform/gui/ui/frame_renderer.h"
#include "presets/PresetText.h"

#include <cmath>
#include <numbers>

namespace {

using browsertest::BrowserFixture;
using browsertest::expectBounds;
using ovclap::PresetBrowser;

TEST_F(BrowserFixture, LaysOutThePanelAt1000By600) {
    const PresetBrowser::Layout l = browser.layout();
    expectBounds(l.panel, {50, 150, 900, 300}, "panel: 0.9 of the width, a third as tall");
    expectBounds(l.browseTab, {64, 164, 64, 22}, "BROWSE");
    expectBounds(l.tagsTab, {134, 164, 64, 22}, "TAGS");
    expectBounds(l.cancelButton, {872, 164, 64, 22}, "CANCEL");
    expectBounds(l.closeButton, {802, 164, 64, 22}, "CLOSE");
    const float iconX[] = {682, 710, 738, 766};
    for (int k = 0; k < 4; ++k)
        expectBounds(l.icons[std::size_t(k)], {iconX[k], 164, 22, 22}, "icon");
    EXPECT_FLOAT_EQ(l.columnWidth, 207.5f);
    EXPECT_FLOAT_EQ(l.columnPitch, 221.5f);
    EXPECT_FLOAT_EQ(l.contentTop, 200);
    EXPECT_FLOAT_EQ(l.contentHeight, 236);
    expectBounds(l.viewport, {64, 200, 650.5f, 221}, "viewport");
    expectBounds(l.detail, {728.5f, 200, 207.5f, 236}, "detail column");
    expectBounds(l.tagCloud, {64, 200, 872, 236}, "tag cloud on the TAGS page");
    expectBounds(l.searchBox, {212, 164, 220, 22}, "search box, at most 220 wide");
    expectBounds(l.searchField, {217.4f, 164, 209.2f, 22}, "search field");
    EXPECT_TRUE(l.scrollTrack.isEmpty()) << "one level: no scroll bar";
    expectBounds(browser.detailColumn().bounds(), l.detail, "detail frame");
    expectBounds(browser.dialog().bounds(), l.panel, "dialog covers the panel");

    browser.setScale(2);
    const PresetBrowser::Layout big = browser.layout();
    expectBounds(big.panel, l.panel, "the panel follows the frame, not the scale");
    expectBounds(big.browseTab, {78, 178, 128, 44}, "BROWSE at scale 2");
    EXPECT_FLOAT_EQ(big.columnWidth, (900 - 140) / 4.0f);
    EXPECT_FLOAT_EQ(browser.column(0).scale(), 2) << "columns take the browser's scale";
}

TEST_F(BrowserFixture, ColumnsOpenFoldersAndTheDetailShowsPresets) {
    open(0, 1); // Factory
    open(1, 0); // Bass
    ASSERT_EQ(browser.columnCount(), 3);
    EXPECT_EQ(browser.column(2).folder()->name, "Bass");
    EXPECT_TRUE(browser.detailColumn().path().empty());
    open(2, 1); // Sub
    EXPECT_EQ(selected, std::vector<std::string>{"Sub"});
    EXPECT_EQ(shownName(), "Sub");
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Ann");
    EXPECT_EQ(browser.activeLevel(), 2);

    open(0, 2); // User: the deeper columns close
    EXPECT_EQ(browser.columnCount(), 2);
    EXPECT_EQ(browser.activeLevel(), 0);

    doubleClick(rowPoint(1, 1)); // Mine
    EXPECT_EQ(activated, std::vector<std::string>{"Mine"});
    EXPECT_EQ(closes, 1) << "activation closes";
}

TEST_F(BrowserFixture, ArrowsAndReturnWalkTheColumns) {
    EXPECT_TRUE(key(kit::keys::kUp)); // no selection: Up selects the last row
    EXPECT_EQ(browser.column(0).selectedRow(), 2);
    EXPECT_EQ(browser.columnCount(), 2) << "selecting a folder row opens it";
    EXPECT_TRUE(key(kit::keys::kUp));
    EXPECT_EQ(browser.column(0).selectedRow(), 1);
    EXPECT_TRUE(key(kit::keys::kRight)); // into Factory: its first row is selected
    EXPECT_EQ(browser.activeLevel(), 1);
    EXPECT_EQ(browser.column(1).selectedRow(), 0);
    EXPECT_EQ(browser.columnCount(), 3);
    EXPECT_TRUE(key(kit::keys::kRight)); // into Bass: Low opens
    EXPECT_EQ(browser.levels(), 4);
    EXPECT_TRUE(key(kit::keys::kDown)); // Sub
    EXPECT_EQ(selected, std::vector<std::string>{"Sub"});
    EXPECT_EQ(browser.levels(), 3) << "a preset row closes the folder opened before";
    EXPECT_TRUE(key(kit::keys::kDown));
    EXPECT_TRUE(key(kit::keys::kDown)); // clamped at the last row
    EXPECT_EQ(browser.column(2).selectedRow(), 2);
    EXPECT_EQ(selected.back(), "Wobble");
    EXPECT_TRUE(key(kit::keys::kReturn));
    EXPECT_EQ(activated, std::vector<std::string>{"Wobble"});
    EXPECT_EQ(closes, 1);

    EXPECT_TRUE(key(kit::keys::kLeft));
    EXPECT_EQ(browser.activeLevel(), 1);
    EXPECT_TRUE(browser.column(1).isActive());
    EXPECT_FALSE(browser.column(2).isActive());
    EXPECT_FALSE(key('x')) << "other keys go on";
}

TEST_F(BrowserFixture, EscapeLeavesTagsModeBeforeItCancels) {
    open(0, 2);
    open(1, 1); // Mine
    browser.setTagsMode(true);
    ASSERT_TRUE(browser.isTagsMode());
    EXPECT_TRUE(key(kit::keys::kEscape));
    EXPECT_FALSE(browser.isTagsMode());
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(key(kit::keys::kEscape));
    EXPECT_EQ(cancels, 1);

    browser.onCancel = nullptr;
    EXPECT_TRUE(key(kit::keys::kEscape));
    EXPECT_EQ(closes, 1) << "without onCancel, cancelling closes";
}

TEST_F(BrowserFixture, EscapeWhileDraggingOnlyEndsTheDrag) {
    open(0, 2);
    const kit::Point from = rowPoint(1, 1);
    window.handleMouseDown(from);
    window.handleMouseMove(from + kit::Point{0, 30});
    ASSERT_TRUE(browser.isDragging());
    EXPECT_TRUE(browser.dragGhost().isVisible());
    EXPECT_TRUE(key(kit::keys::kEscape));
    EXPECT_FALSE(browser.isDragging());
    EXPECT_FALSE(browser.dragGhost().isVisible());
    EXPECT_EQ(cancels, 0);
    EXPECT_TRUE(key(kit::keys::kDown)) << "other keys are swallowed while dragging";
}

TEST_F(BrowserFixture, DeleteKeysOpenTheDialogOnlyWithoutModifiers) {
    open(0, 2);
    open(1, 1);
    for (int modifiers : {kit::kModifierShift, kit::kModifierControl, kit::kModifierAlt}) {
        key(kit::keys::kDelete, modifiers);
        key(kit::keys::kBackspace, modifiers);
        EXPECT_FALSE(browser.dialog().isVisible()) << modifiers;
    }
    EXPECT_TRUE(key(kit::keys::kBackspace));
    ASSERT_TRUE(browser.dialog().isVisible());
    EXPECT_TRUE(key(kit::keys::kDown)) << "swallowed while the dialog shows";
    EXPECT_EQ(browser.column(1).selectedRow(), 1);
}

TEST_F(BrowserFixture, CopyPutsThePresetFileOnTheClipboard) {
    browser.setClipboardText("before");
    open(0, 2); // User: a folder row
    EXPECT_TRUE(key('c', kit::kModifierControl));
    EXPECT_EQ(browser.clipboardText(), "before") << "Ctrl+C on a folder row does nothing";
    open(1, 1);
    EXPECT_TRUE(key('c', kit::kModifierControl));
    EXPECT_EQ(browser.clipboardText(), browsertest::presetText("Mine", "Me"));
}

// Copy reads like every other reader of the library: no more than 16 MiB, regular files only.
TEST_F(BrowserFixture, CopyLeavesOversizedFilesAlone) {
    write("User/Mine", std::string(ovclap::kMaxPresetFileBytes + 1, 'x'));
    browser.setClipboardText("before");
    open(0, 2);
    open(1, 1);
    EXPECT_TRUE(key('c', kit::kModifierControl));
    EXPECT_TRUE(browser.clipboardText() == "before"); // not EXPECT_EQ: no 16 MiB message
}

TEST_F(BrowserFixture, ButtonsAndTheDimmedSurroundings) {
    click({900, 170}); // CANCEL
    EXPECT_EQ(cancels, 1);
    click({830, 170}); // CLOSE
    EXPECT_EQ(closes, 1);
    click({20, 20}); // outside the panel
    EXPECT_EQ(closes, 2) << "a click outside closes, it does not cancel";
    EXPECT_EQ(cancels, 1);
    click({500, 440}); // inside the panel, on nothing
    EXPECT_EQ(closes, 2);
}

TEST_F(BrowserFixture, SaveIconIsGreyedWithoutTheSaveCallback) {
    open(0, 2);
    EXPECT_TRUE(browser.isIconEnabled(PresetBrowser::kNewFolderIcon));
    EXPECT_FALSE(browser.isIconEnabled(PresetBrowser::kSaveIcon));
    const kit::Bounds save = browser.layout().icons[PresetBrowser::kSaveIcon];
    window.handleMouseMove({save.x + 5, save.y + 5});
    EXPECT_EQ(browser.hoveredIcon(), -1);
    clickIcon(PresetBrowser::kSaveIcon);
    EXPECT_FALSE(browser.dialog().isVisible());

    browser.onSave = [](const std::filesystem::path&, const std::string&) {
        return std::error_code();
    };
    window.handleMouseMove({save.x + 6, save.y + 5});
    EXPECT_EQ(browser.hoveredIcon(), PresetBrowser::kSaveIcon);
    EXPECT_EQ(window.cursor(), kit::MouseCursor::Pointing);
}

TEST_F(BrowserFixture, TagsModeNeedsAShownPresetAndTheTagsPageListsTags) {
    browser.setTagsMode(true);
    EXPECT_FALSE(browser.isTagsMode());
    open(0, 1);
    open(1, 0);
    open(2, 1); // Sub
    const kit::Bounds button = browser.detailColumn().layout().tagButton;
    const kit::Point detail = browser.detailColumn().positionInWindow();
    click({detail.x + button.x + 3, detail.y + button.y + 3});
    ASSERT_TRUE(browser.isTagsMode());
    EXPECT_TRUE(browser.tagCloud().isVisible());
    EXPECT_TRUE(browser.tagCloud().isEditMode());
    expectBounds(browser.tagCloud().bounds(), browser.layout().viewport, "in the columns' place");
    EXPECT_EQ(browser.currentTarget().kind, 0) << "no icon acts in tags mode";

    browser.showPage(1);
    EXPECT_FALSE(browser.isTagsMode());
    EXPECT_FALSE(browser.tagCloud().isEditMode());
    EXPECT_TRUE(browser.searchField().isVisible());
    std::vector<std::string> names;
    for (const ovclap::CloudEntry& e : browser.tagCloud().entries())
        names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"Bass", "Ann", "Dark", "Me"}));
    browser.searchField().setText("da");
    browser.searchField().onTextChange.call();
    EXPECT_EQ(browser.tagCloud().entries().front().name, "Dark");
}

TEST_F(BrowserFixture, ColumnStripScrollsAlongASineCurveAfterTheStyleSetsItsDuration) {
    browser.setStyle(ovclap::BrowserStyle{}); // 0.35 s
    open(0, 1);
    open(1, 0);
    tick(50);
    EXPECT_FLOAT_EQ(browser.scrollPosition(), 0) << "three levels fit";
    // Low: a fourth level, opened without moving the clock, so the animation starts now.
    window.handleMouseDown(rowPoint(2, 0));
    window.handleMouseUp(rowPoint(2, 0));
    ASSERT_EQ(browser.levels(), 4);
    EXPECT_FLOAT_EQ(browser.scrollTarget(), 1);
    for (int t = 16; t <= 336; t += 16) {
        tick(16);
        const float expected = std::sin(std::numbers::pi_v<float> / 2 * float(t) / 350);
        EXPECT_NEAR(browser.scrollPosition(), expected, 1e-4f) << t << " ms";
    }
    tick(16);
    EXPECT_FLOAT_EQ(browser.scrollPosition(), 1) << "ends on the target";
    EXPECT_FLOAT_EQ(browser.column(0).x(), 0);
    EXPECT_FLOAT_EQ(browser.column(3).positionInWindow().x, 64 + 2 * 221.5f);
    const kit::Bounds thumb = browser.layout().scrollThumb;
    EXPECT_FLOAT_EQ(thumb.width, 650.5f * 0.75f);
    EXPECT_FLOAT_EQ(thumb.x, 64 + 650.5f * 0.25f);

    EXPECT_TRUE(key(kit::keys::kLeft));
    EXPECT_TRUE(key(kit::keys::kLeft));
    EXPECT_TRUE(key(kit::keys::kLeft));
    EXPECT_FLOAT_EQ(browser.scrollPosition(), 0) << "Left jumps back to the active column";
    EXPECT_TRUE(window.handleMouseWheel({300, 300}, -4, 0));
    EXPECT_FLOAT_EQ(browser.scrollPosition(), 1) << "horizontal wheel, clamped";
}

TEST_F(BrowserFixture, ReloadAfterTheOwnersRescanStartsAgainAtTheRoot) {
    open(0, 1);
    open(1, 0);
    open(2, 1);
    std::filesystem::remove_all(presets / "Factory");
    tree.rescan(); // every folder the columns showed is gone
    browser.reload();
    EXPECT_EQ(browser.columnCount(), 1);
    EXPECT_EQ(browser.column(0).rowCount(), 2);
    EXPECT_TRUE(browser.detailColumn().path().empty());
    (void)kit::renderFrame(browser, 1000, 600);
    browser.revealPreset(presets / "User" / "Mine.ovpreset");
    EXPECT_EQ(browser.columnCount(), 2);
    EXPECT_EQ(browser.column(1).selectedRow(), 1);
    EXPECT_EQ(shownName(), "Mine");
}

// The reveal walks one folder per level (a walk to the root at every level made depth 1000 take
// seconds); what lies outside the library, or beside it under a longer name, reveals nothing.
TEST_F(BrowserFixture, RevealsAPresetDeepInTheLibraryAndNothingOutsideIt) {
    std::string deep = "Deep";
    for (int level = 0; level < 300; ++level)
        deep += "/d";
    write(deep + "/Bottom", browsertest::presetText("Bottom"));
    zvtest::writeFile(presets.parent_path() / "PresetsElsewhere" / "Stray.ovpreset",
                      browsertest::presetText("Stray"));
    tree.rescan();
    browser.reload();
    browser.revealPreset(presets / (deep + "/Bottom.ovpreset"));
    EXPECT_EQ(browser.columnCount(), 302);
    EXPECT_EQ(browser.levels(), 302);
    EXPECT_EQ(shownName(), "Bottom");
    browser.reload();
    browser.revealPreset(presets.parent_path() / "PresetsElsewhere" / "Stray.ovpreset");
    EXPECT_EQ(browser.columnCount(), 1);
}

} // namespace

namespace {

TEST_F(BrowserFixture, TinyAndEmptySizesLayOutAndDrawSafely) {
    open(0, 1);
    open(1, 0);
    open(2, 1);
    for (const auto& [w, h] : {std::pair{0.0f, 0.0f}, {40.0f, 12.0f}, {1.0f, 600.0f}}) {
        browser.setBounds(0, 0, w, h);
        const PresetBrowser::Layout l = browser.layout();
        EXPECT_GE(l.contentHeight, 0);
        EXPECT_GE(l.viewport.height, 0);
        (void)kit::renderFrame(browser, std::max(w, 1.0f), std::max(h, 1.0f));
        EXPECT_EQ(browser.column(2).rowAt({1, 1}), -1);
    }
}

} // namespace
