// What the editor does with its children's callbacks, headless: the settings page's choices
// reaching the backdrops, the settings store, the MIDI filter and the rig; a touched or hovered
// control of each child showing in the preset display; the browser closing.

#include "EditorFixture.h"
#include "controls/DotGroup.h"
#include "controls/EditorFlags.h"
#include "controls/Knob.h"
#include "controls/SegmentSwitch.h"
#include "core/ParameterIds.h"
#include "editor/SettingsPanel.h"
#include "editor/TopBar.h"
#include "panels/MacroPanel.h"
#include "panels/StormView.h"
#include "panels/ZorvWeb.h"
#include "presets/PresetFile.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::PanelId;

// ScopedDataHome gives the test its own data location, and SetUp asserts nothing is stored there
// yet. Every value getInt later reads was therefore written by the editor during the test.
struct EditorWiring : ::testing::Test {
    zvtest::ScopedDataHome home;
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor;

    void SetUp() override {
        ASSERT_FALSE(o.globals.load(zorvalinth::kPresetProduct));
        o.session.update(o.rig, o.gestures, "Init", {});
        editor = o.makeEditor();
        editor->tick();
    }
    // The settings switches write the global flags tooltipsEnabled and modOpenMode, so both are
    // put back to -1.
    void TearDown() override {
        editor.reset();
        zorvalinth::tooltipsEnabled.store(-1);
        zorvalinth::modOpenMode.store(-1);
    }
    zorvalinth::SettingsPanel& settings() const { return editor->settings(); }
    kit::Point centreOf(const kit::Frame& frame) const {
        const kit::Bounds b = frame.boundsInWindow();
        return {b.x + b.width / 2, b.y + b.width / 2};
    }
    void press(kit::Point p) {
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    }
    // segment is one segment's width in pixels, and the press lands at its middle: left + segment
    // × (i + 0.5). A width of 48 and i = 2 gives left + 120.
    void pressSegment(const zorvalinth::SegmentSwitch& control, float segment, int i) {
        const kit::Bounds b = control.boundsInWindow();
        press({b.x + segment * (float(i) + 0.5f), b.y + b.height / 2});
    }
};

TEST_F(EditorWiring, EyeCandyChoiceReachesTheWebTheStormAndTheRig) {
    struct Case {
        int level;
        bool stormShown;
    };
    // Level 0 hides the storm on the Genetics and About pages, while levels 1 and 2 show it. The
    // web is never shown on either page.
    for (const Case c : {Case{0, false}, Case{1, true}, Case{2, true}}) {
        editor->setPage(PanelId::Settings);
        pressSegment(settings().eyeCandySwitch(), 48, c.level);
        EXPECT_EQ(editor->web().level(), c.level);
        EXPECT_EQ(editor->storm().level(), c.level);
        EXPECT_EQ(o.rig.visualLevel, c.level);
        EXPECT_FALSE(editor->storm().isVisible()) << "the Settings page shows no storm";
        for (int page : {PanelId::Genetics, PanelId::About}) {
            editor->setPage(page);
            EXPECT_EQ(editor->storm().isVisible(), c.stormShown) << c.level << " on " << page;
            EXPECT_FALSE(editor->web().isVisible());
        }
    }
}

TEST_F(EditorWiring, ChoiceAtLevelZeroHidesTheStormOnItsPageAtOnce) {
    editor->setPage(PanelId::About);
    ASSERT_TRUE(editor->storm().isVisible());
    // Calling onSelect directly hides the storm on the page already showing, without any page
    // change.
    settings().eyeCandySwitch().onSelect(0); // as a pick would, with the About page showing
    EXPECT_FALSE(editor->storm().isVisible());
    EXPECT_EQ(editor->currentPage(), PanelId::About);
}

