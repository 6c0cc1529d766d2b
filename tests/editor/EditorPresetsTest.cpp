// The editor's presets and tuning files, headless over a temporary preset library: the browser
// previews and its cancel, saving under checked names, stepping through the library, the
// favourite star, and tuning files through a stand-in dialog and through a fake zenity.

#include "EditorFixture.h"
#include "controls/DotGroup.h"
#include "controls/EditorFlags.h"
#include "controls/EditorFonts.h"
#include "controls/EditorTheme.h"
#include "controls/PillButton.h"
#include "controls/SegmentSwitch.h"
#include "core/ParameterIds.h"
#include "editor/PanelIcon.h"
#include "editor/PresetDisplay.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "panels/ZorvWeb.h"
#include "platform/gui/graphics/clock.h"
#include "presets/PresetFile.h"
#include "support/ChildProcess.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <thread>

namespace {

namespace fs = std::filesystem;
namespace param = zorvalinth::param;

void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The ink of the preset display's text between its arrows, in a shot at the display scale
// `dpi`: warm (the accent) and grey pixels above and below the display's middle, and the
// leftmost and rightmost of each (window units).
struct Ink {
    int warmAbove = 0, warmBelow = 0, greyAbove = 0, greyBelow = 0;
    float warmFirst = 1e9f, warmLast = -1, greyFirst = 1e9f, greyLast = -1;
};
Ink inkOf(const kit::Bitmap& shot, float dpi, const zorvalinth::PresetDisplay& display) {
    const kit::Bounds b = display.boundsInWindow();
    const float arrows = (zorvalinth::PresetDisplay::kArrowWidth + 1) * display.scale();
    const float middle = b.y + b.height / 2;
    Ink ink;
    for (float x = b.x + arrows; x < b.right() - arrows; x += 0.5f / dpi)
        for (float y = b.y + 1; y < b.bottom() - 1; y += 0.5f / dpi) {
            const std::uint32_t p = shot.pixel(int(x * dpi), int(y * dpi));
            const int r = int(p >> 16 & 0xff), g = int(p >> 8 & 0xff), bl = int(p & 0xff);
            const bool warm = r - bl > 60;
            const bool grey = std::abs(r - bl) < 12 && std::abs(r - g) < 12 && r > 90;
            if (!warm && !grey) continue;
            int& count = y < middle ? (warm ? ink.warmAbove : ink.greyAbove)
                                    : (warm ? ink.warmBelow : ink.greyBelow);
            ++count;
            float& first = warm ? ink.warmFirst : ink.greyFirst;
            float& last = warm ? ink.warmLast : ink.greyLast;
            first = std::min(first, x);
            last = std::max(last, x);
        }
    return ink;
}

struct EditorPresets : ::testing::Test {
    zvtest::ScopedDataHome home;
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor;

    fs::path library() const { return home.productFolder() / "Presets"; }
    // A preset whose only difference from the defaults is the master level.
    ovclap::PresetEntry makePreset(const std::string& relative, double master) {
        const fs::path path = library() / (relative + zorvalinth::kPresetExtension);
        fs::create_directories(path.parent_path());
        zorvalinth::ParameterRig rig;
        rig.setValue(param::kMaster, master);
        ovclap::PresetMeta meta;
        meta.name = path.stem().string();
        EXPECT_TRUE(zvtest::writePreset(path, meta, rig, nullptr));
        return {path.stem().string(), path};
    }
    void open() {
        o.session.update(o.rig, o.gestures, "Init", {});
        editor = o.makeEditor();
        editor->tick();
    }
    double master() const { return o.rig.find(param::kMaster)->plain(); }
    // A press and a release at a window point (of the middle of a rectangle).
    void click(kit::Point p) {
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    }
    void click(const kit::Bounds& b) { click({b.x + b.width / 2, b.y + b.height / 2}); }
    // The row of the folder or preset named `name` in the browser's column `level`.
    int rowOf(int level, const std::string& name) {
        const ovclap::PresetFolder& folder =
            *editor->browser().openFolders().at(std::size_t(level));
        for (std::size_t i = 0; i < folder.folders.size(); ++i)
            if (folder.folders[i].name == name) return int(i);
        for (std::size_t i = 0; i < folder.presets.size(); ++i)
            if (folder.presets[i].name == name) return int(folder.folders.size() + i);
        ADD_FAILURE() << "no row " << name << " in column " << level;
        return -1;
    }
    kit::Bounds row(int level, const std::string& name) {
        return editor->browser().column(level).rowBounds(rowOf(level, name));
    }
    // The editor at the display's scale `dpi`, kept as <name>_<dpi>x.png when ZV_SHOT_DIR names
    // a folder. The scale stays set.
    kit::Bitmap shotAt(float dpi, const std::string& name) {
        editor->setDpiScale(dpi);
        kit::Bitmap shot = editor->renderToBitmap();
        if (const char* dir = std::getenv("ZV_SHOT_DIR"))
            (void)shot.savePng(std::string(dir) + "/" + name + "_" + std::to_string(int(dpi)) +
                               "x.png");
        return shot;
    }
    // The editor at the display's scale 1 and 2, kept as PNGs when ZV_SHOT_DIR names a folder;
    // back at scale 1 afterwards.
    void keepShots(const std::string& name) {
        if (std::getenv("ZV_SHOT_DIR"))
            for (const float dpi : {1.0f, 2.0f})
                (void)shotAt(dpi, name);
        editor->setDpiScale(1);
    }
};

TEST_F(EditorPresets, CancelAfterSeveralPreviewsRestoresTheSoundAndTheName) {
    const auto a = makePreset("A", 10);
    const auto b = makePreset("B", 20);
    const auto c = makePreset("C", 30);
    open();
    o.rig.setValue(param::kMaster, 42);
    o.rig.addRouting(3, param::kLevel1);
    editor->tick();
    const auto before = o.rig.saveStateToBytes();
    ASSERT_EQ(editor->topBar().presetName(), "Init*");

    editor->openPresetBrowser();
    ASSERT_TRUE(editor->browser().isVisible());
    for (const auto* entry : {&a, &b, &c})
        editor->browser().onPresetSelected(*entry);
    EXPECT_EQ(master(), 30);
    EXPECT_TRUE(o.rig.routings().empty());
    EXPECT_EQ(editor->topBar().presetName(), "C");

    editor->browser().onCancel();
    EXPECT_FALSE(editor->browser().isVisible());
    EXPECT_EQ(o.rig.saveStateToBytes(), before) << "the sound exactly as it was";
    EXPECT_EQ(o.session.name, "Init");
    EXPECT_TRUE(o.session.path.empty());
    editor->tick();
    EXPECT_EQ(editor->topBar().presetName(), "Init*") << "still modified, as before";
}

TEST_F(EditorPresets, ActivationKeepsThePresetAndClosesTheBrowser) {
    const auto a = makePreset("Keys/Organ", 55);
    open();
    editor->openPresetBrowser();
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        (void)editor->renderToBitmap().savePng(std::string(dir) + "/browser.png");
    editor->browser().onPresetActivated(a);
    editor->browser().onClose();
    EXPECT_FALSE(editor->browser().isVisible());
    EXPECT_EQ(master(), 55);
    EXPECT_EQ(o.session.path, a.path);
    EXPECT_EQ(editor->topBar().presetName(), "Organ");
    EXPECT_TRUE(editor->topBar().favoriteAvailable());

    // A file that is no preset changes nothing, but every control still refreshes.
    writeText(library() / "Broken.ovpreset", "not a preset");
    const std::int32_t count = o.rig.find(param::kMaster)->changeCount.load();
    EXPECT_EQ(editor->loadPreset({"Broken", library() / "Broken.ovpreset"}),
              zorvalinth::PresetFileProblem::NotAPreset);
    EXPECT_EQ(master(), 55);
    EXPECT_EQ(o.session.name, "Organ");
    EXPECT_GT(o.rig.find(param::kMaster)->changeCount.load(), count);
}

TEST_F(EditorPresets, ARowClickedInTheBrowserIsLoaded) {
    const auto organ = makePreset("Keys/Organ", 55);
    open();
    editor->handleMouseDown({549, 28}); // the preset name in the top bar
    editor->handleMouseUp({549, 28});
    ASSERT_TRUE(editor->browser().isVisible());
    // Row bounds are in the browser's coordinates, which are the window's.
    const auto clickRow = [&](int level, int row) {
        const kit::Bounds r = editor->browser().column(level).rowBounds(row);
        editor->handleMouseDown({r.x + r.width / 2, r.y + r.height / 2});
        editor->handleMouseUp({r.x + r.width / 2, r.y + r.height / 2});
    };
    clickRow(0, 0); // the Keys folder
    clickRow(1, 0); // its preset
    EXPECT_EQ(master(), 55);
    EXPECT_EQ(o.session.path, organ.path);
}

TEST_F(EditorPresets, SavingTakesOnlyNamesTheLibraryAccepts) {
    open();
    o.rig.setValue(param::kMaster, 12);
    fs::create_directories(library() / "Mine");
    const struct {
        std::string name;
        fs::path path;
        bool saved;
    } cases[] = {
        {"Glass Bell", library() / "Mine" / "Glass Bell.ovpreset", true},
        {"a/b", library() / "Mine" / "a/b.ovpreset", false},
        {"..", library() / "Mine" / "...ovpreset", false},
        {"Other", library() / "Mine" / "Glass Bell.ovpreset", false}, // not the name's file
        {"Lost", library() / "Missing" / "Lost.ovpreset", false},     // no such folder
    };
    for (const auto& c : cases) {
        EXPECT_EQ(!editor->savePreset(c.path, c.name), c.saved) << c.name;
        EXPECT_EQ(fs::exists(c.path), c.saved || c.name == "Other") << c.name;
    }
    EXPECT_EQ(o.session.name, "Glass Bell");
    EXPECT_EQ(o.session.path, library() / "Mine" / "Glass Bell.ovpreset");
    editor->tick();
    EXPECT_EQ(editor->topBar().presetName(), "Glass Bell") << "saved: not modified";
}

TEST_F(EditorPresets, StepsWalkTheLibraryInBrowserOrderAndWrap) {
    const auto b1 = makePreset("Bass/B1", 1);
    const auto b2 = makePreset("Bass/B2", 2);
    const auto s1 = makePreset("Pads/Soft/S1", 3);
    const auto p1 = makePreset("Pads/P1", 4);
    const auto r1 = makePreset("R1", 5);
    writeText(library() / "favorites.txt", "Pads/P1.ovpreset\n");
    open();
    const struct {
        fs::path from;
        int direction;
        double expected;
    } cases[] = {
        {{}, 1, 1},       // no current file: the first
        {{}, -1, 5},      // ... or the last
        {b2.path, 1, 3},  // into the sub-folder first
        {s1.path, 1, 4},  // then the folder's own presets
        {p1.path, 1, 5},  // the favourites folder adds nothing
        {r1.path, 1, 1},  // wraps forwards
        {b1.path, -1, 5}, // and backwards
    };
    for (const auto& c : cases) {
        o.session.path = c.from;
        editor->stepPreset(c.direction);
        EXPECT_EQ(master(), c.expected) << c.from << " " << c.direction;
    }
    // The display's arrows step the same way: from R1 (the last load) right, then left twice.
    const kit::Point right{679 - 10, 28}, left{419 + 10, 28};
    for (const kit::Point p : {right, left, left}) {
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    }
    EXPECT_EQ(o.session.path, p1.path);
}

TEST_F(EditorPresets, TheStarTogglesTheFavouritesFile) {
    const auto b1 = makePreset("Bass/B1", 1);
    open();
    editor->toggleFavorite();
    EXPECT_FALSE(fs::exists(library() / "favorites.txt")) << "no file, no favourite";
    ASSERT_FALSE(editor->loadPreset(b1));
    editor->toggleFavorite();
    EXPECT_NE(zvtest::readFile(library() / "favorites.txt").find("Bass/B1.ovpreset"),
              std::string::npos);
    EXPECT_TRUE(editor->topBar().favoriteFilled());
    editor->toggleFavorite();
    EXPECT_EQ(zvtest::readFile(library() / "favorites.txt").find("Bass/B1"), std::string::npos);
    EXPECT_FALSE(editor->topBar().favoriteFilled());
}

// The star where the favourites file cannot be written: a folder has its name (as root too), a
// full disk and a folder the user may not write. The preset display says so and why where the
// name was, the star stays as the file says, and nothing is left beside the file; once the
// cause is gone the star is set and the message goes.
TEST_F(EditorPresets, AFavouriteThatCannotBeWrittenSaysWhyAndTheStarStaysUnset) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    const auto b1 = makePreset("Bass/B1", 1);
    const fs::path favourites = library() / "favorites.txt";
    open();
    ASSERT_FALSE(editor->loadPreset(b1));
    editor->tick();
    const zorvalinth::PresetDisplay& display = editor->topBar().display();
    const auto star = [&] {
        const kit::Bounds b = display.boundsInWindow();
        const float x = b.right() - (zorvalinth::PresetDisplay::kArrowWidth +
                                     zorvalinth::PresetDisplay::kStarWidth / 2) *
                                        display.scale();
        editor->handleMouseDown({x, b.y + b.height / 2});
        editor->handleMouseUp({x, b.y + b.height / 2});
        editor->tick();
        std::string seen = editor->topBar().favoriteFilled() ? "filled" : "unset";
        if (display.failureShown()) seen += " | " + editor->topBar().failureText();
        return seen;
    };

