// The effect block's frame behaviour (power, title drag, collapse) and the rack that orders,
// opens and scrolls the blocks.

#include "panels/FxRack.h"
#include "controls/DotGroup.h"
#include "core/MeterSource.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/EffectsPanel.h"
#include "panels/FxBlock.h"
#include "panels/FxControls.h"
#include "panels/PressaBlock.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

namespace {

using namespace zorvalinth;
using Order = std::array<int, 6>;

// Position and window position are the same here, which suits frames placed at the window origin.
kit::MouseEvent mouseAt(kit::Point p, int clicks = 1) {
    kit::MouseEvent e;
    e.position = e.windowPosition = p;
    e.button = kit::kMouseButtonLeft;
    e.clickCount = clicks;
    return e;
}

// A press or drag on `frame` at a window point.
kit::MouseEvent mouseOn(const kit::Frame& frame, kit::Point window) {
    // The local position is the window point minus the frame's window offset, so the same window
    // point can be aimed at any block in the rack.
    kit::MouseEvent e;
    e.windowPosition = window;
    e.position = window - frame.positionInWindow();
    e.button = kit::kMouseButtonLeft;
    e.clickCount = 1;
    return e;
}

// The page in a headless window at the design size; the rack is 384 units high.
struct Page {
    // The panel sits at scale 1 inside a 588-unit-high window root. The initial render absorbs the
    // first full paint, so drawn() later reports only new damage.
    explicit Page(float width = 1080) {
        root.setBounds(0, 0, width, 588);
        root.addChild(&page);
        page.setBounds(0, 0, width, 588);
        page.setScale(1);
        bitmap = root.renderToBitmap();
    }
    // Members are destroyed in reverse order, so page goes before root. It is detached here first,
    // while both still exist.
    ~Page() { root.removeChild(&page); }
    FxRack& rack() { return page.rack(); }
    // Rectangles drawn since the last call, in device pixels.
    std::vector<kit::PixelRect> drawn() { return root.drawPending(bitmap); }

    // rig is declared first because page is built from it, and members are built in declaration
    // order.
    ParameterRig rig;
    kit::ApplicationEditor root;
    EffectsPanel page{rig};
    kit::Bitmap bitmap;
};

// The bounds are widened outward to whole pixels with floor and ceil. A rect touching a fractional
// edge still counts as inside.
bool inside(const kit::PixelRect& r, const kit::Bounds& b) {
    return float(r.x) >= std::floor(b.x) && float(r.y) >= std::floor(b.y) &&
           float(r.right()) <= std::ceil(b.right()) && float(r.bottom()) <= std::ceil(b.bottom());
}

// The press point is 8 + 5.25 units in from the right edge of the 168-wide block, at title height.
// Each press flips the bypass on mouseDown: 0 from the default, then 1. Exactly one change is
// counted per press. The drag that follows must not start a title drag or a pan.
TEST(FxBlock, PowerSwitchTogglesTheBypassInOneGestureAndNeverStartsADrag) {
    ParameterRig rig;
    PressaBlock block(rig, 0);
    block.setBounds(0, 0, 168, 345);
    int drags = 0, pans = 0;
    block.onTitleDragStart = [&](kit::Point) { ++drags; };
    block.onPanStart = [&](const kit::MouseEvent&) { ++pans; };
    ParameterState& bypass = *rig.find(param::kEvilPressaBypass);
    const int32_t counted = bypass.changeCount.load();
    for (const double expected : {0.0, 1.0}) { // from the default, bypassed
        block.mouseDown(mouseAt({168 - 8 - 5.25f, 15.5f}));
        EXPECT_EQ(bypass.plain(), expected);
        EXPECT_EQ(block.isBypassed(), expected >= 0.5);
        block.mouseDrag(mouseAt({100, 15.5f}));
        block.mouseUp(mouseAt({100, 15.5f}));
    }
    EXPECT_EQ(bypass.changeCount.load(), counted + 2);
    EXPECT_EQ(drags, 0);
    EXPECT_EQ(pans, 0);
}

// At scale 2, 7.9 device units of travel is just under 4 units and starts nothing. A move of 8
// units down is 4 units, which starts the drag. The start reports the original press point and
// also counts as one move.
TEST(FxBlock, TitleDragStartsFourUnitsFromThePressWithThePressPoint) {
    ParameterRig rig;
    PressaBlock block(rig, 0);
    block.setScale(2);
    block.setBounds(0, 0, 336, 690);
    std::vector<kit::Point> starts;
    int moves = 0, ends = 0;
    block.onTitleDragStart = [&](kit::Point p) { starts.push_back(p); };
    block.onTitleDragMove = [&](kit::Point) { ++moves; };
    block.onTitleDragEnd = [&] { ++ends; };
    block.mouseDown(mouseAt({40, 20}));
    block.mouseDrag(mouseAt({40 + 7.9f, 20})); // 3.95 units at scale 2
    EXPECT_TRUE(starts.empty());
    block.mouseDrag(mouseAt({40, 28}));
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0], (kit::Point{40, 20}));
    EXPECT_EQ(moves, 1);
    block.mouseUp(mouseAt({40, 28}));
    EXPECT_EQ(ends, 1);
}

