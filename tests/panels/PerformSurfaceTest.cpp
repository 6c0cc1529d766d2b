#include "panels/PerformSurface.h"
#include "core/GestureLoop.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using zorvalinth::GestureLoop;
using zorvalinth::PerformSurface;
using zorvalinth::param::kFilterFreq;
using zorvalinth::param::kLevel1;

constexpr float kW = 1080, kH = 588; // the Genetics page at the design size
constexpr float kPadW = kW - 24, kPadH = kH - 134;
constexpr uint32_t kFrames = 512;
constexpr double kRate = 48000, kTempo = 120;

// A pad position of node coordinates (y = 1 at the top).
kit::Point padPoint(float x, float y) {
    return {12 + kPadW * x, 52 + kPadH * (1 - y)};
}

kit::MouseEvent mouse(kit::Point p, int pointer = 0) {
    kit::MouseEvent e;
    e.position = e.windowPosition = p;
    e.button = kit::kMouseButtonLeft;
    e.pointerId = pointer;
    return e;
}

kit::Point surfaceCentreOf(const kit::Bounds& r) {
    return {r.x + r.width / 2, r.y + r.height / 2};
}

class PerformSurfaceTest : public ::testing::Test {
protected:
    PerformSurfaceTest() { surface->setBounds(0, 0, kW, kH); }

    float override(uint32_t id) { return rig.find(id)->gestureOverride.load(); }
    // One audio block of a free-running loop at 120 BPM, 4/4 (the transport is stopped).
    void block() { loop.process(kFrames, kRate, kTempo, false, 0, 0, 4); }
    void blocksFor(double seconds) {
        for (int i = 0; i < int(std::ceil(seconds * kRate / kFrames)); ++i)
            block();
    }
    // One draw at canvas time `t`, as the kit's display frame would make it.
    void drawAt(double t) {
        kit::Bitmap target{int(kW), int(kH)};
        kit::Canvas canvas(target);
        canvas.setTime(t);
        kit::drawFrameTree(*surface, canvas, {0, 0, kW, kH});
    }
    void press(PerformSurface::Item item) {
        surface->mouseDown(mouse(surfaceCentreOf(surface->itemBounds(item))));
    }
    void releasePress(PerformSurface::Item item) {
        surface->mouseUp(mouse(surfaceCentreOf(surface->itemBounds(item))));
    }

    zorvalinth::ParameterRig rig;
    GestureLoop loop{rig};
    std::unique_ptr<PerformSurface> surface = std::make_unique<PerformSurface>(rig, loop);
};

TEST(AxisTargets, ListAndNames) {
    const auto& list = zorvalinth::axisTargets();
    ASSERT_EQ(list.size(), 29u);
    EXPECT_EQ(list[0].id, 6000u);
    EXPECT_EQ(list[12].label, "Level 4");
    EXPECT_EQ(list[12].id, 2049u);
    EXPECT_EQ(list[28].label, "Vortane Mix");
    EXPECT_EQ(list[28].id, 5161u);
    zorvalinth::ParameterRig rig;
    EXPECT_EQ(zorvalinth::axisTargetName(rig, 0), "None");
    EXPECT_EQ(zorvalinth::axisTargetName(rig, 3002), "Filter Freq");
    EXPECT_EQ(zorvalinth::axisTargetName(rig, 6000), rig.displayName(6000)) << "macro";
    EXPECT_EQ(zorvalinth::axisTargetName(rig, 2003), rig.displayName(2003)) << "not in the list";
}

