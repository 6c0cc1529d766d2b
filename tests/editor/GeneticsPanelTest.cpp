#include "panels/GeneticsPanel.h"
#include "EditorFixture.h"
#include "controls/ChoiceMenu.h"
#include "core/ParameterIds.h"
#include "editor/PanelId.h"
#include "editor/TopBar.h"
#include "genetics/GenomeBridge.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

using zorvalinth::GestureLoop;
using zorvalinth::PanelId;
using zorvalinth::PerformSurface;

zorvalinth::GeneticsPanel& geneticsPage(zorvalinth::ZorvalinthEditor& editor) {
    return dynamic_cast<zorvalinth::GeneticsPanel&>(editor.page(PanelId::Genetics));
}

// A press and release in the middle of a button, as the window would send them.
void press(zorvalinth::PillButton& button) {
    kit::MouseEvent e;
    e.position = {button.width() / 2, button.height() / 2};
    e.clickCount = 1;
    button.mouseDown(e);
    button.mouseUp(e);
}

TEST(GeneticsPanel, OwnsTheSurfaceAndForwardsItsChoiceList) {
    zvtest::EditorObjects o;
    zorvalinth::GeneticsPanel page(o.rig, o.gestures);
    page.setBounds(0, 0, 1080, 588);
    PerformSurface& surface = page.performSurface();
    EXPECT_EQ(surface.parent(), &page);
    EXPECT_FALSE(surface.isVisible());
    press(page.performButton());
    EXPECT_TRUE(surface.isVisible());
    EXPECT_EQ(surface.bounds().width, 1080.0f);
    EXPECT_EQ(surface.bounds().height, 588.0f);

    surface.openAxisMenu(0); // nobody listens yet: nothing happens
    int asked = 0;
    page.onShowChoiceList = [&](const std::vector<std::string>& items, int selected, kit::Point,
                                std::function<void(int)> pick, float width) {
        ++asked;
        EXPECT_EQ(items.size(), 30u);
        EXPECT_EQ(selected, 0);
        EXPECT_EQ(width, 150.0f);
        pick(21);
    };
    surface.openAxisMenu(2);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(o.gestures.targetId(2), 3002u);
}

// The Genetics page as the editor shows it, with the loop playing node 1 and node 2 held, at 1x
// and 2x: pixels probed at the layout's numbers and the pictures saved for a person to look at.
TEST(GeneticsPanel, PageDrawsTheSurfaceAtOneAndTwoTimes) {
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        zvtest::EditorObjects o;
        o.rig.viewPanel = PanelId::Genetics;
        const auto editor = o.makeEditor();
        editor->setBounds(0, 0, 1080 * s, 750 * s);
        PerformSurface& surface = geneticsPage(*editor).performSurface();
        press(geneticsPage(*editor).performButton());
        ASSERT_TRUE(surface.isShowing());
        surface.aimAxis(0, 21); // Filter Freq
        surface.aimAxis(3, 1);  // macro 1

        // Record node 1 while the transport stands, let it loop, then hold node 2.
        o.gestures.pressRecord();
        const auto block = [&] { o.gestures.process(512, 48000, 120, false, 0, 0, 4); };
        block();
        kit::MouseEvent e;
        e.position = surface.nodeCentre(0);
        surface.mouseDown(e);
        for (int i = 0; i < 400; ++i) {
            e.position = {(100 + float(i)) * s, (150 + 0.5f * float(i)) * s};
            surface.mouseDrag(e);
            block();
        }
        surface.mouseUp(e);
        for (int i = 0; i < 100; ++i)
            block();
        ASSERT_EQ(o.gestures.mode(), GestureLoop::Playing);
        e.position = {800 * s, 120 * s};
        surface.mouseDown(e);
        editor->setPage(PanelId::Genetics);

        const kit::Bitmap shot = editor->renderToBitmap();
        ASSERT_EQ(shot.width(), int(1080 * s));
        if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
            EXPECT_TRUE(shot.savePng(std::string(dir) + "/genetics-page-" + std::to_string(int(s)) +
                                     "x.png"));
        }
        const auto rgb = [&](float x, float y) {
            return shot.pixel(int(x * s), int(y * s)) & 0xffffffu;
        };
        const float top = 56; // the page's top in the window
        // The selectors' fill, the transport bar's amber playhead line (the loop plays), the
        // pad's top-left corner mark, the pressed node 2 at the pointer.
        EXPECT_EQ(rgb(135, top + 588 - 50 + 20), 0x141414u) << "selector 1X";
        const uint32_t line = rgb(27, top + 588 - 72 + 11);
        EXPECT_GT((line >> 16) & 0xff, 0x80u) << "playhead line, amber";
        EXPECT_NE(rgb(14, top + 52.5f), rgb(40, top + 60)) << "corner mark";
        EXPECT_FALSE(surface.isHeld(0));
        EXPECT_TRUE(surface.isHeld(1));
    }
}

