// The macro column: macro names typed, committed and followed; the token and module-button
// callbacks; the modulation shown only with the strip; the choice groups' first refresh.

#include "panels/MacroPanel.h"
#include "controls/DotGroup.h"
#include "controls/Knob.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/MacroControl.h"
#include "panels/MacroDot.h"
#include "panels/ModIconButton.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/frame_renderer.h"
#include "platform/gui/ui/text_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using zorvalinth::MacroPanel;
using zorvalinth::ModModule;

// The panel across a 1080-unit window at scale 1, its window taking the keys as the editor does.
struct MacroColumn : ::testing::Test {
    zorvalinth::ParameterRig rig;
    kit::ApplicationEditor window;
    MacroPanel panel{rig};

    void SetUp() override {
        window.setBounds(0, 0, 1080, 200);
        window.setAcceptsKeystrokes(true);
        panel.setBounds(0, 50, 1080, 106);
        window.addChild(&panel);
    }
    kit::TextEditor& field(int i) { return panel.macro(i).nameField(); }
    void type(int i, const std::string& text) {
        const kit::Bounds b = field(i).boundsInWindow();
        window.handleMouseDown({b.x + 5, b.y + 5});
        window.handleMouseUp({b.x + 5, b.y + 5});
        field(i).selectAll();
        window.handleTextInput(text);
    }
    void pressReturn() {
        kit::KeyEvent enter;
        enter.key = kit::keys::kReturn;
        window.handleKeyPress(enter);
    }
};

TEST_F(MacroColumn, NamesCommitOnReturnOrFocusLossAndDefaultNamesAreRemoved) {
    type(0, "Grit");
    pressReturn();
    EXPECT_EQ(rig.displayName(6000), "Grit");
    EXPECT_EQ(window.focusedFrame(), &window) << "return hands the keys back to the window";

    type(1, "Wobble");
    panel.refresh();
    window.handleFocusLost();
    panel.refresh();
    EXPECT_EQ(rig.displayName(6001), "Wobble");

    type(1, "Macro 2");
    pressReturn();
    EXPECT_EQ(rig.customNames().count(6001), 0u);
    panel.refresh();
    EXPECT_EQ(field(1).text(), rig.displayName(6001));
}

TEST_F(MacroColumn, FieldFollowsTheRigOnlyWhileNotEditing) {
    rig.setDisplayName(6002, "Loaded");
    panel.refresh();
    EXPECT_EQ(field(2).text(), "Loaded");
    type(2, "Half");
    panel.refresh();
    rig.setDisplayName(6002, "From host");
    panel.refresh();
    EXPECT_EQ(field(2).text(), "Half");
}

TEST_F(MacroColumn, TokensReportTheirMacroAndButtonsActOnPress) {
    std::vector<int> drops;
    panel.onMacroDrop = [&drops](int i, kit::Point) { drops.push_back(i); };
    for (int i = 0; i < MacroPanel::kMacroCount; ++i) {
        const kit::Point at = panel.tokenCentre(i);
        window.handleMouseDown(at);
        window.handleMouseUp({at.x + 100, at.y - 40});
    }
    EXPECT_EQ(drops, (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(panel.tokenCentre(4).x, 0);
    EXPECT_EQ(panel.tokenCentre(-1).y, 0);

    std::vector<int> kinds;
    panel.onModuleButton = [&kinds](ModModule::Icon kind) { kinds.push_back(kind); };
    for (std::size_t i = 0; i < panel.moduleButtonCount(); ++i) {
        const kit::Bounds b = panel.moduleButton(int(i)).boundsInWindow();
        window.handleMouseDown({b.x + b.width / 2, b.y + b.height / 2});
        EXPECT_TRUE(panel.moduleButton(int(i)).isPressed());
        window.handleMouseUp({b.x + b.width / 2, b.y + b.height / 2});
    }
    EXPECT_EQ(kinds, (std::vector<int>{5, 0, 1, 3, 2, 4}));
}

TEST_F(MacroColumn, HiddenModulationKeepsKnobsAndNames) {
    panel.setModulationVisible(false);
    for (int i = 0; i < MacroPanel::kMacroCount; ++i) {
        EXPECT_FALSE(panel.macro(i).token().isVisible());
        EXPECT_TRUE(panel.macro(i).knob().isShowing());
        EXPECT_TRUE(field(i).isShowing());
    }
    EXPECT_FALSE(panel.moduleButton(0).isVisible());
    panel.setModulationVisible(true);
    EXPECT_TRUE(panel.macro(3).token().isVisible());
}

TEST_F(MacroColumn, RoutedMacrosLightTheirTokens) {
    panel.markConnectedSources({{9, zorvalinth::param::kLevel1, 0.5}});
    EXPECT_FALSE(panel.macro(0).token().isConnected());
    EXPECT_TRUE(panel.macro(1).token().isConnected());
}

TEST_F(MacroColumn, LayoutPlacesTokenOnTheKnobsEdgeAndButtonsBetweenMacrosAndPortamento) {
    const kit::Bounds knob = panel.macro(2).knob().bounds();
    const kit::Point token = panel.tokenCentre(2);
    const kit::Point macro = panel.macro(2).positionInWindow();
    EXPECT_FLOAT_EQ(token.x - macro.x, knob.x + knob.width);
    EXPECT_FLOAT_EQ(macro.x, 52 + 2 * 76.5f);
    const float left = panel.moduleButton(0).bounds().x;
    const float right = panel.moduleButton(5).bounds().right();
    const float macrosEnd = 52 + 3 * 76.5f + 76;
    EXPECT_NEAR(left - macrosEnd, panel.portamentoKnob().bounds().x - right, 1e-3);
    EXPECT_FLOAT_EQ(panel.moduleButton(0).bounds().y, 15.5f);
}

// "Portamento" is wider than its knob: lettered by the panel, it shows past both of the knob's
// edges instead of being cut at them.
TEST_F(MacroColumn, PortamentoNameIsNotCutAtTheKnobsEdges) {
    const kit::Bitmap shot = kit::renderFrame(panel, 1080, 106);
    const kit::Bounds knob = panel.portamentoKnob().bounds();
    const auto litColumns = [&](float from, float to) {
        int lit = 0;
        for (int x = int(from); x < int(to); ++x)
            for (int y = int(knob.y + 55); y < int(knob.y + 70); ++y)
                if ((shot.pixel(x, y) >> 8 & 0xffu) > 0x80u) {
                    ++lit;
                    break;
                }
        return lit;
    };
    EXPECT_GT(litColumns(knob.x - 6, knob.x), 0);
    EXPECT_GT(litColumns(knob.right(), knob.right() + 6), 0);
}

TEST_F(MacroColumn, FirstRefreshSelectsTheCurrentChoicesEvenAtZero) {
    panel.refresh();
    EXPECT_EQ(panel.voiceGroup().selected(), int(rig.find(zorvalinth::param::kVoiceMode)->plain()));
    EXPECT_EQ(panel.rangeGroup().selected(), int(rig.find(zorvalinth::param::kRange)->plain()));
}

} // namespace