// A press with a click count of 2 starts collapsing at once. After 64 ms the width is partway
// between 168 and 26. Reversing then takes another 64 ms, growing steadily, and ends at exactly
// 168. Thirty ticks later a full collapse leaves a 26-unit strip with empty content and the mix
// knob hidden.
TEST(FxBlock, DoubleClickCollapsesAndAToggleMidWayReverses) {
    kit::ManualClock clock;
    const kit::ScopedClock use(clock);
    ParameterRig rig;
    PressaBlock block(rig, 0);
    block.setBounds(0, 0, 168, 345);
    const auto tick = [&](int ms) {
        clock.advanceMs(ms);
        kit::runDueTimers();
    };
    block.mouseDown(mouseAt({40, 10}, 2));
    EXPECT_TRUE(block.isCollapsed());
    EXPECT_FALSE(block.isFullyCollapsed());
    tick(16);
    tick(16);
    tick(16);
    tick(16);
    EXPECT_LT(block.currentWidth(), 168.0f);
    EXPECT_GT(block.currentWidth(), 26.0f);
    // Reversed 64 ms in, the block is back open 64 ms later, not after a whole 250 ms.
    block.setCollapsed(false);
    float last = block.currentWidth();
    for (int i = 0; i < 4; ++i) {
        tick(16);
        EXPECT_GE(block.currentWidth(), last);
        last = block.currentWidth();
    }
    EXPECT_EQ(block.currentWidth(), 168.0f);
    block.setCollapsed(true);
    for (int i = 0; i < 30; ++i)
        tick(16);
    EXPECT_TRUE(block.isFullyCollapsed());
    EXPECT_EQ(block.currentWidth(), 26.0f);
    EXPECT_TRUE(block.contentBounds().isEmpty());
    EXPECT_FALSE(block.mixKnob()->isVisible());
}

// Mask bits belong to effects, not places. Clearing bits 0 and 5 of 0x3f gives 0x1e, and reversing
// the order leaves it 0x1e with effect 5 collapsed in the first place. Bits past the six effects
// are dropped. Setting the mask does not raise onLayoutChanged.
TEST(FxRack, OpenMaskFollowsTheEffectNotThePlace) {
    Page p;
    int layouts = 0;
    p.rack().onLayoutChanged = [&] { ++layouts; };
    p.rack().setOpenMask(0x3fu & ~(1u << 0) & ~(1u << 5)); // compressor and phaser closed
    EXPECT_EQ(layouts, 0) << "not while the mask is applied";
    p.rack().applyOrder({5, 4, 3, 2, 1, 0});
    EXPECT_EQ(p.rack().currentOrder(), (Order{5, 4, 3, 2, 1, 0}));
    EXPECT_EQ(p.rack().openMask(), 0x1eu);
    EXPECT_TRUE(p.rack().blocks()[0]->isCollapsed()) << "the phaser, now first";
    p.rack().setOpenMask(~0u);
    EXPECT_EQ(p.rack().openMask(), 0x3fu);
}