// Node drags: which node the press takes, where it lands and what its targets receive.
TEST_F(PerformSurfaceTest, NodeDragsSetTheTargetsOverrides) {
    loop.chooseTarget(0, kFilterFreq);
    loop.chooseTarget(1, kLevel1);
    loop.chooseTarget(3, 6000);
    constexpr kit::Point kOnTheNode{-1, -1};
    struct Case {
        kit::Point press, drag;
        int node;
        float x, y;
    };
    const Case cases[] = {
        {kOnTheNode, padPoint(0.25f, 0.75f), 0, 0.25f, 0.75f},
        {kOnTheNode, padPoint(0.9f, 0.1f), 1, 0.9f, 0.1f},
        {kOnTheNode, {-50, 9000}, 0, 0.0f, 0.0f},    // dragged off the pad: clamped
        {{kW / 2, 20}, {kW - 1, 20}, 1, 1.0f, 1.0f}, // the band above the pad: top edge
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "node " << c.node + 1);
        surface->refresh(); // free nodes sit where their targets are
        const bool onNode = c.press.x == kOnTheNode.x;
        surface->mouseDown(mouse(onNode ? surface->nodeCentre(c.node) : c.press));
        ASSERT_TRUE(surface->isHeld(c.node));
        surface->mouseDrag(mouse(c.drag));
        EXPECT_NEAR(surface->coordinate(2 * c.node), c.x, 1e-5f);
        EXPECT_NEAR(surface->coordinate(2 * c.node + 1), c.y, 1e-5f);
        if (c.node == 0) {
            EXPECT_NEAR(override(kFilterFreq), c.x, 1e-5f);
            EXPECT_NEAR(override(kLevel1), c.y, 1e-5f);
            const auto* level = rig.find(kLevel1);
            EXPECT_NEAR(level->effectiveValue(), level->descriptor->fromNormalized(c.y), 1e-6);
        } else {
            EXPECT_NEAR(override(6000), c.y, 1e-5f);
        }
        surface->mouseUp(mouse(c.drag));
        EXPECT_FALSE(surface->isHeld(c.node));
        EXPECT_FALSE(loop.isBusy());
    }
    // The stored values stay the controls' own.
    const auto* freq = rig.find(kFilterFreq);
    EXPECT_EQ(freq->plain(), freq->descriptor->defaultValue);
}

TEST_F(PerformSurfaceTest, PointersAndTies) {
    // Node 2 put onto node 1: a press is as near to both, and node 1 wins the tie.
    surface->mouseDown(mouse(padPoint(0.7f, 0.5f)));
    surface->mouseDrag(mouse(padPoint(0.3f, 0.5f)));
    surface->mouseUp(mouse(padPoint(0.3f, 0.5f)));
    surface->mouseDown(mouse(padPoint(0.5f, 0.5f)));
    EXPECT_TRUE(surface->isHeld(0));
    EXPECT_FALSE(surface->isHeld(1));
    // A second pointer takes the free node however far away it is; a third gets nothing.
    surface->mouseDown(mouse(padPoint(0, 0), 1));
    EXPECT_TRUE(surface->isHeld(1));
    surface->mouseDown(mouse(padPoint(1, 1), 2));
    EXPECT_NEAR(surface->coordinate(0), 0.5f, 1e-5f);
    EXPECT_NEAR(surface->coordinate(2), 0.0f, 1e-5f);
    // Hiding the surface lets both go.
    surface->setVisible(false);
    EXPECT_FALSE(surface->isHeld(0));
    EXPECT_FALSE(surface->isHeld(1));
    block();
    EXPECT_FALSE(loop.isBusy());
}

TEST_F(PerformSurfaceTest, TinyPadGrabsWithoutMoving) {
    surface->setBounds(0, 0, kW, 120);
    surface->mouseDown(mouse({500, 30}));
    EXPECT_TRUE(surface->isHeld(0));
    EXPECT_FLOAT_EQ(surface->coordinate(0), 0.3f);
}

