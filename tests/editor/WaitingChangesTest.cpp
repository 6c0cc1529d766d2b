// What the editor shows of a change that finds another program holding its file's lock (a
// setting, the top bar's star, a Save), while it keeps ticking and drawing, and what becomes of
// the change once the lock goes: in the file, or the other program's later choice standing, or
// refused, each said in the user's words.

#include "EditorFixture.h"
#include "controls/EditorFlags.h"
#include "controls/SegmentSwitch.h"
#include "core/ParameterIds.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"
#include "presets/PresetBrowser.h"
#include "presets/PresetFile.h"
#include "support/HeldLock.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

namespace fs = std::filesystem;
using zvtest::HeldLock;

struct WaitingChanges : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock useClock{clock};
    zvtest::ScopedDataHome home;
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor;

    ~WaitingChanges() override {
        editor.reset();
        ovos::dropWaitingChanges();
        zorvalinth::tooltipsEnabled.store(-1);
        zorvalinth::modOpenMode.store(-1);
    }
    fs::path settingsFile() const { return home.productFolder() / "Zorvalinth_globals.txt"; }
    fs::path library() const { return home.productFolder() / "Presets"; }
    void open() {
        ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
        editor = o.makeEditor();
        editor->tick();
    }
    // The editor goes on while the lock is held: its timer ticks (past the 100 ms the waiting
    // changes are tried at) and it draws.
    void carryOn(int ticks = 3) {
        for (int i = 0; i < ticks; ++i) {
            clock.advanceMs(100);
            editor->tick();
            (void)editor->renderToBitmap();
        }
    }
    void pressTooltips(int segment) {
        const kit::Bounds b = editor->settings().tooltipsSwitch().boundsInWindow();
        const kit::Point p{b.x + 44 * editor->uiScale() * (float(segment) + 0.5f),
                           b.y + b.height / 2};
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    }
    ovclap::PresetEntry makePreset(const std::string& name) {
        const fs::path path = library() / "User" / (name + zorvalinth::kPresetExtension);
        fs::create_directories(path.parent_path());
        EXPECT_TRUE(
            zvtest::writePreset(path, {name, "", "", {}}, zorvalinth::ParameterRig(), nullptr));
        return {name, path};
    }
};

