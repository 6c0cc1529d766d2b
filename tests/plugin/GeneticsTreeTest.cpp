// The tree of descendants in the open editor of a plug-in instance, clicked as a user would: a
// node's sound reaches the render, and CANCEL gives back a state equal to the one saved before
// the tree grew.

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "editor/PanelId.h"
#include "editor/ZorvalinthEditor.h"
#include "genetics/GenomeBridge.h"
#include "panels/GeneticsPanel.h"
#include "platform/clap/EventBuilders.h"
#include "platform/gui/graphics/clock.h"
#include "presets/PresetFile.h"
#include "presets/PresetMeta.h"
#include "presets/PresetSession.h"
#include "support/PluginHarness.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using zorvalinth::GeneticsPanel;
using zorvalinth::ParameterRig;
namespace param = zorvalinth::param;

constexpr uint32_t kTreeBlock = 256;

void startNote(zvtest::PluginHarness& p) {
    zvtest::PluginHarness::Events notes;
    notes.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 0.8));
    p.run(kTreeBlock, notes);
    for (int i = 0; i < 8; ++i)
        p.run(kTreeBlock);
}

// A sound of its own: routings in a chosen order and a custom graph kept behind a stock
// algorithm.
void shapeSound(ParameterRig& rig) {
    rig.setValue(param::kAlgorithm, 6);
    rig.setValue(param::kFilterFreq, 2400);
    rig.customEdges.store(0b010011);
    rig.customAudible.store(0b1001);
    ASSERT_TRUE(rig.addRouting(4, param::kFilterFreq));
    ASSERT_TRUE(rig.addRouting(5, param::kLevel1));
    rig.setRoutingDepth(5, param::kLevel1, 0.4);
}

std::vector<float> render(zvtest::PluginHarness& p, int blocks) {
    std::vector<float> out;
    for (int i = 0; i < blocks; ++i) {
        p.run(kTreeBlock);
        out.insert(out.end(), p.buffers[0].begin(), p.buffers[0].end());
    }
    return out;
}

class GeneticsTree : public ::testing::Test {
protected:
    static zvtest::HostOffer guiOffer() {
        unsetenv("DISPLAY");
        zvtest::HostOffer offer;
        offer.gui = offer.timerSupport = offer.posixFdSupport = true;
        return offer;
    }
    ~GeneticsTree() override {
        if (gui) gui->destroy(p->plugin);
    }

    zorvalinth::ZorvalinthEditor& openEditor() {
        gui = static_cast<const clap_plugin_gui_t*>(
            p->plugin->get_extension(p->plugin, CLAP_EXT_GUI));
        EXPECT_TRUE(gui->create(p->plugin, CLAP_WINDOW_API_X11, false));
        zorvalinth::ZorvalinthEditor& editor = *p->object().editor();
        editor.setPage(zorvalinth::PanelId::Genetics);
        return editor;
    }
    GeneticsPanel& page() {
        return dynamic_cast<GeneticsPanel&>(
            p->object().editor()->page(zorvalinth::PanelId::Genetics));
    }
    // A click of the window at a frame's point, a second after the last one (never a double).
    void clickAt(const kit::Frame& frame, kit::Point local) {
        clock.advanceMs(1000);
        const kit::Point origin = frame.positionInWindow();
        p->object().editor()->handleMouseDown({origin.x + local.x, origin.y + local.y});
        p->object().editor()->handleMouseUp({origin.x + local.x, origin.y + local.y});
    }
    void clickButton(const kit::Frame& button) {
        clickAt(button, {button.width() / 2, button.height() / 2});
    }
    void clickNode(int node) { clickAt(page().overlay(), page().overlay().nodeCentre(node)); }

    zvtest::ScopedDataHome home;
    kit::ManualClock clock;
    kit::ScopedClock useClock{clock};
    std::unique_ptr<zvtest::PluginHarness> p =
        std::make_unique<zvtest::PluginHarness>(kTreeBlock, 48000.0, guiOffer());
    const clap_plugin_gui_t* gui = nullptr;
};

TEST_F(GeneticsTree, CancelGivesBackTheStateSavedBeforeTheTreeGrew) {
    shapeSound(p->object().rig());
    zorvalinth::ZorvalinthEditor& editor = openEditor();
    startNote(*p);
    const std::vector<uint8_t> before = p->saveState();
    ASSERT_EQ(p->saveState(), before) << "a state saved twice is the same";

    clickButton(page().geneticsButton());
    ASSERT_TRUE(page().overlay().isShowing());
    // Every node auditioned, then a second tree grown from a grandchild by a double-click, and
    // its nodes auditioned too.
    for (int i = 1; i < page().overlay().tree().size(); ++i)
        clickNode(i);
    page().overlay().mouseDown([&] {
        kit::MouseEvent e;
        e.position = page().overlay().nodeCentre(5);
        e.clickCount = 2;
        return e;
    }());
    for (int i = 1; i < page().overlay().tree().size(); ++i)
        clickNode(i);
    p->run(kTreeBlock);
    ASSERT_NE(p->saveState(), before);

    clickButton(page().overlay().cancelButton());
    EXPECT_FALSE(page().overlay().isVisible());
    p->run(kTreeBlock);
    EXPECT_EQ(p->saveState(), before);
    (void)editor;
}

// The render after a click on a node equals that of an instance given the node's sound directly,
// and differs from the sound that went on unchanged.
TEST_F(GeneticsTree, AClickOnANodeChangesTheRenderToThatChild) {
    zvtest::PluginHarness same(kTreeBlock, 48000.0), unchanged(kTreeBlock, 48000.0);
    for (zvtest::PluginHarness* h : {p.get(), &same, &unchanged}) {
        shapeSound(h->object().rig());
        startNote(*h);
    }
    openEditor();
    clickButton(page().geneticsButton());
    bool heardAChange = false;
    for (int node = 1; node <= 3; ++node) {
        SCOPED_TRACE(node);
        clickNode(node);
        zorvalinth::genetics::applyGenome(same.object().rig(),
                                          page().overlay().tree().nodes()[size_t(node)].genome);
        const std::vector<float> clicked = render(*p, 16);
        EXPECT_EQ(clicked, render(same, 16));
        heardAChange |= clicked != render(unchanged, 16);
    }
    EXPECT_TRUE(heardAChange);
}

// A preset the host loads while the tree shows becomes the ancestor of a new tree at the editor's
// next tick, so CANCEL afterwards keeps the loaded sound rather than the one before it.
TEST_F(GeneticsTree, AHostPresetLoadRegrowsAShowingTree) {
    zvtest::TempDir dir;
    const auto path = dir.path() / "Deep Reed.zvpreset";
    {
        ParameterRig rig;
        rig.setValue(param::kFilterFreq, 900);
        ovclap::PresetMeta meta;
        meta.name = "Deep Reed";
        ASSERT_TRUE(zvtest::writePreset(path, meta, rig, nullptr));
    }
    zorvalinth::ZorvalinthEditor& editor = openEditor();
    clickButton(page().geneticsButton());
    clickNode(1);
    ASSERT_TRUE(p->loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, path.c_str()));
    const std::vector<uint8_t> loaded = p->saveState();
    editor.tick();
    EXPECT_EQ(page().overlay().ancestor().name, "Deep Reed");
    EXPECT_EQ(page().overlay().tree().nodes()[0].genome.get(param::kFilterFreq, 0), 900);
    clickNode(2);
    clickButton(page().overlay().cancelButton());
    EXPECT_EQ(p->saveState(), loaded);
    EXPECT_EQ(p->object().presetSession().name, "Deep Reed");
}

} // namespace