// An order with a duplicate or an out-of-range effect is ignored. An order arriving from the rig
// mid-drag waits until the mouse is released and the next syncOrder.
TEST(FxRack, OrdersThatAreNotPermutationsOrArriveMidDragWait) {
    Page p;
    for (const Order bad : {Order{0, 0, 1, 2, 3, 4}, Order{0, 1, 2, 3, 4, 9}}) {
        p.rack().applyOrder(bad);
        EXPECT_EQ(p.rack().currentOrder(), (Order{0, 1, 2, 3, 4, 5}));
    }
    FxBlock& delay = *p.rack().blocks()[1];
    const kit::Point title = delay.boundsInWindow().position() + kit::Point{30, 10};
    delay.mouseDown(mouseOn(delay, title));
    delay.mouseDrag(mouseOn(delay, {title.x + 10, title.y}));
    ASSERT_TRUE(p.rack().isDragging());
    p.rig.setEffectOrder({5, 4, 3, 2, 1, 0});
    p.page.syncOrder();
    EXPECT_EQ(p.rack().currentOrder(), (Order{0, 1, 2, 3, 4, 5})) << "waits for the drag";
    delay.mouseUp(mouseOn(delay, {title.x + 10, title.y}));
    p.page.syncOrder();
    EXPECT_EQ(p.rack().currentOrder(), (Order{5, 4, 3, 2, 1, 0}));
}

// At 1200 wide the rack has 1172 units, so 1085.5 units of blocks fit. The wheel is then left
// unhandled. At 700 wide, 672 units show, so maxScroll is 413.5. A wheel delta of -2 scrolls 80
// units right, 40 per step. The thumb never drops below a tenth of the track.
TEST(FxRack, ScrollsOnlyWhenTheBlocksDoNotFitAndRepaintsOnlyItself) {
    {
        Page wide(1200); // 1085.5 units of blocks fit in 1172
        EXPECT_EQ(wide.rack().maxScroll(), 0.0f);
        EXPECT_FALSE(wide.rack().mouseWheel([] {
            kit::MouseEvent e;
            e.wheelDeltaY = 1;
            return e;
        }()));
    }
    Page p(700);
    FxRack& rack = p.rack();
    EXPECT_FLOAT_EQ(rack.maxScroll(), 1085.5f - 672);
    kit::MouseEvent wheel;
    wheel.wheelDeltaY = -2;
    EXPECT_TRUE(rack.mouseWheel(wheel));
    EXPECT_EQ(rack.scrollPosition(), 80.0f);
    EXPECT_GE(rack.thumbBounds().width, rack.trackBounds().width * 0.1f);
    for (const kit::PixelRect& r : p.drawn())
        EXPECT_TRUE(inside(r, rack.boundsInWindow())) << r.x << "," << r.y << " " << r.width;

    // A meter change repaints the meters alone.
    MeterSource meters;
    rack.setMeterSource(&meters);
    rack.setScroll(0);
    // This refresh paints every block once. The drawn() call that follows empties that damage, so
    // the next check sees only the meter change.
    rack.refreshBlocks(); // the first refresh shows every block's state once
    (void)p.drawn();
    meters.compressorBands[0].store(-12);
    rack.refreshBlocks();
    const auto& pressa = dynamic_cast<const PressaBlock&>(*rack.blocks()[0]);
    const std::vector<kit::PixelRect> rects = p.drawn();
    ASSERT_FALSE(rects.empty());
    for (const kit::PixelRect& r : rects)
        EXPECT_TRUE(inside(r, pressa.meters().boundsInWindow()));
}

