// The genetics overlay driven through injected clicks: auditions, double-click regrowth, REGEN,
// APPLY and CANCEL with the rig's sound checked after each; toggles, help, what is redrawn, and
// the picture at 1x and 2x.

#include "panels/GeneticsOverlay.h"
#include "controls/EditorFonts.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "genetics/GenomeBridge.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using zorvalinth::GeneticsOverlay;
using zorvalinth::ParameterRig;
using namespace zorvalinth::genetics;

constexpr float kW = 1080, kH = 588; // the Genetics page at the design size

kit::MouseEvent click(kit::Point p, int count = 1) {
    kit::MouseEvent e;
    e.position = e.windowPosition = p;
    e.button = kit::kMouseButtonLeft;
    e.clickCount = count;
    return e;
}

// The live sound as genetics sees it, plus the custom graph, which the Genome leaves out while
// a stock algorithm is chosen.
struct Sound {
    Genome genome;
    uint8_t customEdges, customAudible;

    explicit Sound(const ParameterRig& rig)
        : genome(captureGenome(rig)), customEdges(rig.customEdges.load()),
          customAudible(rig.customAudible.load()) {}
};

void expectSameSound(const Sound& a, const Sound& b) {
    EXPECT_EQ(a.genome.values, b.genome.values);
    ASSERT_EQ(a.genome.routings.size(), b.genome.routings.size());
    for (size_t i = 0; i < a.genome.routings.size(); ++i) {
        EXPECT_EQ(a.genome.routings[i].source, b.genome.routings[i].source) << i;
        EXPECT_EQ(a.genome.routings[i].targetId, b.genome.routings[i].targetId) << i;
        EXPECT_EQ(a.genome.routings[i].depth, b.genome.routings[i].depth) << i;
    }
    EXPECT_EQ(a.genome.graphEdges, b.genome.graphEdges);
    EXPECT_EQ(a.genome.graphAudible, b.genome.graphAudible);
    EXPECT_EQ(a.customEdges, b.customEdges);
    EXPECT_EQ(a.customAudible, b.customAudible);
}

// The rig holds exactly what a Genome holds.
void expectRigSounds(const ParameterRig& rig, const Genome& g) {
    const Genome live = captureGenome(rig);
    EXPECT_EQ(live.values, g.values);
    ASSERT_EQ(live.routings.size(), g.routings.size());
    for (size_t i = 0; i < g.routings.size(); ++i) {
        EXPECT_EQ(live.routings[i].source, g.routings[i].source);
        EXPECT_EQ(live.routings[i].targetId, g.routings[i].targetId);
        EXPECT_EQ(live.routings[i].depth, g.routings[i].depth);
    }
}

class OverlayTest : public ::testing::Test {
protected:
    OverlayTest() {
        // A sound with routings and a custom graph of its own, behind a stock algorithm.
        rig.setValue(zorvalinth::param::kAlgorithm, 4);
        rig.customEdges.store(0b100001);
        rig.customAudible.store(0b1100);
        EXPECT_TRUE(rig.addRouting(3, zorvalinth::param::kFilterFreq));
        EXPECT_TRUE(rig.addRouting(7, zorvalinth::param::kLevel1));
        rig.setRoutingDepth(7, zorvalinth::param::kLevel1, -0.25);
        overlay.setBounds(0, 0, kW, kH);
        overlay.onClose = [this] { ++closed; };
        overlay.onApply = [this](const std::string& name) { applied.push_back(name); };
    }

    // Grows a tree from the live sound and lets every node appear.
    void start() {
        overlay.startTree("Glass Harbour");
        clock.advanceMs(1000);
    }
    void clickNode(int node, int count = 1) {
        overlay.mouseDown(click(overlay.nodeCentre(node), count));
    }
    void press(zorvalinth::PillButton& button) {
        button.mouseDown(click({button.width() / 2, button.height() / 2}));
        button.mouseUp(click({button.width() / 2, button.height() / 2}));
    }
    const Genome& node(int i) { return overlay.tree().nodes()[size_t(i)].genome; }

    kit::ManualClock clock;
    kit::ScopedClock useClock{clock};
    ParameterRig rig;
    GeneticsOverlay overlay{rig, 17, 29};
    int closed = 0;
    std::vector<std::string> applied;
};

