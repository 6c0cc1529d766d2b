// The editor's modulation and algorithm popups in place: where they open, how they close, and
// that presses in the window reach their rows and switches above the scrim.

#include "EditorFixture.h"
#include "core/AlgorithmTable.h"
#include "core/ParameterIds.h"
#include "editor/AlgorithmPopup.h"
#include "editor/ModPopup.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

namespace param = zorvalinth::param;

struct EditorPopups : ::testing::Test {
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor = o.makeEditor();

    void press(kit::Point p) {
        editor->handleMouseDown(p);
        editor->handleMouseUp(p);
    }
    void expectBounds(const kit::Frame& f, kit::Bounds b) {
        EXPECT_FLOAT_EQ(f.bounds().x, b.x);
        EXPECT_FLOAT_EQ(f.bounds().y, b.y);
        EXPECT_FLOAT_EQ(f.bounds().width, b.width);
        EXPECT_FLOAT_EQ(f.bounds().height, b.height);
    }
};

TEST_F(EditorPopups, TheModulationPopupOpensBesideThePointAndStaysInside) {
    ASSERT_FLOAT_EQ(editor->width(), 1080);
    editor->openModPopupForParameter(param::kLevel1, {300, 200}, 0);
    ASSERT_TRUE(editor->modPopup().isVisible());
    expectBounds(editor->modPopup(), {288, 188, 224, 174});
    // Near the right edge it opens to the left; near the bottom it moves up.
    editor->openModPopupForSource(3, {1000, 700});
    expectBounds(editor->modPopup(), {1000 - 200 - 12, 750 - 150 - 12, 224, 174});
    EXPECT_EQ(editor->modPopup().title(), "LFO 1");

    // A press outside the panel, on the scrim, closes it.
    press({50, 50});
    EXPECT_FALSE(editor->modPopup().isVisible());
}

TEST_F(EditorPopups, RoutingsAreRemovedFromTheOpenPopup) {
    ASSERT_TRUE(o.rig.addRouting(3, param::kLevel1));
    ASSERT_TRUE(o.rig.addRouting(1, param::kLevel1));
    editor->openModPopupForParameter(param::kLevel1, {300, 200}, 0);
    editor->tick();
    // Row 0's cross at (89, 66) in the popup.
    press({288 + 89, 188 + 66});
    ASSERT_EQ(o.rig.routings().size(), 1u);
    EXPECT_EQ(o.rig.routings()[0].source, 1);
    EXPECT_TRUE(editor->modPopup().isVisible()) << "the popup stays for more edits";
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        (void)editor->renderToBitmap().savePng(std::string(dir) + "/mod_popup.png");
}

TEST_F(EditorPopups, TheAlgorithmPopupSitsAtItsPlaceAndFollowsChangesMadeElsewhere) {
    editor->showAlgorithmPopup();
    zorvalinth::AlgorithmPopup& popup = editor->algorithmPopup();
    ASSERT_TRUE(popup.isVisible());
    expectBounds(popup, {63.75f - 12, 397 - 12, 306, 251});
    (void)editor->renderToBitmap();
    o.rig.customEdges.store(0x3F);
    o.rig.find(param::kAlgorithm)->setPlain(10);
    editor->tick();
    EXPECT_TRUE(editor->needsRedraw()) << "the refresh saw the new graph";
    // Factory algorithm 1 through the window: its graph is what the engine now reads.
    press({63.75f - 12 + 35 + 10, 397 - 12 + 170});
    EXPECT_EQ(o.rig.find(param::kAlgorithm)->plain(), 0);
    EXPECT_EQ(o.rig.customEdges.load(), zorvalinth::dsp::algorithmRouting(0) & 0xFF);
    if (const char* dir = std::getenv("ZV_SHOT_DIR"))
        (void)editor->renderToBitmap().savePng(std::string(dir) + "/algorithm_popup.png");
    press({63.75f - 12 + 306 - 33, 397 - 12 + 33});
    EXPECT_FALSE(popup.isVisible());
}

} // namespace