// Aiming axes through the choice list the surface asks its owner for.
TEST_F(PerformSurfaceTest, AxisMenuAimsAndReleasesControls) {
    std::vector<std::string> items;
    int selected = -2;
    kit::Point anchor;
    std::function<void(int)> pick;
    surface->onChoiceList = [&](const std::vector<std::string>& i, int s, kit::Point a,
                                std::function<void(int)> p, float width) {
        items = i, selected = s, anchor = a, pick = std::move(p);
        EXPECT_EQ(width, 150.0f);
    };
    press(PerformSurface::Axis1Y);
    ASSERT_EQ(items.size(), 30u);
    EXPECT_EQ(items[0], "None");
    EXPECT_EQ(items[21], "Filter Freq");
    EXPECT_EQ(selected, 0);
    const kit::Bounds r = surface->itemBounds(PerformSurface::Axis1Y);
    EXPECT_FLOAT_EQ(anchor.x, r.x);
    EXPECT_FLOAT_EQ(anchor.y, r.y + r.height);
    EXPECT_EQ(surface->pressedItem(), PerformSurface::None) << "a selector is not held";

    pick(21);
    EXPECT_EQ(loop.targetId(1), kFilterFreq);
    loop.chooseTarget(2, kFilterFreq); // a second axis on the same control
    surface->mouseDown(mouse(padPoint(0.3f, 0.8f)));
    EXPECT_NEAR(override(kFilterFreq), 0.8f, 1e-5f);
    surface->mouseUp(mouse(padPoint(0.3f, 0.8f)));

    pick(0); // None: another axis still aims at the control, so it keeps its position
    EXPECT_EQ(loop.targetId(1), 0u);
    EXPECT_NEAR(override(kFilterFreq), 0.8f, 1e-5f);
    surface->aimAxis(2, 0);
    EXPECT_TRUE(std::isnan(override(kFilterFreq)));

    loop.chooseTarget(0, 2003); // a target outside the list
    press(PerformSurface::Axis1X);
    EXPECT_EQ(selected, -1);
}

TEST_F(PerformSurfaceTest, LengthButtonsOnlyWhileStopped) {
    EXPECT_EQ(loop.requestedMeasures(), 2);
    for (int i = 0; i < 9; ++i) {
        press(PerformSurface::Longer);
        releasePress(PerformSurface::Longer);
    }
    EXPECT_EQ(loop.requestedMeasures(), 8);
    for (int i = 0; i < 9; ++i) {
        press(PerformSurface::Shorter);
        releasePress(PerformSurface::Shorter);
    }
    EXPECT_EQ(loop.requestedMeasures(), 1);
    press(PerformSurface::Loop);
    releasePress(PerformSurface::Loop);
    block();
    ASSERT_EQ(loop.mode(), GestureLoop::Recording);
    press(PerformSurface::Longer);
    releasePress(PerformSurface::Longer);
    EXPECT_EQ(loop.requestedMeasures(), 1);
}