TEST_F(EditorWiring, SettingsChoicesReachTheStoreTheFlagsTheFilterAndTheRig) {
    editor->setPage(PanelId::Settings);
    pressSegment(settings().modOpenSwitch(), 80, 1);
    EXPECT_EQ(zorvalinth::modOpenMode.load(), 1);
    EXPECT_EQ(o.globals.getInt("modOpen", -1), 1);
    pressSegment(settings().tooltipsSwitch(), 44, 0);
    EXPECT_EQ(zorvalinth::tooltipsEnabled.load(), 0);
    EXPECT_EQ(o.globals.getInt("tooltips", -1), 0);

    struct Channel {
        int chosen, filtered;
    };
    // Channels 0 to 16 pass to the filter as chosen. 17 is stored as chosen but filters and reads
    // back as 0.
    for (const Channel c : {Channel{16, 16}, Channel{0, 0}, Channel{5, 5}, Channel{17, 0}}) {
        settings().onMidiChannelChanged(c.chosen);
        EXPECT_EQ(o.midiFilter.channel.load(), c.filtered) << c.chosen;
        EXPECT_EQ(o.globals.getInt("midiChannel", -1), c.chosen);
        EXPECT_EQ(settings().getMidiChannel(), c.filtered);
    }

    // Pressing segment 1 of the MPE switch sets that parameter's plain value to 1.
    pressSegment(settings().parameterSwitch(zorvalinth::SettingsPanel::Mpe), 44, 1);
    EXPECT_EQ(o.rig.find(param::kMpe)->plain(), 1.0);
}

// A press on a knob of each child shows it in the preset display until the release.
TEST_F(EditorWiring, TouchedKnobsOfEachChildShowInThePresetDisplay) {
    struct Case {
        int page;
        const zorvalinth::Knob* knob;
        const char* name;
    };
    const Case cases[] = {
        {PanelId::Settings, &settings().attackKnob(), "Aftertouch Attack"},
        {PanelId::Settings, &settings().decayKnob(), "Aftertouch Decay"},
        {PanelId::Synthesizer, &editor->macroPanel().masterKnob(), "Master"},
    };
    // The page is set first so the knob is on screen. The press must show its parameter's name in
    // the top bar and the release must clear it.
    for (const Case& c : cases) {
        editor->setPage(c.page);
        const kit::Point at = centreOf(*c.knob);
        editor->handleMouseDown(at);
        EXPECT_EQ(editor->touchedParameter(), c.knob->paramId()) << c.name;
        EXPECT_TRUE(editor->topBar().isShowingTouched()) << c.name;
        EXPECT_EQ(editor->topBar().touchedName(), c.name);
        editor->handleMouseUp(at);
        EXPECT_FALSE(editor->topBar().isShowingTouched()) << c.name;
    }
}

TEST_F(EditorWiring, HoveredChoiceDotsShowTheirLabelUntilThePointerLeaves) {
    zorvalinth::DotGroup& voices = editor->macroPanel().voiceGroup();
    ASSERT_TRUE(voices.onHover);
    // Hovering dot 1 shows the voice-mode display name and the label of choice 1.
    voices.onHover(1);
    EXPECT_TRUE(editor->topBar().isShowingTouched());
    EXPECT_EQ(editor->topBar().touchedName(), o.rig.displayName(param::kVoiceMode));
    EXPECT_EQ(editor->topBar().touchedValue(),
              o.rig.find(param::kVoiceMode)->descriptor->choices.at(1));
    voices.onHover(7); // out of range: as leaving
    EXPECT_FALSE(editor->topBar().isShowingTouched());

    // A knob's touch is not cleared by a hover ending elsewhere.
    editor->touchParameter(param::kMaster);
    voices.onHover(-1);
    EXPECT_TRUE(editor->topBar().isShowingTouched());
    editor->releaseParameter();
}

// The page drawn in the editor under the top bar, at the editor's scale.
TEST_F(EditorWiring, SettingsPageDrawsInThePageArea) {
    editor->setPage(PanelId::Settings);
    const kit::Bitmap shot = editor->renderToBitmap();
    // The picture is saved only when ZV_SHOT_DIR is set.
    if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
        EXPECT_TRUE(shot.savePng(std::string(dir) + "/editor-settings.png"));
    }
    const float s = editor->uiScale();
    // The page area starts 56 px down, below the top bar, so the rule lies 49 px into the page,
    // both scaled by uiScale. Only the RGB bits are compared.
    EXPECT_EQ(shot.pixel(int(200 * s), int((56 + 49) * s)) & 0xffffffu, 0x8c8c8cu)
        << "the first section rule";
}

TEST_F(EditorWiring, TheClosedBrowserHides) {
    editor->browser().setVisible(true);
    // onClose is called directly, as the browser's own close would.
    editor->browser().onClose();
    EXPECT_FALSE(editor->browser().isVisible());
}

} // namespace
