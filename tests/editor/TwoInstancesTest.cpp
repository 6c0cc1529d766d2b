// Two instances of the plug-in on one machine, each with its editor open, as two tracks of one
// session hold them: what each changes in the files they share (a favourite, a setting) is
// kept, whichever wrote last, and shows in the other once its browser or its Settings page is
// shown again.

#include "EditorFixture.h"
#include "controls/EditorFlags.h"
#include "controls/SegmentSwitch.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"
#include "presets/PresetFile.h"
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
        zorvalinth::tooltipsEnabled.store(-1);
        zorvalinth::modOpenMode.store(-1);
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
    EXPECT_EQ(b.editor->settings().saveProblem(), "");

    EXPECT_EQ(a.editor->settings().modOpenSwitch().selected(), 0) << "until it shows again";
    a.editor->setPage(zorvalinth::PanelId::Synthesizer);
    a.editor->setPage(zorvalinth::PanelId::Settings);
    EXPECT_EQ(a.editor->settings().modOpenSwitch().selected(), 1);
    EXPECT_EQ(a.editor->settings().tooltipsSwitch().selected(), 0);
}

} // namespace
