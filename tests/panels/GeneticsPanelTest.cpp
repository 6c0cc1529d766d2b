#include "panels/GeneticsPanel.h"
#include "editor/EditorFixture.h"
#include "editor/PanelId.h"
#include "platform/gui/graphics/bitmap.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zorvalinth::GestureLoop;
using zorvalinth::PanelId;
using zorvalinth::PerformSurface;

zorvalinth::GeneticsPanel& geneticsPage(zorvalinth::ZorvalinthEditor& editor) {
    return dynamic_cast<zorvalinth::GeneticsPanel&>(editor.page(PanelId::Genetics));
}

TEST(GeneticsPanel, OwnsTheSurfaceAndForwardsItsChoiceList) {
    zvtest::EditorObjects o;
    zorvalinth::GeneticsPanel page(o.rig, o.gestures);
    page.setBounds(0, 0, 1080, 588);
    PerformSurface& surface = page.performSurface();
    EXPECT_EQ(surface.parent(), &page);
    EXPECT_TRUE(surface.isVisible()) << "the page's only layer until the genetics overlay";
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
        EXPECT_TRUE(shot.savePng("genetics-page-" + std::to_string(int(s)) + "x.png"));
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
    // A target moved elsewhere (a knob, automation) moves the free node on the next tick.
    o.gestures.chooseTarget(0, 3002);
    o.rig.find(3002)->gestureOverride.store(0.9f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ(surface.coordinate(0), 0.9f);
    editor->setPage(PanelId::Synthesizer);
    o.rig.find(3002)->gestureOverride.store(0.1f);
    editor->timerCallback();
    EXPECT_FLOAT_EQ(surface.coordinate(0), 0.9f);
}

} // namespace