TEST_F(OverlayTest, AuditionRegrowRegenAndCancelThroughClicks) {
    const Sound before(rig);
    overlay.startTree("Glass Harbour");
    EXPECT_EQ(overlay.ancestor().name, "Glass Harbour");
    EXPECT_EQ(overlay.tree().nodes()[0].genome.values, before.genome.values);

    // Not yet half shown: a click does nothing.
    clickNode(1);
    EXPECT_EQ(overlay.tree().selected(), 0);
    expectSameSound(Sound(rig), before);

    clock.advanceMs(1000);
    clickNode(3);
    EXPECT_EQ(overlay.tree().selected(), 3);
    expectRigSounds(rig, node(3));
    ASSERT_NE(node(3).values, before.genome.values);

    // A double-click regrows from the node: its copy is the new root, under a new seed.
    const Genome parent = node(2);
    clickNode(2, 2);
    expectRigSounds(rig, parent);
    EXPECT_EQ(overlay.tree().selected(), 0);
    EXPECT_EQ(node(0).values, parent.values);
    EXPECT_EQ(node(0).name, parent.name);
    EXPECT_EQ(node(0).seed, detail::regrownTreeSeed(parent.seed));
    EXPECT_EQ(overlay.ancestor().values, before.genome.values) << "the ancestor stays";

    // REGEN: the ancestor's sound and a tree grown from it.
    clock.advanceMs(1000);
    clickNode(1);
    press(overlay.regenButton());
    expectSameSound(Sound(rig), before);
    EXPECT_EQ(node(0).values, before.genome.values);
    EXPECT_EQ(overlay.tree().selected(), 0);

    // CANCEL after auditioning every node brings back the ancestor exactly.
    clock.advanceMs(1000);
    for (int i = overlay.tree().size() - 1; i > 0; --i)
        clickNode(i);
    press(overlay.cancelButton());
    expectSameSound(Sound(rig), before);
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(applied.empty());
}

TEST_F(OverlayTest, ApplyKeepsTheAuditionedSound) {
    start();
    press(overlay.applyButton()); // the root selected: only closes
    EXPECT_EQ(closed, 1);
    EXPECT_TRUE(applied.empty());

    clickNode(4);
    const Sound chosen(rig);
    press(overlay.applyButton());
    EXPECT_EQ(closed, 2);
    ASSERT_EQ(applied.size(), 1u);
    EXPECT_EQ(applied[0], node(4).name);
    expectSameSound(Sound(rig), chosen);

    overlay.onApply = nullptr; // unset callbacks are skipped
    overlay.onClose = nullptr;
    press(overlay.applyButton());
    press(overlay.cancelButton());
}

// The Genome of a custom-graph child carries its own masks; going back to a stock-algorithm
// ancestor must also put back the custom graph the rig had.
TEST_F(OverlayTest, CancelRestoresTheCustomGraphBehindAStockAlgorithm) {
    const Sound before(rig);
    start();
    Genome custom = node(0);
    custom.set(zorvalinth::param::kAlgorithm, 10);
    custom.graphEdges = 0b000111;
    custom.graphAudible = 0b1000;
    overlay.growTree(custom, 5);
    clock.advanceMs(1000);
    clickNode(0);
    ASSERT_EQ(rig.customEdges.load(), 0b000111);
    press(overlay.cancelButton());
    expectSameSound(Sound(rig), before);
}

TEST_F(OverlayTest, TogglesFlipWithoutTouchingTreeOrRig) {
    start();
    const Sound before(rig);
    const auto shape = overlay.tree().nodes().size();
    const uint64_t seed = node(0).seed;
    for (int c = 0; c < kCategoryCount; ++c) {
        const float y = DescendantTree::togglesTop(kH, 1) + 26 * float(c) + 13;
        overlay.mouseDown(click({80, y}));
        EXPECT_FALSE(overlay.categoryEnabled(c)) << c;
    }
    expectSameSound(Sound(rig), before);
    EXPECT_EQ(overlay.tree().nodes().size(), shape);
    EXPECT_EQ(node(0).seed, seed);
    overlay.mouseDown(click({500, 5})); // empty space
    expectSameSound(Sound(rig), before);

    // Everything off: the next tree has its full shape and no child is moved.
    press(overlay.regenButton());
    EXPECT_GE(overlay.tree().size(), 11);
    for (const GenomeNode& n : overlay.tree().nodes())
        for (const Change& change : n.genome.changes)
            EXPECT_EQ(change.byMove, 0);
}

TEST_F(OverlayTest, HelpUnderThePointer) {
    start();
    const float top = DescendantTree::togglesTop(kH, 1);
    EXPECT_STREQ(overlay.helpAt({60, top + 2 * 26 + 5}).title, "Sub & Noise");
    EXPECT_STREQ(overlay.helpAt({60, top + 7 * 26 + 5}).title, "Voice");
    EXPECT_STREQ(overlay.helpAt(overlay.nodeCentre(2)).title, "Descendant");
    EXPECT_FALSE(overlay.helpAt({600, 10}).hasHelp());
    EXPECT_STREQ(overlay.cancelButton().help.title, "Cancel");
}

// Hosted in a window root: the appear animation asks only for the columns still appearing and
// stops when every node shows; hovering asks only for the node's own area, and moving over the
// same node asks for nothing.
TEST_F(OverlayTest, RedrawsOnlyWhatMoved) {
    kit::ApplicationEditor root;
    root.setBounds(0, 0, kW, kH);
    root.addChild(&overlay);
    kit::Bitmap target{int(kW), int(kH)};
    root.drawPending(target);

    overlay.startTree("Glass Harbour");
    root.drawPending(target); // the first frame, whole
    for (int frame = 0; frame < 40 && root.needsRedraw(); ++frame) {
        clock.advanceMs(16);
        for (const kit::PixelRect& r : root.drawPending(target)) {
            EXPECT_GE(r.x, 0);
            EXPECT_LT(r.right(), int(kW - 98)) << "the buttons never redraw for the animation";
        }
    }
    EXPECT_FALSE(root.needsRedraw()) << "the animation ends once every node shows";

    const kit::Point c = overlay.nodeCentre(2);
    root.handleMouseMove(c);
    EXPECT_EQ(overlay.hoveredNode(), 2);
    const std::vector<kit::PixelRect> drawn = root.drawPending(target);
    ASSERT_FALSE(drawn.empty());
    for (const kit::PixelRect& r : drawn) {
        EXPECT_LE(r.width, 141);
        EXPECT_LE(r.height, 50);
    }
    root.handleMouseMove({c.x + 3, c.y - 2});
    EXPECT_FALSE(root.needsRedraw());
    root.removeChild(&overlay);
}