    fs::create_directories(favourites);
    EXPECT_EQ(star(), "unset | Could not change the favourite \"B1\": Is a directory.")
        << "worded as the browser's star words it";
    clock.advanceMs(200); // the message has faded in
    for (const float dpi : {1.0f, 2.0f}) {
        SCOPED_TRACE(dpi);
        const kit::Bitmap shot = shotAt(dpi, "favourite_failure");
        // What failed in the accent above the display's middle, why in grey below it.
        const Ink ink = inkOf(shot, dpi, display);
        EXPECT_GT(ink.warmAbove, 0) << "what failed";
        EXPECT_EQ(ink.warmBelow, 0);
        EXPECT_GT(ink.greyBelow, 0) << "why";
        EXPECT_EQ(ink.greyAbove, 0);
    }
    editor->setDpiScale(1);
    fs::remove(favourites);

    fs::permissions(home.path(),
                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(library(), fs::perms::owner_write, fs::perm_options::remove);
    const struct {
        const char* what;
        std::function<bool()> prepare;
        const char* seen;
    } cases[] = {
        {"a full disk", zvtest::fileSizeLimit(4),
         "unset | Could not change the favourite \"B1\": File too large."},
        {"a read-only folder", zvtest::becomePlainUser,
         "unset | Could not change the favourite \"B1\": Permission denied."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zvtest::inChild(c.prepare, star), c.seen) << c.what;
    fs::permissions(library(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(star(), "filled") << "written once the cause is gone, the message gone with it";
    EXPECT_EQ(zvtest::readFile(favourites), "Bass/B1.ovpreset\n");
    for (const auto& entry : fs::directory_iterator(library()))
        EXPECT_EQ(entry.path().filename().string().find(".zv-staged-"), std::string::npos)
            << "no temporary left";

    // The browser's star says it in the same words.
    fs::remove(favourites);
    fs::create_directories(favourites);
    editor->openPresetBrowser(); // reads the favourites again: none
    editor->browser().onClose();
    const std::string topBar = star();
    EXPECT_EQ(topBar, "unset | Could not change the favourite \"B1\": Is a directory.");
    editor->openPresetBrowser();
    const ovclap::FolderColumn& column = editor->browser().column(1); // revealed: Bass
    const kit::Bounds row = column.rowBounds(0);
    click(kit::Point{row.x + column.starBounds(0).x + 4, row.y + row.height / 2});
    EXPECT_EQ("unset | " + editor->browser().statusText(), topBar);
}

// Save over a preset keeps its name and replaces its sound; what the user wrote about it stays:
// the file keeps its author, notes and tags, and the detail column shows them. Saved under the
// name of a preset installed for every user, the user's copy that hides it in the browser
// carries the words of the original, which stays as it was.
TEST_F(EditorPresets, SaveOverAPresetKeepsTheAuthorNotesAndTagsOfTheOneItReplaces) {
    zvtest::TempDir machine;
    const fs::path machineLibrary = machine.path() / "Ostrova/Zorvalinth/Presets";
    zorvalinth::ParameterRig machineRig;
    const ovclap::PresetMeta words{"Warm Pad", "Kai", "Slow and wide.", {"Pad", "Warm"}};
    const fs::path warm = machineLibrary / "Factory/Pads/Warm Pad.ovpreset";
    fs::create_directories(warm.parent_path());
    ASSERT_TRUE(zvtest::writePreset(warm, words, machineRig, nullptr));
    const std::string machineText = zvtest::readFile(warm);
    setenv("XDG_DATA_DIRS", machine.path().c_str(), 1); // the fixture's home restores it
    const auto own = makePreset("User/Default", 3);
    ASSERT_FALSE(
        ovclap::writePresetMeta(own.path, ovclap::getPresetMeta(own.path),
                                {"Default", "Me", "First line.\nSecond line.", {"Init", "Mine"}}));
    open();
    const struct {
        const char* what;
        fs::path shown, saved;
        ovclap::PresetMeta kept;
    } cases[] = {
        {"the user's own preset",
         own.path,
         own.path,
         {"Default", "Me", "First line.\nSecond line.", {"Init", "Mine"}}},
        {"a preset installed for every user", warm, library() / "Factory/Pads/Warm Pad.ovpreset",
         words},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor->openPresetBrowser();
        ovclap::PresetBrowser& browser = editor->browser();
        browser.selectPath(c.shown);
        ASSERT_EQ(browser.detailColumn().path(), c.shown);
        o.rig.setValue(param::kMaster, 42);
        const kit::Bounds b = browser.layout().icons[ovclap::PresetBrowser::kSaveIcon];
        editor->handleMouseDown({b.x + b.width / 2, b.y + b.height / 2});
        editor->handleMouseUp({b.x + b.width / 2, b.y + b.height / 2});
        ASSERT_EQ(browser.dialog().field().text(), c.kept.name) << "the name kept";
        editor->handleKeyPress({kit::keys::kReturn, 0, false});
        ASSERT_FALSE(browser.dialog().isVisible()) << browser.dialog().spec().message;

        const ovclap::PresetMeta written = ovclap::getPresetMeta(c.saved);
        EXPECT_EQ(written.name, c.kept.name);
        EXPECT_EQ(written.author, c.kept.author);
        EXPECT_EQ(written.notes, c.kept.notes);
        EXPECT_EQ(written.tags, c.kept.tags);
        zorvalinth::ParameterRig reread;
        ASSERT_FALSE(zorvalinth::applyPresetFile(reread, c.saved, nullptr));
        EXPECT_EQ(reread.find(param::kMaster)->plain(), 42) << "the sound replaced";
        EXPECT_EQ(browser.detailColumn().path(), c.saved);
        EXPECT_EQ(browser.detailColumn().authorField().text(), c.kept.author);
        EXPECT_EQ(browser.detailColumn().notesField().text(), c.kept.notes);
        EXPECT_EQ(browser.detailColumn().meta().tags, c.kept.tags);
    }
    EXPECT_TRUE(zvtest::readFile(warm) == machineText) << "the machine's preset as it was";
}

// A preset name too long for the detail column, for its row in the folder column, or for the
// top bar's preset display ends in an ellipsis inside its room, at the display's scale 1 and 2:
// no letter is cut by an edge.
TEST_F(EditorPresets, ALongNameEndsInAnEllipsisInsideItsRoom) {
    const auto harmonium =
        makePreset("Keys/Brilliant Harmonium of the Long Summer Evenings by the Sea", 1);
    open();
    editor->openPresetBrowser();
    ovclap::PresetBrowser& browser = editor->browser();
    ovclap::DetailColumn& detail = browser.detailColumn();
    browser.selectPath(harmonium.path);
    ASSERT_EQ(detail.name(), harmonium.name);
    // The text in a room (window units) of a shot at the display scale `dpi`: its last ink lies
    // inside the room, near its end, and is a dot low on the line, not a letter an edge cut.
    // Ink is what differs from the room's left edge; the scan runs on to `scanEnd`.
    const auto endsInADot = [](const kit::Bitmap& shot, float dpi, const kit::Bounds& room,
                               float scanEnd, float fontSize) {
        const std::uint32_t ground =
            shot.pixel(int((room.x + 1) * dpi), int((room.y + room.height / 2) * dpi));
        const auto inked = [&](float x, float y) {
            const std::uint32_t p = shot.pixel(int(x * dpi), int(y * dpi));
            for (const int shift : {0, 8, 16})
                if (std::abs(int(p >> shift & 0xff) - int(ground >> shift & 0xff)) > 40)
                    return true;
            return false;
        };
        const float step = 0.5f / dpi;
        float last = 0;
        for (float x = room.x + 2; x < scanEnd; x += step)
            for (float y = room.y + 1; y < room.bottom() - 1; y += step)
                if (inked(x, y)) last = x;
        EXPECT_GT(last, room.right() - 24) << "the text reaches the room's end";
        EXPECT_LT(last, room.right()) << "... and ends inside it";
        float top = room.bottom(), bottom = room.y;
        for (float x = last - 4; x <= last; x += step)
            for (float y = room.y + 1; y < room.bottom() - 1; y += step)
                if (inked(x, y)) {
                    top = std::min(top, y);
                    bottom = std::max(bottom, y);
                }
        EXPECT_LT(bottom - top, 0.25f * fontSize) << "a dot, low on the line";
    };
    for (const float dpi : {1.0f, 2.0f}) {
        SCOPED_TRACE(dpi);
        const kit::Bitmap shot = shotAt(dpi, "long_name");
        {
            SCOPED_TRACE("the detail column");
            const kit::Point at = detail.positionInWindow();
            const kit::Bounds name = detail.layout().nameRow;
            endsInADot(shot, dpi, {at.x + name.x, at.y + name.y, name.width, name.height},
                       at.x + detail.width() - 0.5f, browser.style().titleFontSize);
        }
        {
            SCOPED_TRACE("the folder column, before the star");
            const ovclap::FolderColumn& column = browser.column(1);
            const kit::Bounds row = column.rowBounds(0);
            const float star = row.x + column.starBounds(0).x; // the star's left, in the window
            endsInADot(shot, dpi, {row.x, row.y, star - row.x - 2, row.height}, star - 1,
                       browser.style().rowFontSize);
        }
    }
    browser.onPresetActivated(harmonium);
    browser.onClose();
    editor->tick();
    ASSERT_EQ(editor->topBar().presetName(), harmonium.name);
    const zorvalinth::PresetDisplay& display = editor->topBar().display();
    for (const float dpi : {1.0f, 2.0f}) {
        SCOPED_TRACE(dpi);
        SCOPED_TRACE("the top bar, before the star");
        const kit::Bitmap shot = shotAt(dpi, "long_name_top_bar");
        const kit::Bounds b = display.boundsInWindow();
        const float s = display.scale();
        const float star = b.right() - 40 * s; // the star's left
        endsInADot(shot, dpi, {b.x + 46 * s, b.y, b.width - 92 * s, b.height}, star - 1, 13 * s);
    }
    editor->setDpiScale(1);
}

// Saving from the browser where the file cannot be written (a FIFO nobody reads has the name):
// the box stays up and says which file and why, and the sound is not taken as saved: its name,
// its file and the modified mark stay, and the browser neither lists nor selects the preset.
TEST_F(EditorPresets, ASaveThatFailsInTheBrowserSaysWhyAndTakesNothingAsSaved) {
    makePreset("User/Default", 0);
    const fs::path file = library() / "User" / "Lost.ovpreset";
    ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
    open();
    o.rig.setValue(param::kMaster, 12);
    editor->tick();
    ASSERT_EQ(editor->topBar().presetName(), "Init*");
    editor->openPresetBrowser();
    ovclap::PresetBrowser& browser = editor->browser();
    const auto click = [&](const kit::Bounds& r) {
        editor->handleMouseDown({r.x + r.width / 2, r.y + r.height / 2});
        editor->handleMouseUp({r.x + r.width / 2, r.y + r.height / 2});
    };
    click(browser.column(0).rowBounds(0)); // User
    ASSERT_EQ(browser.column(1).folder()->name, "User");
    const int rows = browser.column(1).rowCount(); // the FIFO is listed as any entry of the name
    click(browser.layout().icons[ovclap::PresetBrowser::kSaveIcon]);
    ASSERT_TRUE(browser.dialog().isVisible());
    editor->handleTextInput("Lost");
    editor->handleKeyPress({kit::keys::kReturn, 0, false});
    ASSERT_EQ(browser.dialog().spec().title, "REPLACE PRESET") << "a file has the name";
    editor->handleKeyPress({kit::keys::kReturn, 0, false});

    EXPECT_TRUE(browser.dialog().isVisible());
    EXPECT_EQ(browser.dialog().spec().message,
              "Could not save \"" + file.string() + "\": Not a regular file.");
    EXPECT_EQ(browser.dialog().field().text(), "Lost");
    EXPECT_EQ(browser.column(1).rowCount(), rows);
    EXPECT_TRUE(browser.detailColumn().path().empty());
    EXPECT_EQ(o.session.name, "Init");
    EXPECT_TRUE(o.session.path.empty());
    editor->tick();
    EXPECT_EQ(editor->topBar().presetName(), "Init*") << "still modified";
    keepShots("editor_save_failure");
}

// The editor's meta writer gives its reason: an edit of the detail column that cannot be
// written says why on the browser's line, the words kept in their field.
TEST_F(EditorPresets, AnEditTheBrowserCannotWriteSaysWhy) {
    const auto lead = makePreset("Lead", 1);
    open();
    editor->openPresetBrowser();
    ovclap::PresetBrowser& browser = editor->browser();
    browser.selectPath(lead.path);
    ASSERT_EQ(browser.detailColumn().name(), "Lead");
    fs::remove(lead.path);
    browser.detailColumn().authorField().setText("Me");
    EXPECT_EQ(browser.detailColumn().commitEdits(), ovclap::MetaEditProblem::Gone);
    EXPECT_EQ(browser.statusText(),
              "Could not save the author of \"Lead\": Renamed or deleted elsewhere.");
    EXPECT_EQ(browser.detailColumn().authorField().text(), "Me");
}

// What became of each change the browser made goes to the host's log as a note, so that a refusal
// the line showed is not lost behind a later change that went in.
TEST_F(EditorPresets, EveryLineOfTheBrowserIsNotedInTheHostsLog) {
    const auto lead = makePreset("Lead", 1);
    open();
    std::vector<std::string> noted;
    editor->note = [&](const std::string& line) { noted.push_back(line); };
    editor->openPresetBrowser();
    ovclap::PresetBrowser& browser = editor->browser();
    browser.selectPath(lead.path);
    ovclap::DetailColumn& detail = browser.detailColumn();
    zvtest::writePreset(lead.path, {"Lead", "Bea", "", {}}, zorvalinth::ParameterRig());
    detail.authorField().setText("Me"); // the file took another author since it was shown
    (void)detail.commitEdits();
    detail.notesField().setText("Dark.");
    (void)detail.commitEdits();
    ASSERT_EQ(noted.size(), 2u);
    EXPECT_EQ(noted[0].rfind("preset browser: Could not save the author of \"Lead\"", 0), 0u)
        << noted[0];
    EXPECT_EQ(noted[1], "preset browser: Saved the notes of \"Lead\".");
}

// Words typed into the detail column and left there (no Enter, no other preset chosen) are the
// user's work too: the editor writes them as it is destroyed, as a host does when it closes the
// plug-in's window or removes the instance, and tells the host's log what it could not write.
TEST_F(EditorPresets, WordsTypedInTheDetailColumnAreWrittenAsTheEditorCloses) {
    const struct {
        const char* what;
        std::function<void(const fs::path&)> obstruct;
        std::vector<std::string> logged;
    } cases[] = {
        {"written", [](const fs::path&) {}, {}},
        {"the file gone", // once the author is in it: written as the Notes field took the focus
         [](const fs::path& file) { fs::remove(file); },
         {"closing: Could not save the notes of \"Lead\": Renamed or deleted elsewhere."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto lead = makePreset("Keys/Lead", 1);
        open();
        std::vector<std::string> logged;
        editor->log = [&](const std::string& line) { logged.push_back(line); };
        editor->openPresetBrowser();
        ovclap::DetailColumn& detail = editor->browser().detailColumn();
        click(row(0, "Keys"));
        click(row(1, "Lead"));
        ASSERT_EQ(detail.path(), lead.path);
        click(detail.authorField().boundsInWindow());
        editor->handleTextInput("Mira Öst");
        click(detail.notesField().boundsInWindow());
        editor->handleTextInput("Bright & slow,");
        editor->handleKeyPress({kit::keys::kReturn, 0, false});
        editor->handleTextInput("then \"warm\".");
        c.obstruct(lead.path);
        editor.reset();

        EXPECT_EQ(logged, c.logged);
        if (!fs::exists(lead.path)) continue;
        const ovclap::PresetMeta meta = ovclap::getPresetMeta(lead.path);
        EXPECT_EQ(meta.author, "Mira Öst");
        EXPECT_EQ(meta.notes, "Bright & slow,\nthen \"warm\".");
        EXPECT_EQ(meta.name, "Lead");
        zorvalinth::ParameterRig reread;
        ASSERT_FALSE(zorvalinth::applyPresetFile(reread, lead.path, nullptr));
        EXPECT_EQ(reread.find(param::kMaster)->plain(), 1) << "the sound as it was";
    }
}

// The display's arrows pass over presets that cannot be read to the next one that loads, each
// tried at most once, and the preset display says which it passed over and why until the next
// action; where none of the others loads, the sound and the session stay.
TEST_F(EditorPresets, StepsPassOverPresetsThatCannotBeReadAndSayWhich) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    const auto a = makePreset("Pads/A", 1);
    writeText(library() / "Pads/B.ovpreset", "<UnitSettings PresetName=\"B\">"); // cut short
    const auto c = makePreset("Pads/C", 3);
    open();
    int loads = 0;
    o.rig.onBeforeLoad = [&] { ++loads; };
    ASSERT_FALSE(editor->loadPreset(a));
    const kit::Bounds display = editor->topBar().display().boundsInWindow();
    const auto arrow = [&](int direction) {
        click(kit::Point{direction > 0 ? display.right() - 10 : display.x + 10, display.y + 15});
        clock.advanceMs(500);
        editor->tick();
        return o.session.name + " | " + editor->topBar().failureText();
    };
    const std::string passedB = "Could not load \"B\": Not a Zorvalinth preset.";
    EXPECT_EQ(arrow(1), "C | " + passedB);
    EXPECT_EQ(master(), 3);
    for (int i = 0; i < 100; ++i)
        editor->tick();
    EXPECT_EQ(editor->topBar().failureText(), passedB) << "until the next action";
    clock.advanceMs(200);
    keepShots("step_passed_over");
    EXPECT_EQ(arrow(-1), "A | " + passedB);
    EXPECT_EQ(arrow(-1), "C | ") << "nothing passed over, nothing said";

    // From C, every other preset unreadable, for two reasons: the display says how many and the
    // first, the host's log each with its reason.
    fs::remove(a.path); // gone since the library was listed
    loads = 0;
    std::vector<std::string> logged;
    editor->log = [&](const std::string& line) { logged.push_back(line); };
    EXPECT_EQ(arrow(1), "C | Could not load 2 presets: \"A\": No such file or directory.");
    EXPECT_EQ(logged, (std::vector<std::string>{
                          "stepping through the presets: Could not load \"A\": No such file or "
                          "directory.",
                          "stepping through the presets: " + passedB}));
    EXPECT_EQ(loads, 2) << "each of the others tried once";
    EXPECT_EQ(master(), 3);
    EXPECT_EQ(o.session.path, c.path);
    click(editor->topBar().icon(zorvalinth::PanelId::Effects).boundsInWindow());
    EXPECT_EQ(editor->topBar().failureText(), "") << "a page chosen: the next action";
}

// A failure in the preset display fits between its arrows at the display's scale 1 and 2: a long
// name gives way first, ending in an ellipsis, and the reason beneath it stays whole.
TEST_F(EditorPresets, AFailureInThePresetDisplayFitsBetweenItsArrows) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    const auto a = makePreset("A", 1);
    const std::string name = "Brilliant Harmonium of the Long Summer Evenings by the Sea";
    writeText(library() / (name + ".ovpreset"), "");
    open();
    ASSERT_FALSE(editor->loadPreset(a));
    editor->stepPreset(1);
    ASSERT_EQ(editor->topBar().failureText(),
              "Could not load \"" + name + "\": Not a Zorvalinth preset.");
    clock.advanceMs(200); // faded in
    editor->tick();
    const zorvalinth::PresetDisplay& display = editor->topBar().display();
    for (const float dpi : {1.0f, 2.0f}) {
        SCOPED_TRACE(dpi);
        const kit::Bitmap shot = shotAt(dpi, "display_failure");
        const kit::Bounds b = display.boundsInWindow();
        const float s = display.scale();
        const float left = b.x + 28 * s, right = b.right() - 28 * s; // inside the dividers
        const Ink ink = inkOf(shot, dpi, display);
        EXPECT_GE(ink.warmFirst, left - 0.5f);
        EXPECT_LE(ink.warmLast, right + 0.5f);
        EXPECT_LT(ink.warmFirst, left + 8 * s) << "what failed fills its line: shortened to it";
        EXPECT_GT(ink.warmLast, right - 8 * s);
        const float reason = zorvalinth::makeFont(ovclap::FontWeight::Regular, 11, 1)
                                 .stringWidth("Not a Zorvalinth preset.");
        EXPECT_NEAR(ink.greyLast - ink.greyFirst, reason * s, 2 * s) << "the reason whole";
        EXPECT_EQ(ink.warmBelow + ink.greyAbove, 0) << "each on its line";
    }
    editor->setDpiScale(1);
}

// A failure in the preset display says what failed whole at the display's scale 1 and 2: a
// step past several presets says how many and the first with its reason (the host's log has
// each), and the star whose preset has gone names it beside the reason, where the long words
// of what failed leave it no room. Nothing is cut and nothing leaves the dividers.
TEST_F(EditorPresets, AFailureInThePresetDisplaySaysWhatFailedWhole) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    makePreset("Pads/A", 1);
    const auto gone = makePreset("Pads/B Gone", 2);
    writeText(library() / "Pads/C Empty.ovpreset", "");
    ASSERT_EQ(::mkfifo((library() / "Pads/D Locked.ovpreset").c_str(), 0644), 0);
    const auto e = makePreset("Pads/E", 5);
    open();
    const zorvalinth::PresetDisplay& display = editor->topBar().display();
    const struct {
        const char* what;
        const char* shot;
        std::function<void()> fail;
        std::array<std::string, 2> rows;
    } cases[] = {
        {"three presets passed over",
         "display_several",
         [&] {
             ASSERT_FALSE(editor->loadPreset(e));
             editor->stepPreset(1); // onto A, past nothing: the library is listed
             ASSERT_FALSE(editor->loadPreset(e));
             fs::remove(gone.path);
             editor->stepPreset(-1);
             ASSERT_EQ(o.session.name, "A");
         },
         {"Could not load 3 presets:", "\"D Locked\": Not a regular file."}},
        {"the star of a preset gone",
         "display_star",
         [&] {
             makePreset("Pads/B Gone", 2);
             ASSERT_FALSE(editor->loadPreset(gone));
             fs::remove(gone.path);
             const kit::Bounds b = display.boundsInWindow();
             click(kit::Point{b.right() - (zorvalinth::PresetDisplay::kArrowWidth +
                                           zorvalinth::PresetDisplay::kStarWidth / 2) *
                                              display.scale(),
                              b.y + b.height / 2});
         },
         {"Could not change the favourite:", "\"B Gone\": No such file or directory."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.fail();
        clock.advanceMs(200); // faded in
        editor->tick();
        ASSERT_TRUE(display.failureShown());
        for (const float dpi : {1.0f, 2.0f}) {
            SCOPED_TRACE(dpi);
            const kit::Bitmap shot = shotAt(dpi, c.shot);
            EXPECT_EQ(display.failureRows(), c.rows);
            const kit::Bounds b = display.boundsInWindow();
            const float s = display.scale();
            const float left = b.x + 28 * s, right = b.right() - 28 * s; // inside the dividers
            const Ink ink = inkOf(shot, dpi, display);
            EXPECT_GE(std::min(ink.warmFirst, ink.greyFirst), left - 0.5f);
            EXPECT_LE(std::max(ink.warmLast, ink.greyLast), right + 0.5f);
            EXPECT_EQ(ink.warmBelow + ink.greyAbove, 0) << "each on its line";
            // Each line as wide as its whole words: drawn whole.
            const kit::Font font = zorvalinth::makeFont(ovclap::FontWeight::Regular, 11, 1);
            EXPECT_NEAR(ink.warmLast - ink.warmFirst, font.stringWidth(c.rows[0]) * s, 2 * s);
            EXPECT_NEAR(ink.greyLast - ink.greyFirst, font.stringWidth(c.rows[1]) * s, 2 * s);
        }
        editor->setDpiScale(1);
    }
}

// A hover is no action: a failure the preset display tells (the user's default preset that could
// not be read as the editor opens, a preset the arrows passed over) is neither covered nor
// cleared by the pointer passing over a choice control or resting on one, whichever comes first,
// at the display's scale 1 and 2. Only the next action (a page chosen) takes it away.
TEST_F(EditorPresets, AHoverOverAChoiceLeavesAFailureInThePresetDisplay) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    const auto a = makePreset("A", 1);
    writeText(library() / "B.ovpreset", "");
    const std::string unreadDefault = "Could not load \"Default\": Not a Zorvalinth preset.";
    const std::string passedOver = "Could not load \"B\": Not a Zorvalinth preset.";
    for (const float dpi : {1.0f, 2.0f}) {
        SCOPED_TRACE(dpi);
        o.session.update(o.rig, o.gestures, "Init", {});
        o.session.unread = {
            make_error_code(zorvalinth::PresetFileProblem::NotAPreset), "Default", {}};
        o.rig.viewPanel = zorvalinth::PanelId::Synthesizer; // opens there, a choice under it
        editor = o.makeEditor();
        editor->setDpiScale(dpi);
        zorvalinth::TopBar& bar = editor->topBar();
        const zorvalinth::PresetDisplay& display = bar.display();
        // The first choice control of the page, and a point over one of its dots.
        zorvalinth::DotGroup* choice = nullptr;
        const std::function<void(kit::Frame&)> find = [&](kit::Frame& frame) {
            for (kit::Frame* child : frame.children()) {
                if (auto* dots = dynamic_cast<zorvalinth::DotGroup*>(child);
                    dots && dots->onHover && dots->isShowing() && !choice)
                    choice = dots;
                find(*child);
            }
        };
        find(editor->page(zorvalinth::PanelId::Synthesizer));
        ASSERT_NE(choice, nullptr);
        kit::Point over;
        const kit::Bounds b = choice->boundsInWindow();
        for (float y = b.y; y < b.bottom() && choice->hovered() < 0; y += 1)
            for (float x = b.x; x < b.right() && choice->hovered() < 0; x += 1)
                editor->handleMouseMove(over = {x, y});
        ASSERT_GE(choice->hovered(), 0);
        const kit::Point away{1, editor->height() - 1};
        const auto settle = [&] {
            clock.advanceMs(200); // past the display's fade
            editor->tick();
        };
        const auto told = [&](const std::string& failure) {
            settle();
            EXPECT_EQ(bar.failureText(), failure);
            const Ink ink = inkOf(shotAt(dpi, "hover_failure"), dpi, display);
            EXPECT_GT(ink.warmAbove, 0) << "what failed, on the upper line";
            EXPECT_GT(ink.greyBelow, 0) << "why, on the lower line";
            EXPECT_EQ(ink.warmBelow + ink.greyAbove, 0) << "no choice's name and value";
        };
        told(unreadDefault); // the pointer rests on the choice as the editor opens
        editor->handleMouseMove(away);
        told(unreadDefault);
        editor->setPage(zorvalinth::PanelId::Synthesizer); // an action: the failure goes
        EXPECT_EQ(bar.failureText(), "");

        editor->handleMouseMove(over); // now the choice shows in the display...
        settle();
        EXPECT_FALSE(display.touchedValue().empty()) << "the choice's value shows";
        ASSERT_FALSE(editor->loadPreset(a));
        editor->stepPreset(1); // ...until a step passes over a preset it cannot read
        editor->handleMouseMove(away);
        told(passedOver);
        editor.reset();
    }
}

// A preset that cannot be read, chosen in the browser: a damaged or empty file, a FIFO or a
// folder in its place, one gone since the library was listed, one the user may not read. The
// browser's line and the preset display say which and why, the sound and the session stay as
// they were, and a double click leaves the browser open to read it.
TEST_F(EditorPresets, APresetThatCannotBeReadIsToldInTheBrowserAndTheDisplay) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    const fs::path odd = library() / "Odd";
    const auto at = [&](const std::string& name) { return odd / (name + ".ovpreset"); };
    writeText(at("Broken"), "<?xml version=\"1.0\"?>\n<UnitSettings PresetName=\"Broken\">\n");
    writeText(at("Empty"), "");
    ASSERT_EQ(::mkfifo(at("Fifo").c_str(), 0644), 0);
    writeText(at("Folder"), "");
    writeText(at("Gone"), "");
    makePreset("Odd/Locked", 7);
    fs::permissions(at("Locked"), fs::perms::none);
    fs::permissions(home.path(), fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    open();
    o.rig.setValue(param::kMaster, 42);
    editor->openPresetBrowser();
    ovclap::PresetBrowser& browser = editor->browser();
    fs::remove(at("Folder")); // listed as a preset, a folder since
    fs::create_directory(at("Folder"));
    fs::remove(at("Gone"));
    click(row(0, "Odd"));
    const struct {
        const char* name;
        std::function<bool()> prepare; // of the process that loads
        const char* reason;
    } cases[] = {
        {"Broken", [] { return true; }, "Not a Zorvalinth preset"},
        {"Empty", [] { return true; }, "Not a Zorvalinth preset"},
        {"Fifo", [] { return true; }, "Not a regular file"},
        {"Folder", [] { return true; }, "Is a folder"},
        {"Gone", [] { return true; }, "No such file or directory"},
        {"Locked", zvtest::becomePlainUser, "Permission denied"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string seen = zvtest::inChild(c.prepare, [&] {
            const kit::Bounds r = row(1, c.name);
            editor->handleMouseDown({r.x + 20, r.y + r.height / 2}); // a double click
            editor->handleMouseUp({r.x + 20, r.y + r.height / 2});
            editor->handleMouseDown({r.x + 20, r.y + r.height / 2});
            editor->handleMouseUp({r.x + 20, r.y + r.height / 2});
            clock.advanceMs(500);
            editor->tick();
            return std::string(browser.isVisible() ? "open" : "closed") + " | " +
                   browser.statusText() + " | " + editor->topBar().failureText() + " | " +
                   o.session.name + " " + std::to_string(int(master()));
        });
        const std::string said =
            "Could not load \"" + std::string(c.name) + "\": " + c.reason + ".";
        EXPECT_EQ(seen, "open | " + said + " | " + said + " | Init 42");
    }
    const kit::Bounds broken = row(1, "Broken");
    click({broken.x + 20, broken.y + broken.height / 2});
    keepShots("browser_unreadable");
}

// The session follows the preset it holds through a rename or a move in the browser, of the
// preset or of a folder holding it: the display shows its new name, the star marks the file where
// it now is, and the browser's cancel keeps the new place.
TEST_F(EditorPresets, TheSessionFollowsItsPresetRenamedOrMovedInTheBrowser) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    // The rename box of a row, confirmed with a new name.
    const auto rename = [&](int level, const std::string& name, const std::string& to) {
        click(row(level, name));
        click(editor->browser().layout().icons[ovclap::PresetBrowser::kRenameIcon]);
        editor->browser().dialog().field().setText(to);
        editor->handleKeyPress({kit::keys::kReturn, 0, false});
    };
    const struct {
        const char* what;
        std::function<void()> act;
        const char* path; // of the preset afterwards, in the library
    } cases[] = {
        {"the preset renamed", [&] { rename(1, "Organ", "Church Organ"); },
         "Keys/Church Organ.ovpreset"},
        {"the preset dragged into Pads",
         [&] {
             const kit::Bounds from = row(1, "Organ"), to = row(0, "Pads");
             editor->handleMouseDown({from.x + 20, from.y + 5});
             editor->handleMouseMove({from.x + 20, from.y + 11});
             editor->handleMouseMove({to.x + 20, to.y + 5});
             editor->handleMouseUp({to.x + 20, to.y + 5});
         },
         "Pads/Organ.ovpreset"},
        {"its folder renamed", [&] { rename(0, "Keys", "Organs"); }, "Organs/Organ.ovpreset"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(library());
        const auto organ = makePreset("Keys/Organ", 5);
        fs::create_directories(library() / "Pads");
        open();
        ASSERT_FALSE(editor->loadPreset(organ));
        editor->toggleFavorite();
        editor->openPresetBrowser();
        click(row(0, "Keys"));
        clock.advanceMs(500);
        c.act();
        clock.advanceMs(500);
        const fs::path now = library() / c.path;
        ASSERT_TRUE(fs::is_regular_file(now));
        EXPECT_EQ(o.session.path, now);
        EXPECT_EQ(o.session.name, now.stem().string());
        editor->tick();
        EXPECT_EQ(editor->topBar().presetName(), now.stem().string());
        EXPECT_TRUE(editor->topBar().favoriteFilled()) << "the star marks the new place";
        editor->handleKeyPress({kit::keys::kEscape, 0, false}); // the browser's cancel
        ASSERT_FALSE(editor->browser().isVisible());
        EXPECT_EQ(o.session.path, now) << "the place kept for the cancel followed too";
        editor->tick();
        EXPECT_EQ(editor->topBar().presetName(), now.stem().string());
        EXPECT_EQ(master(), 5);
    }
}

// A preset deleted in the browser, by itself or with its folder, leaves the session without a
// file: the star goes, and so it does after the cancel. One removed by another program is not
// marked: the star says why and goes, and the favourites file gains nothing.
TEST_F(EditorPresets, ADeletedPresetLeavesTheSessionWithoutAFile) {
    kit::ManualClock clock;
    const kit::ScopedClock useClock(clock);
    const struct {
        const char* what;
        int level;
        const char* row;
    } cases[] = {{"the preset", 1, "Organ"}, {"its folder", 0, "Keys"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(library());
        const auto organ = makePreset("Keys/Organ", 5);
        open();
        ASSERT_FALSE(editor->loadPreset(organ));
        editor->openPresetBrowser();
        click(row(0, "Keys"));
        clock.advanceMs(500);
        click(row(c.level, c.row));
        click(editor->browser().layout().icons[ovclap::PresetBrowser::kDeleteIcon]);
        editor->handleKeyPress({kit::keys::kReturn, 0, false});
        ASSERT_FALSE(fs::exists(organ.path));
        EXPECT_TRUE(o.session.path.empty());
        editor->handleKeyPress({kit::keys::kEscape, 0, false});
        EXPECT_TRUE(o.session.path.empty()) << "nor does the cancel bring the file back";
        editor->tick();
        EXPECT_FALSE(editor->topBar().favoriteAvailable());
        EXPECT_EQ(editor->topBar().presetName(), "Organ") << "the sound keeps its name";
    }

    const auto bass = makePreset("Bass/B1", 1);
    ASSERT_FALSE(editor->loadPreset(bass));
    editor->tick();
    fs::remove(bass.path);
    const kit::Bounds b = editor->topBar().display().boundsInWindow();
    click(kit::Point{b.right() - 30, b.y + b.height / 2}); // the star
    editor->tick();
    EXPECT_EQ(editor->topBar().failureText(),
              "Could not change the favourite \"B1\": No such file or directory.");
    EXPECT_TRUE(o.session.path.empty());
    EXPECT_FALSE(editor->topBar().favoriteAvailable());
    EXPECT_EQ(zvtest::readFile(library() / "favorites.txt").find("B1"), std::string::npos);
}

// Clipboard text that is no preset, pasted into the browser, is refused on its line.
TEST_F(EditorPresets, APasteThatIsNoPresetIsToldOnTheBrowsersLine) {
    makePreset("User/Default", 0);
    open();
    editor->openPresetBrowser();
    ovclap::PresetBrowser& browser = editor->browser();
    click(row(0, "User"));
    browser.setClipboardText("Dear diary, today I made a bass.");
    editor->handleKeyPress({'v', kit::kModifierControl, false});
    EXPECT_EQ(browser.statusText(), "Could not paste into \"User\": Not a Zorvalinth preset.");
    EXPECT_EQ(browser.column(1).rowCount(), 1) << "nothing written";
    keepShots("paste_no_preset");
}

// ---- the settings page's Save ----

// Save where the settings file cannot be written: a folder has its name (as root too), a full
// disk and a folder the user may not write. Beside the button, in the page's red outline, the
// page says so and why until a Save succeeds; a Save with the values unchanged writes them all
// the same, so the one after a failure is not taken for no change.
TEST_F(EditorPresets, ASettingsSaveThatFailsSaysWhyBesideTheButtonAndEverySaveWrites) {
    ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
    const fs::path file = o.globals.path();
    open();
    editor->setPage(zorvalinth::PanelId::Settings);
    zorvalinth::SettingsPanel& settings = editor->settings();
    const auto save = [&] {
        const kit::Bounds b = settings.saveButton().boundsInWindow();
        editor->handleMouseDown({b.x + b.width / 2, b.y + b.height / 2});
        editor->handleMouseUp({b.x + b.width / 2, b.y + b.height / 2});
        return settings.saveNote();
    };

    fs::create_directories(file);
    EXPECT_EQ(save(), "The settings file is a folder; the default settings are used.");
    for (const float dpi : {1.0f, 2.0f}) {
        SCOPED_TRACE(dpi);
        const kit::Bitmap shot = shotAt(dpi, "settings_save_failure");
        const float s = editor->uiScale();
        const kit::Bounds box = zorvalinth::SettingsPanel::saveNoteBox();
        const kit::Point page = settings.positionInWindow();
        const auto at = [&](float x, float y) {
            return shot.pixel(int((page.x + x * s) * dpi), int((page.y + y * s) * dpi)) & 0xffffffu;
        };
        const float middle = box.y + box.height / 2;
        EXPECT_EQ(at(box.x + 0.5f / s, middle), 0xc24444u) << "the outline's left edge";
        EXPECT_EQ(at(box.right() - 0.5f / s, middle), 0xc24444u) << "... and its right edge";
        int ink = 0;
        for (float x = box.x + 6; x < box.x + 120; x += 0.5f)
            ink += at(x, middle) == 0xdcdcdcu;
        EXPECT_GT(ink, 0) << "the reason in the page's text colour";
    }
    editor->setDpiScale(1);

    fs::remove(file);
    EXPECT_EQ(save(), "") << "the same values, written once the cause is gone";
    ASSERT_TRUE(fs::is_regular_file(file));
    ovclap::Globals written;
    ASSERT_FALSE(written.load(zorvalinth::kPresetProduct));
    EXPECT_EQ(written.values(), o.globals.values());
    const std::string saved = zvtest::readFile(file);

    // A file-size limit stands in for a full disk; root becomes nobody, who may not write the
    // folder, as a plain user may not write one made read-only.
    fs::permissions(home.path(),
                    fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec,
                    fs::perm_options::add);
    fs::permissions(file.parent_path(), fs::perms::owner_write, fs::perm_options::remove);
    const struct {
        const char* what;
        std::function<bool()> prepare;
        const char* said;
    } cases[] = {
        {"a full disk", zvtest::fileSizeLimit(16), "Settings not saved: File too large"},
        {"a read-only folder", zvtest::becomePlainUser, "Settings not saved: Permission denied"},
    };
    // A value the file lacks (oversampling 2x), so that the Save has something to write.
    o.rig.setValue(1001, 1);
    for (const auto& c : cases)
        EXPECT_EQ(zvtest::inChild(c.prepare, save), c.said) << c.what;
    fs::permissions(file.parent_path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(zvtest::readFile(file), saved) << "the file as it was";
    for (const auto& entry : fs::directory_iterator(file.parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".zv-staged-"), std::string::npos)
            << "no temporary left";
}

// A settings file that cannot be read (a FIFO, a folder or a file too large in its place) is
// told beside the settings page's Save in the words of the plug-in's log, at the display's scale
// 1 and 2; a setting chosen then is not written over it and is told the same way, until the
// file is gone.
TEST_F(EditorPresets, ASettingsFileThatCannotBeReadIsToldOnTheSettingsPage) {
    const fs::path file = home.productFolder() / "Zorvalinth_globals.txt";
    fs::create_directories(file.parent_path());
    const std::string large =
        "<ZorvalinthGlobals modOpen=\"1\"/>" + std::string(ovclap::Globals::kMaxFileBytes, ' ');
    const struct {
        const char* what;
        std::function<void()> make;
        const char* said;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0); },
         "The settings file is not a regular file; the default settings are used."},
        {"a folder", [&] { fs::create_directory(file); },
         "The settings file is a folder; the default settings are used."},
        {"a file too large", [&] { writeText(file, large); },
         "The settings file is too large; the default settings are used."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(file);
        c.make();
        ASSERT_TRUE(o.globals.load(zorvalinth::kPresetProduct));
        open();
        editor->setPage(zorvalinth::PanelId::Settings);
        zorvalinth::SettingsPanel& settings = editor->settings();
        EXPECT_EQ(settings.saveNote(), c.said);
        for (const float dpi : {1.0f, 2.0f}) {
            const kit::Bitmap shot = shotAt(dpi, "settings_unread_" + std::to_string(&c - cases));
            const float s = editor->uiScale();
            const kit::Bounds box = zorvalinth::SettingsPanel::saveNoteBox();
            const kit::Point page = settings.positionInWindow();
            const float y = page.y + (box.y + box.height / 2) * s;
            const auto at = [&](float x) {
                return shot.pixel(int((page.x + x * s) * dpi), int(y * dpi)) & 0xffffffu;
            };
            EXPECT_EQ(at(box.x + 0.5f / s), 0xc24444u) << dpi << ": in the failure's outline";
            int ink = 0;
            for (float x = box.x + 6; x < box.right() - 6; x += 0.5f)
                ink += at(x) == 0xdcdcdcu;
            EXPECT_GT(ink, 0) << dpi;
        }
        editor->setDpiScale(1);
        const kit::Bounds tooltips = settings.tooltipsSwitch().boundsInWindow();
        editor->handleMouseDown({tooltips.x + 2, tooltips.y + tooltips.height / 2});
        editor->handleMouseUp({tooltips.x + 2, tooltips.y + tooltips.height / 2});
        EXPECT_EQ(settings.saveNote(), c.said) << "a choice not written, in the same words";
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(zvtest::readFile(file), large);
        }
    }
    fs::remove_all(file);
    editor->saveDefaults();
    EXPECT_EQ(editor->settings().saveNote(), "") << "written over: nothing left unread";
    ASSERT_TRUE(fs::is_regular_file(file));
}

// Settings written as they are chosen (the Mod Open and Tooltips switches, the MIDI channel,
// the folder of a loaded tuning) where the settings file cannot be written: beside Save the
// page says so and why, as a failed Save does. The next choice writes the whole store, also
// when it is the same value again (the segment already chosen, a channel picked twice, another
// tuning of the same folder), and the note goes.
TEST_F(EditorPresets, ASettingWrittenAsItIsChosenThatFailsSaysWhyBesideSave) {
    ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
    const fs::path file = o.globals.path();
    zvtest::TempDir tunings;
    for (const char* name : {"a.tun", "b.tun"})
        writeText(tunings.path() / name, "[Tuning]\nnote 69 = 7400\n");
    open();
    editor->setPage(zorvalinth::PanelId::Settings);
    zorvalinth::SettingsPanel& settings = editor->settings();
    const auto press = [&](const zorvalinth::SegmentSwitch& control, float segment, int i) {
        const kit::Bounds b = control.boundsInWindow();
        const kit::Point p{b.x + segment * (float(i) + 0.5f), b.y + b.height / 2};
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    };
    const struct {
        const char* what;
        std::function<void()> fail, retry;
        const char* key;
        std::string written;
    } cases[] = {
        {"Mod Open", [&] { press(settings.modOpenSwitch(), 80, 1); },
         [&] { press(settings.modOpenSwitch(), 80, 0); }, "modOpen", "0"},
        {"Tooltips", [&] { press(settings.tooltipsSwitch(), 44, 0); },
         [&] { press(settings.tooltipsSwitch(), 44, 1); }, "tooltips", "1"},
        {"Mod Open, its chosen segment again", [&] { press(settings.modOpenSwitch(), 80, 1); },
         [&] { press(settings.modOpenSwitch(), 80, 1); }, "modOpen", "1"},
        {"Tooltips, its chosen segment again", [&] { press(settings.tooltipsSwitch(), 44, 0); },
         [&] { press(settings.tooltipsSwitch(), 44, 0); }, "tooltips", "0"},
        {"the MIDI channel", [&] { settings.onMidiChannelChanged(5); },
         [&] { settings.onMidiChannelChanged(5); }, "midiChannel", "5"},
        {"the tuning folder", [&] { editor->applyTuningFile(tunings.path() / "a.tun"); },
         [&] { editor->applyTuningFile(tunings.path() / "b.tun"); }, "tunDir",
         tunings.path().string()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(file);
        fs::create_directory(file);
        c.fail();
        EXPECT_EQ(settings.saveNote(),
                  "The settings file is a folder; the default settings are used.");
        keepShots("setting_failure_" + std::to_string(&c - cases));
        fs::remove(file);
        c.retry();
        EXPECT_EQ(settings.saveNote(), "");
        ovclap::Globals written;
        ASSERT_FALSE(written.load(zorvalinth::kPresetProduct));
        EXPECT_EQ(written.getString(c.key, ""), c.written);
        EXPECT_EQ(written.values(), o.globals.values()) << "the whole store on the disk";
    }
    editor.reset();
    zorvalinth::tooltipsEnabled.store(-1);
    zorvalinth::modOpenMode.store(-1);
}

// The note beside Save tells what became of the last change. A choice that could not be written
// is not written later behind the user's back: the page shows what the file holds, and a resize
// stored afterwards takes the note away; one that cannot be written says so and why.
TEST_F(EditorPresets, TheSaveNoteTellsTheLastChangeAndARefusedChoiceIsNotWrittenLater) {
    ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
    const fs::path file = o.globals.path();
    open();
    editor->setPage(zorvalinth::PanelId::Settings);
    zorvalinth::SettingsPanel& settings = editor->settings();
    // A resize as the plug-in makes it: the editor takes the size, the plug-in stores it.
    const auto resize = [&](int width) {
        editor->resizeFromGrip(width);
        (void)o.globals.setUiSize(int(editor->width()), int(editor->height()), 100);
        editor->tick();
        return settings.saveNote();
    };

    fs::remove(file);
    fs::create_directory(file);
    settings.modOpenSwitch().onSelect(1);
    ASSERT_EQ(settings.saveNote(), "The settings file is a folder; the default settings are used.");
    fs::remove(file);
    EXPECT_EQ(resize(900), "") << "the resize is stored";
    ovclap::Globals written;
    ASSERT_FALSE(written.load(zorvalinth::kPresetProduct));
    EXPECT_EQ(written.getString("modOpen", "none"), "none") << "the user was told: not saved";
    EXPECT_EQ(written.getString("uiWidth", ""), "900");

    fs::remove(file);
    fs::create_directory(file);
    EXPECT_EQ(resize(1000), "The settings file is a folder; the default settings are used.")
        << "a failed resize is told";
    fs::remove(file);
    EXPECT_EQ(resize(1100), "");
    editor.reset();
    zorvalinth::modOpenMode.store(-1);
}

// ---- tuning files ----

struct EditorTuning : EditorPresets {
    zvtest::TempDir files;
    ovos::FileDialogRequest request;
    zorvalinth::FileDialogRunner::Pick pick;
    int asked = 0;

    void SetUp() override {
        ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
        open();
        editor->fileDialog().hook = [this](const ovos::FileDialogRequest& r,
                                           zorvalinth::FileDialogRunner::Pick p) {
            ++asked;
            request = r;
            pick = std::move(p);
        };
    }
    fs::path tuning(const std::string& name, const std::string& text) {
        writeText(files.path() / name, text);
        return files.path() / name;
    }
    // The settings page's "Load"; the dialog opens at the next tick.
    void askForDialog() {
        dynamic_cast<zorvalinth::SettingsPanel&>(editor->page(zorvalinth::PanelId::Settings))
            .onLoadTuning();
        editor->tick();
    }
};

TEST_F(EditorTuning, APickLoadsTheTuningAndRemembersItsFolder) {
    askForDialog();
    ASSERT_EQ(asked, 1);
    EXPECT_EQ(request.title, "Load Tuning");
    EXPECT_EQ(request.filterName, "AnaMark tuning");
    EXPECT_EQ(request.filterPattern, "tun");
    EXPECT_TRUE(request.defaultFolder.empty());

    pick(tuning("fourth.tun", "[Tuning]\nnote 69 = 7400\n"));
    EXPECT_TRUE(o.rig.tuningActive());
    EXPECT_EQ(o.rig.externalTuning().path, (files.path() / "fourth.tun").string());
    EXPECT_EQ(o.globals.getString("tunDir", ""), files.path().string());
    EXPECT_EQ(editor->settings().tuningError(), "");

    askForDialog();
    EXPECT_EQ(request.defaultFolder, files.path()) << "opens where the last one was";

    editor->clearTuning();
    EXPECT_FALSE(o.rig.tuningActive());
}

TEST_F(EditorTuning, ABadFileIsReportedOnTheSettingsPageAndChangesNothing) {
    auto& settings =
        dynamic_cast<zorvalinth::SettingsPanel&>(editor->page(zorvalinth::PanelId::Settings));
    askForDialog();
    pick(tuning("empty.tun", ""));
    EXPECT_FALSE(o.rig.tuningActive());
    EXPECT_TRUE(settings.tuningError().starts_with("Could not load empty.tun: "))
        << settings.tuningError();
    EXPECT_EQ(o.globals.getString("tunDir", ""), "");
    settings.onClearTuning();
    EXPECT_EQ(settings.tuningError(), "") << "cleared with the tuning";
}

TEST_F(EditorTuning, AStoredFolderThatIsNoDirectoryIsNotOffered) {
    (void)o.globals.setString("tunDir", (files.path() / "gone").string());
    askForDialog();
    EXPECT_TRUE(request.defaultFolder.empty());
    (void)o.globals.setString("tunDir", tuning("file.tun", "x").string());
    askForDialog();
    EXPECT_TRUE(request.defaultFolder.empty()) << "a file is no start folder";
}

TEST_F(EditorTuning, APickArrivingAfterTheEditorClosedDoesNothing) {
    askForDialog();
    const fs::path file = tuning("late.tun", "[Tuning]\nnote 60 = 6100\n");
    editor.reset();
    pick(file);
    EXPECT_FALSE(o.rig.tuningActive());
}

TEST_F(EditorTuning, SaveStoresTheGlobalSettingsAndTheTuningAsDefaults) {
    o.rig.setValue(param::kOversampling, 2);
    o.rig.setValue(param::kPitchBendRange, 7);
    o.rig.setValue(8000, 21);
    askForDialog();
    pick(tuning("fourth.tun", "[Tuning]\nnote 69 = 7400\n"));
    dynamic_cast<zorvalinth::SettingsPanel&>(editor->page(zorvalinth::PanelId::Settings))
        .onSaveDefaults();
    EXPECT_EQ(o.globals.getInt("oversampling", -1), 2);
    EXPECT_EQ(o.globals.getInt("pitchbendOverrideAmount", -1), 7);
    EXPECT_EQ(o.globals.getInt("cc1", -1), 21);
    EXPECT_EQ(o.globals.getInt("eyeCandy", -1), editor->web().level());
    EXPECT_EQ(o.globals.getString("tunFile", ""), (files.path() / "fourth.tun").string());
    editor->clearTuning();
    editor->saveDefaults();
    EXPECT_EQ(o.globals.getString("tunFile", "x"), "");
}

// The real dialog runner with zenity stood in for by a script on PATH.
struct FakeZenity : EditorTuning {
    zvtest::TempDir bin;
    std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";

    void SetUp() override {
        open();
        setenv("PATH", bin.path().c_str(), 1);
    }
    void TearDown() override { setenv("PATH", oldPath.c_str(), 1); }
    // PATH holds only the fake, so the script names every other program by its full path.
    void installZenity(const std::string& body) {
        const fs::path script = bin.path() / "zenity";
        writeText(script, "#!/bin/sh\n" + body);
        chmod(script.c_str(), 0755);
    }
    // Ticks until the dialog has answered.
    void waitForAnswer() {
        for (int i = 0; i < 2000 && editor->fileDialog().isOpen(); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            editor->tick();
        }
        ASSERT_FALSE(editor->fileDialog().isOpen());
    }
};

// The dialog answers only once the test says so (or after ten seconds): a tick that waited for
// the user would find it answered.
TEST_F(FakeZenity, TheChosenFileArrivesWithoutBlockingTheTick) {
    const fs::path file = tuning("pick me.tun", "[Tuning]\nnote 69 = 7400\n");
    const fs::path answer = files.path() / "answer";
    installZenity("printf '%s\\n' \"$@\" > '" + (files.path() / "args").string() + "'\n" +
                  "i=0; while [ ! -e '" + answer.string() +
                  "' ] && [ $i -lt 200 ]; do /bin/sleep 0.05; i=$((i + 1)); done\n" + "echo '" +
                  file.string() + "'\n");
    editor->requestTuningDialog();
    editor->tick();
    EXPECT_TRUE(editor->fileDialog().isOpen()) << "the tick does not wait for the user";
    writeText(answer, "");
    waitForAnswer();
    EXPECT_TRUE(o.rig.tuningActive());
    EXPECT_EQ(o.rig.externalTuning().path, file.string());
    EXPECT_EQ(zvtest::readFile(files.path() / "args"),
              "--file-selection\n--title=Load Tuning\n--file-filter=AnaMark tuning | *.tun\n");
}

TEST_F(FakeZenity, CancellingShowsNoErrorAndChangesNothing) {
    installZenity("exit 1\n");
    editor->requestTuningDialog();
    editor->tick();
    waitForAnswer();
    EXPECT_FALSE(o.rig.tuningActive());
    EXPECT_EQ(editor->settings().tuningError(), "");
}

TEST_F(FakeZenity, WithoutZenityTheSettingsPageGetsAnError) {
    editor->requestTuningDialog();
    editor->tick();
    EXPECT_FALSE(editor->fileDialog().isOpen());
    EXPECT_NE(editor->settings().tuningError().find("zenity"), std::string::npos)
        << editor->settings().tuningError();
}

TEST_F(FakeZenity, ClosingTheEditorEndsADialogStillOpen) {
    installZenity("exec /bin/sleep 30\n");
    editor->requestTuningDialog();
    editor->tick();
    ASSERT_TRUE(editor->fileDialog().isOpen());
    const auto start = std::chrono::steady_clock::now();
    editor.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

} // namespace