TEST(GeneticsPanel, EditorTickRefreshesTheSurfaceOnlyOnItsPage) {
    zvtest::EditorObjects o;
    o.rig.viewPanel = PanelId::Genetics;
    const auto editor = o.makeEditor();
    PerformSurface& surface = geneticsPage(*editor).performSurface();
    press(geneticsPage(*editor).performButton());
    // A target moved elsewhere (a knob, automation) moves the free node on the next tick.
    o.gestures.chooseTarget(0, 3002);
    o.rig.find(3002)->setGestureOverride(0.9f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ(surface.coordinate(0), 0.9f);
    editor->setPage(PanelId::Synthesizer);
    o.rig.find(3002)->setGestureOverride(0.1f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ(surface.coordinate(0), 0.9f);
}

// The two buttons switch the layers; at most one shows. A case: the clicks in order, then the
// layers and lights, and whether the live sound is the tree's ancestor again.
TEST(GeneticsPanel, ButtonsSwitchTheLayers) {
    struct Case {
        const char* clicks; // P = PERFORM, G = GENETICS, a = audition node 1, A = APPLY
        bool surface, tree, performLit, geneticsLit, ancestorSound;
        int applied;
    };
    const Case cases[] = {
        {"", false, false, false, false, true, 0},
        {"P", true, false, true, false, true, 0},
        {"PP", false, false, false, false, true, 0},
        {"PG", false, true, false, true, true, 0},
        {"Ga", false, true, false, true, false, 0},
        {"GaP", true, false, true, false, true, 0},    // the surface takes over: ancestor back
        {"GaG", false, false, false, false, false, 0}, // hidden, the audition stays
        {"GaA", false, false, false, false, false, 1}, // kept
        {"GA", false, false, false, false, true, 0},   // root selected: nothing kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clicks);
        kit::ManualClock clock;
        kit::ScopedClock useClock(clock);
        zvtest::EditorObjects o;
        zorvalinth::GeneticsPanel page(o.rig, o.gestures);
        page.setBounds(0, 0, 1080, 588);
        int names = 0, applied = 0;
        page.currentName = [&] { return ++names, std::string("Brass Engine"); };
        page.onChildApplied = [&](const std::string& name) {
            ++applied;
            EXPECT_EQ(name, page.overlay().tree().nodes()[1].genome.name);
        };
        const auto before = zorvalinth::genetics::captureGenome(o.rig).values;
        for (const char* k = c.clicks; *k; ++k) {
            if (*k == 'P') press(page.performButton());
            if (*k == 'G') press(page.geneticsButton());
            if (*k == 'A') press(page.overlay().applyButton());
            if (*k == 'a') {
                clock.advanceMs(1000);
                kit::MouseEvent e;
                e.position = page.overlay().nodeCentre(1);
                e.clickCount = 1;
                page.overlay().mouseDown(e);
            }
        }
        EXPECT_EQ(page.performSurface().isVisible(), c.surface);
        EXPECT_EQ(page.overlay().isVisible(), c.tree);
        EXPECT_EQ(page.performButton().isActive(), c.performLit);
        EXPECT_EQ(page.geneticsButton().isActive(), c.geneticsLit);
        EXPECT_EQ(zorvalinth::genetics::captureGenome(o.rig).values == before, c.ancestorSound);
        EXPECT_EQ(applied, c.applied);
        if (std::string(c.clicks).find('G') != std::string::npos) {
            EXPECT_EQ(names, 1);
            EXPECT_EQ(page.overlay().ancestor().name, "Brass Engine");
        }
    }
}

TEST(GeneticsPanel, RestartTreeOnlyWhileTheTreeShows) {
    zvtest::EditorObjects o;
    zorvalinth::GeneticsPanel page(o.rig, o.gestures);
    page.setBounds(0, 0, 1080, 588);
    page.restartTree("Hidden");
    EXPECT_EQ(page.overlay().tree().size(), 0);
    press(page.geneticsButton()); // no name provider: the root is "Init"
    EXPECT_EQ(page.overlay().ancestor().name, "Init");
    o.rig.setValue(zorvalinth::param::kFilterFreq, 321);
    page.restartTree("Shown");
    EXPECT_EQ(page.overlay().ancestor().name, "Shown");
    EXPECT_EQ(page.overlay().tree().nodes()[0].genome.get(zorvalinth::param::kFilterFreq, 0), 321);
    EXPECT_EQ(page.overlay().tree().nodes()[0].parent, -1);
}

// The editor's ties: the preset name as the root's, APPLY renaming the patch, a host preset load
// regrowing a showing tree, and the axis selectors' lists in the editor's choice menu.
TEST(GeneticsPanel, EditorDrivesThePage) {
    kit::ManualClock clock;
    kit::ScopedClock useClock(clock);
    zvtest::EditorObjects o;
    o.session.name = "Brass Engine";
    o.rig.viewPanel = PanelId::Genetics;
    const auto editor = o.makeEditor();
    zorvalinth::GeneticsPanel& page = geneticsPage(*editor);
    press(page.geneticsButton());
    ASSERT_TRUE(page.overlay().isShowing());
    EXPECT_EQ(page.overlay().ancestor().name, "Brass Engine");

    // The host loads a preset: the next tick grows the tree from the new sound.
    o.rig.setValue(zorvalinth::param::kFilterFreq, 777);
    o.session.name = "Night Choir";
    ++o.session.hostLoadCount;
    editor->tick();
    EXPECT_EQ(page.overlay().ancestor().name, "Night Choir");
    EXPECT_EQ(page.overlay().tree().nodes()[0].genome.get(zorvalinth::param::kFilterFreq, 0), 777);

    clock.advanceMs(1000);
    kit::MouseEvent e;
    e.position = page.overlay().nodeCentre(2);
    e.clickCount = 1;
    page.overlay().mouseDown(e);
    const std::string kept = page.overlay().tree().nodes()[2].genome.name;
    const kit::Bitmap shot = editor->renderToBitmap();
    if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
        EXPECT_TRUE(shot.savePng(std::string(dir) + "/genetics-tree-in-editor.png"));
    }
    const kit::Point root = page.overlay().nodeCentre(0), chosen = page.overlay().nodeCentre(2);
    const float top = page.y();
    EXPECT_EQ(shot.pixel(int(root.x), int(root.y + top)) & 0xffffffu, 0x3fadaeu);
    EXPECT_EQ(shot.pixel(int(chosen.x), int(chosen.y + top)) & 0xffffffu, 0xffc44du);
    o.session.path = "/presets/Night Choir.zvp";
    press(page.overlay().applyButton());
    EXPECT_EQ(o.session.name, kept);
    EXPECT_TRUE(o.session.path.empty());
    EXPECT_EQ(editor->topBar().presetName(), kept + "*");
    EXPECT_FALSE(page.geneticsButton().isActive());

    // The surface's axis list opens in the editor's menu; a pick aims the axis and closes it.
    press(page.performButton());
    page.performSurface().openAxisMenu(1);
    zorvalinth::ChoiceMenu& menu = editor->choiceMenu();
    ASSERT_TRUE(menu.isVisible());
    EXPECT_EQ(menu.items().size(), 30u);
    ASSERT_TRUE(menu.onChoose);
    menu.onChoose(21);
    EXPECT_FALSE(menu.isVisible());
    EXPECT_EQ(o.gestures.targetId(1), zorvalinth::param::kFilterFreq);
}

} // namespace
