// Two instances of the plug-in on one machine, each with its editor open, as two tracks of one
// session hold them: what each changes in the files they share (a favourite, a setting) is
// kept, whichever wrote last, and shows in the other once its browser or its Settings page is
// shown again. A choice made while another program holds the file's lock waits in the editor,
// which keeps drawing and says for whom, and goes in once the lock comes free.

#include "EditorFixture.h"
#include "controls/EditorFlags.h"
#include "controls/SegmentSwitch.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"
#include "presets/PresetFile.h"
#include "support/HeldLock.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;

struct Instance {
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor;

    Instance() {
        EXPECT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
        o.session.update(o.rig, o.gestures, "Init", {});
        editor = o.makeEditor();
        editor->tick();
    }
    void click(kit::Point p) {
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    }
    // Segment `i` of a switch whose segments are `segment` units wide, pressed with the mouse.
    void press(const zorvalinth::SegmentSwitch& control, float segment, int i) {
        const kit::Bounds b = control.boundsInWindow();
        click({b.x + segment * editor->uiScale() * (float(i) + 0.5f), b.y + b.height / 2});
    }
    // The star of the preset `name` in the browser's column `level`, clicked.
    void star(int level, const std::string& name) {
        ovclap::PresetBrowser& browser = editor->browser();
        const ovclap::PresetFolder& folder = *browser.openFolders().at(std::size_t(level));
        int row = int(folder.folders.size());
        while (folder.presets.at(std::size_t(row) - folder.folders.size()).name != name)
            ++row;
        const ovclap::FolderColumn& column = browser.column(level);
        const kit::Bounds b = column.starBounds(row);
        const kit::Point at = column.positionInWindow();
        click({at.x + b.x + b.width / 2, at.y + b.y + b.height / 2});
    }
    // The favourites the browser's library lists, by name.
    std::vector<std::string> favourites() {
        const ovclap::PresetFolder& root = *editor->browser().openFolders().at(0);
        std::vector<std::string> names;
        if (!root.folders.empty() && root.folders[0].isVirtual)
            for (const ovclap::PresetEntry& preset : root.folders[0].presets)
                names.push_back(preset.name);
        return names;
    }
};

class TwoInstances : public ::testing::Test {
protected:
    ~TwoInstances() override {
        ovos::dropWaitingChanges();
        zorvalinth::tooltipsEnabled.store(-1);
        zorvalinth::modOpenMode.store(-1);
    }
    fs::path settingsFile() const { return home.productFolder() / "Zorvalinth_globals.txt"; }
    // A setting as the file holds it now ("none" where it holds none).
    std::string stored(const std::string& key) const {
        ovclap::Globals file;
        EXPECT_FALSE(file.load(zorvalinth::kPresetProduct));
        return file.getString(key, "none");
    }
    // The Tooltips switch's segment `n` (0 Off, 1 On) and the modulation panels' Long Press.
    static void tooltips(Instance& i, int n) {
        i.press(i.editor->settings().tooltipsSwitch(), 44, n);
    }
    static void longPress(Instance& i) { i.press(i.editor->settings().modOpenSwitch(), 80, 1); }
    // The editor's timer, once the 100 ms the waiting changes are tried at have passed.
    void tickAfterAWhile(Instance& i) {
        clock.advanceMs(100);
        i.editor->tick();
    }
    fs::path library() const { return home.productFolder() / "Presets"; }
    ovclap::PresetEntry makePreset(const std::string& name) {
        const fs::path path = library() / "User" / (name + zorvalinth::kPresetExtension);
        fs::create_directories(path.parent_path());
        zorvalinth::ParameterRig rig;
        EXPECT_TRUE(zvtest::writePreset(path, {name, "", "", {}}, rig, nullptr));
        return {name, path};
    }

    kit::ManualClock clock;
    kit::ScopedClock useClock{clock};
    zvtest::ScopedDataHome home;
};

// B opens its browser; A stars Default from its top bar, then B stars Zed in its browser. The
// file keeps both, B shows both at once, and A shows Zed starred once its browser opens again.
TEST_F(TwoInstances, StarsFromBothAreKeptAndShowWhereTheBrowserOpens) {
    const ovclap::PresetEntry defaultPreset = makePreset("Default");
    makePreset("Zed");
    Instance a;
    Instance b;
    b.editor->openPresetBrowser();
    const kit::Bounds user = b.editor->browser().column(0).rowBounds(0);
    b.click({user.x + 40, user.y + user.height / 2});
    ASSERT_FALSE(a.editor->loadPreset(defaultPreset));
    a.editor->toggleFavorite();
    b.star(1, "Zed");
    clock.advanceMs(20);
    kit::runDueTimers(); // the browser's rescan after a star

    EXPECT_EQ(zvtest::readFile(library() / "favorites.txt"),
              "User/Default.ovpreset\nUser/Zed.ovpreset\n");
    EXPECT_EQ(b.editor->browser().statusText(), "") << "nothing refused";
    EXPECT_EQ(b.favourites(), (std::vector<std::string>{"Default", "Zed"})) << "B follows the file";

    a.editor->openPresetBrowser();
    EXPECT_EQ(a.favourites(), (std::vector<std::string>{"Default", "Zed"}));
    a.editor->tick();
    EXPECT_TRUE(a.editor->topBar().favoriteFilled()) << "A's own star stays";
}