// Record a sweep with the transport stopped (the blocks are the recorder's clock), let it loop,
// stop it, and empty it by holding Stop (the draws' canvas time is the surface's clock).
TEST_F(PerformSurfaceTest, RecordLoopStopAndClear) {
    loop.chooseTarget(0, kFilterFreq);
    // The default 2 bars of 4/4 at 120 BPM: 4 s, 192 points.
    press(PerformSurface::Loop);
    releasePress(PerformSurface::Loop);
    block();
    ASSERT_EQ(loop.mode(), GestureLoop::Recording);

    // Node 1 sweeps left to right over the first pass.
    const int blocks = int(4.0 * kRate / kFrames);
    surface->refresh();
    surface->mouseDown(mouse(surface->nodeCentre(0)));
    for (int i = 0; i < blocks; ++i) {
        surface->mouseDrag(mouse(padPoint(float(i) / float(blocks), 0.5f)));
        block();
    }
    surface->mouseUp(mouse(padPoint(1, 0.5f)));
    blocksFor(0.05);
    ASSERT_EQ(loop.mode(), GestureLoop::Playing);

    const zorvalinth::GestureSnapshot shot = loop.snapshot();
    EXPECT_EQ(shot.measures, 2);
    ASSERT_EQ(shot.lanes[0].size(), 192u);
    EXPECT_LT(shot.lanes[0][10], 0.1f);
    EXPECT_GT(shot.lanes[0][180], 0.9f);
    EXPECT_NEAR(shot.lanes[1][100], 0.5f, 1e-5f);
    EXPECT_TRUE(shot.lanes[2].empty()) << "node 2 was never held";
    EXPECT_EQ(loop.laneMask(), 0b0011);

    // Playback drives the target and the free node follows it.
    blocksFor(2.0); // about half way through the next pass
    const float played = loop.output(0);
    EXPECT_NEAR(played, 0.5f, 0.05f);
    EXPECT_FLOAT_EQ(override(kFilterFreq), played);
    surface->refresh();
    EXPECT_FLOAT_EQ(surface->coordinate(0), played);
    EXPECT_TRUE(surface->nodeEngaged(0));
    EXPECT_FALSE(surface->nodeEngaged(1));

    // A short press of Stop stops and keeps the loop.
    press(PerformSurface::Stop);
    drawAt(10.0);
    drawAt(10.5);
    releasePress(PerformSurface::Stop);
    block();
    EXPECT_EQ(loop.mode(), GestureLoop::Idle);
    EXPECT_EQ(loop.laneMask(), 0b0011);

    // Held for a second it empties the loop, once.
    press(PerformSurface::Stop);
    drawAt(20.0);
    drawAt(20.99);
    block();
    EXPECT_EQ(loop.laneMask(), 0b0011);
    drawAt(21.0);
    drawAt(22.0);
    block();
    EXPECT_EQ(loop.laneMask(), 0);
    EXPECT_EQ(loop.mode(), GestureLoop::Idle);
    releasePress(PerformSurface::Stop);
    EXPECT_EQ(surface->pressedItem(), PerformSurface::None);
}

// The editor closes while the hand is recording: the recorder is stopped with what it has.
TEST_F(PerformSurfaceTest, ClosingMidRecordingStopsAndKeepsTheLoop) {
    press(PerformSurface::Loop);
    releasePress(PerformSurface::Loop);
    block();
    surface->mouseDown(mouse(padPoint(0.2f, 0.4f)));
    blocksFor(1.0);
    ASSERT_EQ(loop.mode(), GestureLoop::Recording);
    surface.reset();
    block();
    EXPECT_EQ(loop.mode(), GestureLoop::Idle);
    EXPECT_FALSE(loop.armed());
    EXPECT_EQ(loop.laneMask(), 0b0011);
    const zorvalinth::GestureSnapshot shot = loop.snapshot();
    ASSERT_FALSE(shot.lanes[0].empty());
    EXPECT_NEAR(shot.lanes[0][5], 0.2f, 1e-5f);
    EXPECT_TRUE(std::isnan(shot.lanes[0][150])) << "the pass was cut short";
}

TEST_F(PerformSurfaceTest, ClosingWhilePlayingLeavesThePlayback) {
    press(PerformSurface::Loop);
    releasePress(PerformSurface::Loop);
    block();
    surface->mouseDown(mouse(padPoint(0.2f, 0.4f)));
    blocksFor(4.1);
    surface->mouseUp(mouse(padPoint(0.2f, 0.4f)));
    ASSERT_EQ(loop.mode(), GestureLoop::Playing);
    surface.reset();
    block();
    EXPECT_EQ(loop.mode(), GestureLoop::Playing);
}

TEST_F(PerformSurfaceTest, HelpByItem) {
    EXPECT_STREQ(surface->helpAt(surfaceCentreOf(surface->itemBounds(PerformSurface::Loop))).title,
                 "Loop");
    EXPECT_STREQ(
        surface->helpAt(surfaceCentreOf(surface->itemBounds(PerformSurface::Longer))).title,
        "Loop Length");
    EXPECT_STREQ(
        surface->helpAt(surfaceCentreOf(surface->itemBounds(PerformSurface::Axis2Y))).title,
        "Node Axis");
    EXPECT_STREQ(surface->helpAt(padPoint(0.5f, 0.5f)).title, "Perform");
    EXPECT_FALSE(surface->helpAt({5, 5}).hasHelp());
}

} // namespace