// Tooltips Off, chosen while another program holds the settings file; the file held no choice
// of tooltips before. Whatever then becomes of it, the page said for whom it waited and showed
// the choice meanwhile; afterwards it shows what the file holds and says what became of it.
TEST_F(WaitingChanges, ASettingThatWaitedIsInTheFileOrSaidWhyNot) {
    const std::string initial = "<ZorvalinthGlobals modOpen=\"0\"/>\n";
    const struct {
        const char* what;
        // What the other program does while it holds the lock.
        std::function<void(const HeldLock&, const fs::path&)> meanwhile;
        const char* stored; // the file's tooltips afterwards
        int shown;          // the switch afterwards
        std::string note;
    } cases[] = {
        {"the lock goes", [](const HeldLock&, const fs::path&) {}, "0", 0, ""},
        {"the other program turns the tooltips on",
         [](const HeldLock& held, const fs::path&) {
             held.write("<ZorvalinthGlobals modOpen=\"0\" tooltips=\"1\"/>\n");
         },
         "1", 1, "Another program changed this setting since you chose; its choice stands."},
        {"the file is given a second name",
         [](const HeldLock&, const fs::path& file) {
             fs::create_hard_link(file, file.parent_path() / "second name.txt");
         },
         "none", 1,
         "Settings not saved: The file has other names (hard links), which would keep the old "
         "bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.reset();
        fs::remove_all(home.productFolder());
        zvtest::writeFile(settingsFile(), initial);
        open();
        editor->setPage(zorvalinth::PanelId::Settings);
        zorvalinth::SettingsPanel& page = editor->settings();
        {
            HeldLock held(settingsFile());
            pressTooltips(0);
            carryOn();
            EXPECT_EQ(page.saveNote(), "Waiting for " + zvtest::thisProcessHolding() +
                                           " to let go of the settings file; your choice goes "
                                           "in then.");
            EXPECT_EQ(page.tooltipsSwitch().selected(), 0) << "the choice shows while it waits";
            EXPECT_EQ(zorvalinth::tooltipsEnabled.load(), 0) << "... and applies";
            EXPECT_EQ(zvtest::readFile(settingsFile()), initial) << "nothing written";
            c.meanwhile(held, settingsFile());
        }
        carryOn(1);
        ovclap::Globals file;
        ASSERT_FALSE(file.load(zorvalinth::kPresetProduct));
        EXPECT_EQ(file.getString("tooltips", "none"), c.stored);
        EXPECT_EQ(page.tooltipsSwitch().selected(), c.shown);
        EXPECT_EQ(zorvalinth::tooltipsEnabled.load(), c.shown);
        EXPECT_EQ(page.saveNote(), c.note);
        EXPECT_FALSE(ovos::changesWait()) << "nothing kept for later";
    }
}

// A setting refused at once (a file with a second name) is not shown as chosen: the page shows
// what the file holds and says why.
TEST_F(WaitingChanges, ARefusedSettingShowsTheFilesValueAndWhy) {
    zvtest::writeFile(settingsFile(), "<ZorvalinthGlobals tooltips=\"1\"/>\n");
    fs::create_hard_link(settingsFile(), home.productFolder() / "backup.txt");
    open();
    editor->setPage(zorvalinth::PanelId::Settings);
    pressTooltips(0);
    EXPECT_EQ(editor->settings().saveNote(),
              "Settings not saved: The file has other names (hard links), which would keep the "
              "old bytes");
    EXPECT_EQ(editor->settings().tooltipsSwitch().selected(), 1);
    EXPECT_EQ(zorvalinth::tooltipsEnabled.load(), 1);
    EXPECT_EQ(zvtest::readFile(settingsFile()), "<ZorvalinthGlobals tooltips=\"1\"/>\n");
}

// The top bar's star while another program holds the favourites: it shows as set, the preset
// display says for whom it waits, and once the lock goes the favourites are read again: the
// star is in the file and the line goes, or, refused meanwhile, the star shows as the file holds
// it and the display says why.
TEST_F(WaitingChanges, TheStarWaitsVisiblyAndSettlesAsTheFavouritesHoldIt) {
    const ovclap::PresetEntry lead = makePreset("Lead");
    const fs::path favourites = library() / "favorites.txt";
    const struct {
        const char* what;
        bool secondName;
        const char* file;
        bool starred;
        const char* said;
    } cases[] = {
        {"the lock goes", false, "User/Lead.ovpreset\n", true, ""},
        {"the file is given a second name", true, "", false,
         "Could not change the favourite \"Lead\": The file has other names (hard links), which "
         "would keep the old bytes."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        editor.reset();
        zvtest::writeFile(favourites, "");
        fs::remove(library() / "second name.txt");
        open();
        ASSERT_FALSE(editor->loadPreset(lead));
        {
            HeldLock held(favourites);
            editor->toggleFavorite();
            carryOn();
            EXPECT_TRUE(editor->topBar().favoriteFilled()) << "the star shows as set";
            EXPECT_EQ(editor->topBar().failureText(),
                      "Waiting to star \"Lead\": for " + zvtest::thisProcessHolding() + ".");
            EXPECT_EQ(zvtest::readFile(favourites), "");
            if (c.secondName) fs::create_hard_link(favourites, library() / "second name.txt");
        }
        carryOn(1);
        EXPECT_EQ(zvtest::readFile(favourites), c.file);
        EXPECT_EQ(editor->topBar().favoriteFilled(), c.starred);
        EXPECT_EQ(editor->topBar().failureText(), c.said);
    }
}

// The star from the top bar waits; the user opens the browser meanwhile; the star goes in while
// the browser shows. The browser keeps its place and shows the star: it rescans its tree itself,
// whose folders it holds (a rescan under it would leave it drawing freed folders).
TEST_F(WaitingChanges, AStarThatGoesInWhileTheBrowserShowsIsShownThere) {
    const ovclap::PresetEntry lead = makePreset("Lead");
    const fs::path favourites = library() / "favorites.txt";
    zvtest::writeFile(favourites, "");
    open();
    ASSERT_FALSE(editor->loadPreset(lead));
    {
        HeldLock held(favourites);
        editor->toggleFavorite();
        carryOn();
        editor->openPresetBrowser();
        carryOn();
    }
    carryOn(1);
    clock.advanceMs(20);
    kit::runDueTimers(); // the browser's rescan, once the event that asked for it is handled
    (void)editor->renderToBitmap();
    EXPECT_EQ(zvtest::readFile(favourites), "User/Lead.ovpreset\n");
    ovclap::PresetBrowser& browser = editor->browser();
    EXPECT_EQ(browser.detailColumn().path(), lead.path) << "the browser kept its place";
    const ovclap::PresetFolder& root = *browser.openFolders().at(0);
    ASSERT_FALSE(root.folders.empty());
    EXPECT_TRUE(root.folders[0].isVirtual) << "the favourites folder lists the star";
    EXPECT_TRUE(editor->topBar().favoriteFilled());
}

// Save over a preset another program holds: the preset display says the Save waits and for
// whom, the file stays as it was, and once the lock goes the sound is in the file and the
// session follows it (saved, under its name).
TEST_F(WaitingChanges, ASaveWaitsVisiblyAndTheSessionFollowsItOnceIn) {
    const ovclap::PresetEntry lead = makePreset("Lead");
    open();
    ASSERT_FALSE(editor->loadPreset(lead));
    o.rig.setValue(zorvalinth::param::kMaster, 10);
    editor->tick();
    const std::string before = zvtest::readFile(lead.path);
    {
        HeldLock held(lead.path);
        EXPECT_EQ(editor->savePreset(lead.path, "Lead"), ovos::SharedFileProblem::Waiting);
        carryOn();
        EXPECT_EQ(editor->topBar().failureText(),
                  "Waiting to save \"Lead\": for " + zvtest::thisProcessHolding() + ".");
        EXPECT_EQ(zvtest::readFile(lead.path), before);
        EXPECT_EQ(editor->topBar().presetName(), "Lead*") << "not saved yet";
    }
    carryOn(1);
    zorvalinth::ParameterRig saved;
    ASSERT_FALSE(zorvalinth::applyPresetFile(saved, lead.path, nullptr));
    EXPECT_DOUBLE_EQ(saved.find(zorvalinth::param::kMaster)->plain(), 10);
    EXPECT_EQ(editor->topBar().presetName(), "Lead") << "the session follows the Save";
    EXPECT_EQ(editor->topBar().failureText(), "");
}

} // namespace