// A turns Tooltips off; then B, whose Settings page showed before, chooses Long Press for the
// modulation panels. The file keeps both; A's page, shown again, shows B's choice.
TEST_F(TwoInstances, SettingsFromBothAreKeptAndShowWhereTheSettingsPageShows) {
    Instance a;
    Instance b;
    b.editor->setPage(zorvalinth::PanelId::Settings);
    a.editor->setPage(zorvalinth::PanelId::Settings);
    a.press(a.editor->settings().tooltipsSwitch(), 44, 0);
    b.press(b.editor->settings().modOpenSwitch(), 80, 1);

    ovclap::Globals file;
    ASSERT_FALSE(file.load(zorvalinth::kPresetProduct));
    EXPECT_EQ(file.getString("tooltips", ""), "0");
    EXPECT_EQ(file.getString("modOpen", ""), "1");
    EXPECT_EQ(b.editor->settings().saveNote(), "");

    EXPECT_EQ(a.editor->settings().modOpenSwitch().selected(), 0) << "until it shows again";
    a.editor->setPage(zorvalinth::PanelId::Synthesizer);
    a.editor->setPage(zorvalinth::PanelId::Settings);
    EXPECT_EQ(a.editor->settings().modOpenSwitch().selected(), 1);
    EXPECT_EQ(a.editor->settings().tooltipsSwitch().selected(), 0);
}

// A Tooltips Off; B Long Press, still showing Tooltips On; A Tooltips On; B Tooltips Off. Each
// choice goes into the file as made, whatever the other instance showed: the file holds Off,
// also once both editors are closed.
TEST_F(TwoInstances, EachSettingGoesInAsChosenWhateverTheOtherShowed) {
    Instance a;
    Instance b;
    a.editor->setPage(zorvalinth::PanelId::Settings);
    b.editor->setPage(zorvalinth::PanelId::Settings);
    tooltips(a, 0);
    longPress(b);
    EXPECT_EQ(b.editor->settings().tooltipsSwitch().selected(), 1) << "B shows what it read";
    tooltips(a, 1);
    tooltips(b, 0);
    a.editor.reset();
    b.editor.reset();
    EXPECT_EQ(stored("tooltips"), "0");
    EXPECT_EQ(stored("modOpen"), "1");
}

// Another program holds the settings file's lock: A's Tooltips Off waits in A, which keeps
// ticking and drawing, shows the choice and says whose lock it waits for, and nothing is
// written. Once the lock goes, A's next tick puts it in. B then turns the tooltips off and on
// again, and A's Long Press after that leaves B's choice standing: A's change went in once,
// and is not written again with A's next one.
TEST_F(TwoInstances, AChoiceWaitsVisiblyForAnotherProgramsLockAndGoesInOnce) {
    ovclap::Globals first;
    ASSERT_FALSE(first.load(zorvalinth::kPresetProduct));
    ASSERT_FALSE(first.setString("tooltips", "1"));
    Instance a;
    Instance b;
    a.editor->setPage(zorvalinth::PanelId::Settings);
    b.editor->setPage(zorvalinth::PanelId::Settings);
    const std::string before = zvtest::readFile(settingsFile());
    const std::string holder = zvtest::thisProcessHolding();
    {
        zvtest::HeldLock other(settingsFile());
        tooltips(a, 0);
        for (int tick = 0; tick < 5; ++tick) {
            tickAfterAWhile(a);
            (void)a.editor->renderToBitmap();
        }
        EXPECT_EQ(a.editor->settings().saveNote(),
                  "Waiting for " + holder +
                      " to let go of the settings file; your choice goes in then.");
        EXPECT_EQ(a.editor->settings().tooltipsSwitch().selected(), 0) << "the choice shows";
        EXPECT_EQ(zvtest::readFile(settingsFile()), before) << "nothing written";
    }
    tickAfterAWhile(a);
    EXPECT_EQ(stored("tooltips"), "0") << "in once the lock went";
    EXPECT_EQ(a.editor->settings().saveNote(), "");

    tooltips(b, 0);
    tooltips(b, 1);
    ASSERT_EQ(stored("tooltips"), "1");
    longPress(a);
    EXPECT_EQ(stored("modOpen"), "1");
    EXPECT_EQ(stored("tooltips"), "1") << "B's later choice stands";
}

} // namespace