// Each frame of the appear animation draws only the area it asked for, at 1x and 2x: what the
// window shows then is exactly a whole redraw at that moment (no edge left half grown).
TEST_F(OverlayTest, AppearFramesShowWhatAWholeRedrawShows) {
    for (float density : {1.0f, 2.0f}) {
        kit::ApplicationEditor root;
        root.setDpiScale(density);
        root.setBounds(0, 0, kW, kH);
        root.addChild(&overlay);
        kit::Bitmap shown;
        root.drawPending(shown);
        overlay.startTree("Glass Harbour");
        root.drawPending(shown);
        for (int frame = 0; frame < 40 && root.needsRedraw(); ++frame) {
            clock.advanceMs(16);
            root.drawPending(shown);
            root.redraw();
            kit::Bitmap whole;
            root.drawPending(whole);
            ASSERT_EQ(whole.width(), shown.width());
            const size_t count = size_t(whole.width()) * size_t(whole.height());
            size_t differ = 0;
            for (size_t i = 0; i < count; ++i)
                differ += whole.pixels()[i] != shown.pixels()[i];
            EXPECT_EQ(differ, 0u) << "density " << density << ", frame " << frame;
        }
        root.removeChild(&overlay);
    }
}

// A name wider than its 140-unit box keeps its start and ends in an ellipsis, at any scale; a
// name that fits is drawn whole.
TEST_F(OverlayTest, LongNamesAreShortenedAtTheEnd) {
    const std::string name = "Harpsichord Frightened Beyond All Reason";
    for (const float s : {1.0f, 2.0f}) {
        overlay.setBounds(0, 0, kW * s, kH * s);
        overlay.setScale(s);
        overlay.startTree(name);
        const kit::Font font = zorvalinth::makeFont(ovclap::FontWeight::Regular, 13 * s, 1);
        const std::string label = overlay.nodeLabel(0);
        ASSERT_GT(font.stringWidth(name), 140 * s) << "the fixture must not fit";
        EXPECT_LE(font.stringWidth(label), 140 * s);
        ASSERT_GT(label.size(), 8u);
        EXPECT_EQ(label.substr(label.size() - 3), "\u2026") << s;
        EXPECT_EQ(name.rfind(label.substr(0, label.size() - 3), 0), 0u) << label;
        EXPECT_EQ(overlay.nodeLabel(1), node(1).name) << "short names stay whole";
    }
}

// The tree after a click on node 3, at 1x and 2x, probed at the layout's numbers and saved for a
// person to look at.
TEST_F(OverlayTest, DrawsTheTreeAtOneAndTwoTimes) {
    for (const float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        kit::ApplicationEditor root;
        root.setBounds(0, 0, kW * s, kH * s);
        root.setBackground(kit::Color(0xff404040));
        root.addChild(&overlay);
        overlay.setBounds(0, 0, kW * s, kH * s);
        overlay.setScale(s);
        start();
        clickNode(3);
        overlay.mouseDown(click({80 * s, DescendantTree::togglesTop(kH * s, s) + 13 * s})); // off

        const kit::Bitmap shot = root.renderToBitmap();
        if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
            EXPECT_TRUE(shot.savePng(std::string(dir) + "/genetics-overlay-" +
                                     std::to_string(int(s)) + "x.png"));
        }
        const auto rgb = [&](kit::Point p) { return shot.pixel(int(p.x), int(p.y)) & 0xffffffu; };
        EXPECT_EQ(rgb(overlay.nodeCentre(0)), 0x3fadaeu) << "the root";
        EXPECT_EQ(rgb(overlay.nodeCentre(3)), 0xffc44du) << "the auditioned node";
        EXPECT_EQ(rgb(overlay.nodeCentre(1)), 0x232323u) << "another node";
        const float top = DescendantTree::togglesTop(kH * s, s);
        EXPECT_EQ(rgb({20 * s, top + 13 * s}), 0x333333u) << "Operators switched off";
        EXPECT_EQ(rgb({20 * s, top + 39 * s}), 0xffc44du) << "Oscillator on";
        EXPECT_EQ(rgb({600 * s, 20 * s}), 0x101010u) << "the page dimmed by three quarters";
        root.removeChild(&overlay);
        overlay.mouseDown(click({80 * s, top + 13 * s})); // back on for the next scale
    }
}

} // namespace