// The drag is clamped at the rail's start. Slots are 178 apart (168 wide plus a 10 gap), so a tie
// at exactly 89 keeps the block in place and 89.5 swaps it into slot 1. Held at the right edge,
// the rack auto-scrolls up to maxScroll and never moves the block past the content's end.
TEST(FxRack, DraggedBlockStaysOnTheRailTakesTheLowerSlotOnATieAndScrollsAtTheEdge) {
    kit::ManualClock clock;
    const kit::ScopedClock use(clock);
    Page p(700); // 672 units visible of 1085.5
    FxRack& rack = p.rack();
    FxBlock& first = *rack.blocks()[0];
    const kit::Point press = first.boundsInWindow().position() + kit::Point{30, 10};
    const auto dragTo = [&](float x) { first.mouseDrag(mouseOn(first, {x, press.y})); };
    first.mouseDown(mouseOn(first, press));
    dragTo(press.x - 100);
    EXPECT_EQ(rack.positions()[0], 0.0f) << "never left of the rail's start";
    dragTo(press.x + 89); // exactly between slot 0 and slot 1 (168 + 10 = 178)
    EXPECT_EQ(rack.currentOrder()[0], 0);
    dragTo(press.x + 89.5f);
    EXPECT_EQ(rack.currentOrder()[1], 0);

    // Held with its right edge 28 units into the 32-unit zone while moving right: the rack
    // scrolls a quarter of that, 7 units, per 16 ms tick.
    dragTo(press.x + 500);
    ASSERT_EQ(rack.scrollPosition(), 0.0f);
    clock.advanceMs(16);
    kit::runDueTimers();
    EXPECT_FLOAT_EQ(rack.scrollPosition(), 7.0f);
    for (int i = 0; i < 200; ++i) {
        clock.advanceMs(16);
        kit::runDueTimers();
    }
    EXPECT_FLOAT_EQ(rack.scrollPosition(), rack.maxScroll());
    const Order order = rack.currentOrder();
    const auto at = std::size_t(std::find(order.begin(), order.end(), 0) - order.begin());
    EXPECT_LE(rack.positions()[at] + first.currentWidth(), rack.contentWidth())
        << "never past the content's end";
    first.mouseUp(mouseOn(first, {press.x + 500, press.y}));
    EXPECT_FALSE(rack.isDragging());
}

// Probe frame for the caption helper: a group with more dots than its parameter has labels.
struct CaptionProbe : kit::Frame {
    explicit CaptionProbe(const ParameterState* s) : state(s) { addChild(&group); }
    void draw(kit::Canvas& canvas) override {
        drawDotGroupCaption(canvas, &group, state, "Caption", 1, 1, reversed);
    }
    DotGroup group{4, 0};
    const ParameterState* state;
    bool reversed = true;
};

// labelInk counts pixels whose lowest byte exceeds 0x40, in a strip to the right of the dots. Each
// strip is a 16-unit row, skipping its outer two units. Reversed, dots 0 and 1 stay blank. In
// plain order they show the two labels.
TEST(FxControls, ReversedCaptionsSkipDotsWithoutALabel) {
    ParameterRig rig;
    const ParameterState* twoChoices = rig.find(param::kVrBSweep);
    ASSERT_EQ(twoChoices->descriptor->choices.size(), 2u);
    kit::ApplicationEditor root;
    root.setBounds(0, 0, 80, 90);
    CaptionProbe probe(twoChoices);
    root.addChild(&probe);
    probe.setBounds(0, 0, 80, 90);
    probe.group.setBounds(0, 0, 16.2f, 64);
    const auto labelInk = [&](const kit::Bitmap& shot, int row) {
        int ink = 0;
        for (int y = 16 * row + 2; y < 16 * row + 14; ++y)
            for (int x = 21; x < 54; ++x)
                ink += (shot.pixel(x, y) & 0xff) > 0x40 ? 1 : 0;
        return ink;
    };
    // Dots 0 and 1 would name choices 3 and 2, past the two labels: they stay bare.
    const kit::Bitmap shot = root.renderToBitmap();
    EXPECT_EQ(labelInk(shot, 0), 0);
    EXPECT_EQ(labelInk(shot, 1), 0);
    probe.reversed = false;
    const kit::Bitmap plain = root.renderToBitmap();
    EXPECT_GT(labelInk(plain, 0), 0);
    EXPECT_GT(labelInk(plain, 1), 0);
    // The probe is detached before it is destroyed, since it was declared after root and goes
    // first.
    root.removeChild(&probe);
}

} // namespace
