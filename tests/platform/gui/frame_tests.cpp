/*
 * Covers the Frame tree, hit testing, the RedrawRegion rectangle merger, and painting a frame tree
 * into a Bitmap through ApplicationEditor::drawPending and renderFrame. Tree tests check sibling
 * order, reparenting, the notifications for geometry, visibility and DPI, and palette lookup
 * through ancestors. RecordingFrame logs notifications to an EventLog and counts its draws. The
 * redraw fixture draws once and zeroes those counts, so each test sees only the draws its own
 * requests cause.
 */
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/frame_renderer.h"
#include "platform/gui/ui/redraw_region.h"
#include "tests/platform/gui/pixel_probes.h"
#include "tests/platform/gui/recording_frame.h"

#include <gtest/gtest.h>

#include <memory>

namespace kit {
namespace {

using test::EventLog;
using test::RecordingFrame;

// Keeps the frames' order, so comparisons check stacking as well as membership.
std::vector<std::string> namesOf(const std::vector<Frame*>& frames) {
    std::vector<std::string> names;
    for (const Frame* frame : frames)
        names.push_back(frame->name());
    return names;
}

// ---- Tree ----

TEST(FrameTree, LaterChildrenAreAboveAndOnTopChildrenAboveAll) {
    Frame parent, a("a"), b("b"), c("c");
    // Marking b on top before adding it still places it above a and c, which are added later.
    b.setOnTop(true);
    parent.addChild(&a);
    parent.addChild(&b);
    parent.addChild(&c);
    EXPECT_EQ(namesOf(parent.children()), (std::vector<std::string>{"a", "c", "b"}));
    a.setOnTop(true);
    // Setting a on top moves it into the top group above b.
    EXPECT_EQ(namesOf(parent.children()), (std::vector<std::string>{"c", "b", "a"}));
    parent.addChild(&c); // adding again raises it within its group
    EXPECT_EQ(namesOf(parent.children()), (std::vector<std::string>{"c", "b", "a"}));
    parent.removeChild(&b);
    EXPECT_EQ(namesOf(parent.children()), (std::vector<std::string>{"c", "a"}));
    EXPECT_EQ(b.parent(), nullptr);
}

TEST(FrameTree, FramesLeaveTheirParentWhenMovedOrDestroyed) {
    Frame first, second;
    auto child = std::make_unique<Frame>("child");
    Frame grandchild("grandchild");
    child->addChild(&grandchild);
    first.addChild(child.get());
    // Adding to a second parent removes the child from the first one.
    second.addChild(child.get());
    EXPECT_TRUE(first.children().empty());
    EXPECT_EQ(child->parent(), &second);
    // Destroying the child detaches it from its parent and detaches its own child, so neither
    // keeps a pointer to freed memory.
    child.reset();
    EXPECT_TRUE(second.children().empty());
    EXPECT_EQ(grandchild.parent(), nullptr);
}

TEST(FrameTree, GeometryVisibilityAndDensityReachTheSubtree) {
    EventLog log;
    Frame root;
    RecordingFrame a("a", log, {10, 20, 100, 100}), b("b", log, {5, 5, 10, 10});
    root.setBounds(1, 1, 300, 300);
    root.addChild(&a);
    a.addChild(&b);
    // Positions add up the chain: root (1, 1) + a (10, 20) + b (5, 5) = (16, 26).
    EXPECT_EQ(b.positionInWindow(), Point(16, 26));
    EXPECT_EQ(b.boundsInWindow(), Bounds(16, 26, 10, 10));

    log.clear();
    a.setPosition({30, 30}); // a move is not a resize
    b.setBounds(5, 5, 20, 10);
    root.setDpiScale(2);
    a.setVisible(false);
    a.setVisible(false);
    // The second setVisible(false) logs nothing, b's bounds change logs a resize, and a's position
    // change does not.
    EXPECT_EQ(log, (EventLog{"b resized", "a dpi", "b dpi", "a hidden"}));
    EXPECT_FALSE(b.isShowing());
    // isVisible reflects only b's own flag, while isShowing also looks at ancestors, and a is
    // hidden.
    EXPECT_TRUE(b.isVisible());
    EXPECT_EQ(b.dpiScale(), 2.0f);

    RecordingFrame late("late", log);
    log.clear();
    // Passing false adds the child hidden. It takes b's DPI before logging that it is hidden.
    b.addChild(&late, false);
    EXPECT_EQ(log, (EventLog{"late dpi", "late hidden"}));
}

TEST(FrameTree, PaletteEntriesAreInheritedAndOverridden) {
    Palette outer, inner;
    outer.setColor(PaletteColor::TextEditorText, 0xff112233u);
    outer.setValue(PaletteValue::TextEditorMarginX, 7);
    inner.setColor(PaletteColor::TextEditorText, 0xff445566u);
    Frame root, middle, leaf;
    root.addChild(&middle);
    middle.addChild(&leaf);
    root.setPalette(&outer);
    EXPECT_EQ(leaf.paletteColor(PaletteColor::TextEditorText, 0).toArgb(), 0xff112233u);
    middle.setPalette(&inner);
    EXPECT_EQ(leaf.paletteColor(PaletteColor::TextEditorText, 0).toArgb(), 0xff445566u);
    // Lookup walks up to the nearest palette that has the entry, so a value missing from inner
    // comes from outer.
    EXPECT_EQ(leaf.paletteValue(PaletteValue::TextEditorMarginX, 0), 7.0f); // not in inner
    // An entry found nowhere returns the given default, 3.
    EXPECT_EQ(leaf.paletteValue(PaletteValue::TextEditorMarginY, 3), 3.0f); // nowhere
}

// ---- Hit testing ----

TEST(FrameHitTest, FindsTheDeepestFrameThatTakesTheMouse) {
    EventLog log;
    Frame root("root");
    root.setBounds(0, 0, 200, 200);
    RecordingFrame panel("panel", log, {10, 10, 100, 100});
    RecordingFrame button("button", log, {10, 10, 30, 30});
    RecordingFrame label("label", log, {50, 10, 30, 30});
    RecordingFrame badge("badge", log, {5, 5, 10, 10});
    RecordingFrame viewport("viewport", log, {120, 10, 60, 60});
    RecordingFrame content("content", log, {0, -20, 60, 200});
    RecordingFrame overlay("overlay", log, {0, 150, 200, 50});
    RecordingFrame late("late", log, {0, 150, 200, 50});
    RecordingFrame hidden("hidden", log, {0, 0, 200, 200});
    // The second argument chooses whether children still take the mouse: true for the panel, false
    // for the label.
    panel.setIgnoresMouseEvents(true, true);
    label.setIgnoresMouseEvents(true, false);
    viewport.setMasked(true);
    overlay.setOnTop(true);
    root.addChild(&panel);
    panel.addChild(&button);
    panel.addChild(&label);
    label.addChild(&badge);
    root.addChild(&viewport);
    viewport.addChild(&content);
    root.addChild(&overlay);
    root.addChild(&late);
    root.addChild(&hidden, false);

    struct Case {
        Point point;
        const char* expected;
    };
    // (65, 25) is exactly the badge's top left in the window, yet root is returned because the
    // label drops its children too. At (150, 75) the content, which spans window y -10 to 190, is
    // outside its viewport's y 10 to 70, so the masked viewport hides it.
    const Case cases[] = {
        {{25, 25}, "button"},    // a child of a frame that passes events on
        {{15, 15}, "root"},      // the passing frame itself is skipped
        {{65, 25}, "root"},      // ignored entirely, with its children
        {{150, 40}, "content"},  // inside the viewport
        {{150, 75}, "root"},     // content that lies outside its masked viewport
        {{100, 170}, "overlay"}, // kept on top of a later sibling
        {{-1, 5}, "none"},       // outside the root
    };
    for (const Case& c : cases) {
        Frame* hit = root.frameAt(c.point);
        EXPECT_EQ(hit ? hit->name() : "none", c.expected) << c.point.x << ", " << c.point.y;
    }
}

// ---- Redraw region ----

TEST(RedrawRegionTest, MergesMeetingRectanglesAndCapsTheCount) {
    // Squares at x 0 to 10 and 20 to 30 do not touch, so two rects are kept until the one between
    // them joins all three.
    RedrawRegion region;
    region.add({0, 0, 10, 10});
    region.add({20, 0, 10, 10});
    EXPECT_EQ(region.rects().size(), 2u);
    region.add({10, 0, 10, 10}); // touches both: all three become one
    ASSERT_EQ(region.rects().size(), 1u);
    EXPECT_EQ(region.rects()[0], (PixelRect{0, 0, 30, 10}));
    region.add({0, 0, 0, 5}); // empty: ignored
    EXPECT_EQ(region.rects().size(), 1u);

    region.clear();
    // kMaxRects + 1 disjoint squares overflow the cap, and everything collapses into one bounding
    // rect. An expected right edge of 165 means the last square starts at 160.
    for (int i = 0; i <= int(RedrawRegion::kMaxRects); ++i)
        region.add({i * 20, i * 20, 5, 5});
    ASSERT_EQ(region.rects().size(), 1u);
    EXPECT_EQ(region.rects()[0], (PixelRect{0, 0, 165, 165}));
}

// ---- Drawing a tree ----

class RedrawTest : public ::testing::Test {
protected:
    // The first drawPending paints everything and the counts are then zeroed, so each test starts
    // with nothing pending. drawPending sizes the target to the editor's pixel size, as the DPI
    // test shows.
    RedrawTest() {
        editor.setBounds(0, 0, 100, 100);
        editor.addChild(&left);
        editor.addChild(&right);
        (void)editor.drawPending(target);
        left.draws = right.draws = 0;
    }
    EventLog log;
    ApplicationEditor editor;
    RecordingFrame left{"left", log, {0, 0, 50, 100}};
    RecordingFrame right{"right", log, {50, 0, 50, 100}};
    Bitmap target;
};

TEST_F(RedrawTest, RequestsAreMergedAndOnlyTheirAreaIsDrawn) {
    EXPECT_FALSE(editor.needsRedraw());
    left.redraw();
    left.redraw();
    EXPECT_TRUE(editor.needsRedraw());
    const auto drawn = editor.drawPending(target);
    // The two redraws of left merge into left's bounds, and right is not drawn.
    EXPECT_EQ(drawn, (std::vector<PixelRect>{{0, 0, 50, 100}}));
    EXPECT_EQ(left.draws, 1);
    EXPECT_EQ(right.draws, 0);
    EXPECT_FALSE(editor.needsRedraw());
}

class AnimatedFrame : public Frame {
public:
    int draws = 0;
    void draw(Canvas&) override {
        ++draws;
        // A redraw asked for while drawing is kept for the next drawPending, not served in the
        // same pass.
        redraw(); // next display frame
    }
};

TEST_F(RedrawTest, RedrawAskedWhileDrawingWaitsForTheNextFrame) {
    AnimatedFrame animated;
    animated.setBounds(10, 10, 10, 10);
    editor.addChild(&animated);
    (void)editor.drawPending(target);
    EXPECT_EQ(animated.draws, 1);
    EXPECT_TRUE(editor.needsRedraw());
    (void)editor.drawPending(target);
    EXPECT_EQ(animated.draws, 2);
}

TEST_F(RedrawTest, HidingOrMovingAFrameRepaintsWhatItLeft) {
    editor.setBackground(0xff000080u);
    (void)editor.drawPending(target);
    right.setVisible(false);
    (void)editor.drawPending(target);
    // Frames paint white, so the navy background showing at (75, 50) proves the hidden right half
    // was repainted.
    EXPECT_EQ(target.pixel(75, 50), 0xff000080u);
    EXPECT_EQ(target.pixel(25, 50), 0xffffffffu);
    // Left moves down to span y 50 to 150, so (25, 25) shows the background again.
    left.setPosition({0, 50});
    (void)editor.drawPending(target);
    EXPECT_EQ(target.pixel(25, 25), 0xff000080u);
    EXPECT_EQ(target.pixel(25, 75), 0xffffffffu);
}

TEST_F(RedrawTest, APartialRedrawSkipsSubtreesItMissesButNotChildrenReachingIntoIt) {
    // A child of the left half that reaches over into the right half, and one inside it.
    RecordingFrame overhang("overhang", log, {40, 10, 30, 10});
    RecordingFrame inside("inside", log, {5, 50, 10, 10});
    left.addChild(&overhang);
    left.addChild(&inside);
    (void)editor.drawPending(target);
    const auto drawsAfterRedrawOf = [&](Frame& frame) {
        left.draws = right.draws = overhang.draws = inside.draws = 0;
        frame.redraw();
        (void)editor.drawPending(target);
        return std::vector<int>{left.draws, right.draws, overhang.draws, inside.draws};
    };
    // Redrawing right draws the overhang even though its parent, left, is not drawn.
    EXPECT_EQ(drawsAfterRedrawOf(right), (std::vector<int>{0, 1, 1, 0}))
        << "the overhang shows over the right half";
    overhang.setPosition({10, 10});
    (void)editor.drawPending(target);
    EXPECT_EQ(drawsAfterRedrawOf(right), (std::vector<int>{0, 1, 0, 0})) << "moved back inside";
    overhang.setPosition({40, 10});
    (void)editor.drawPending(target);
    EXPECT_EQ(drawsAfterRedrawOf(right), (std::vector<int>{0, 1, 1, 0})) << "and out again";
    left.setMasked(true);
    overhang.setPosition({40, 10});
    (void)editor.drawPending(target);
    // With left masked, the overhang's part over the right half is clipped away, so it is skipped.
    EXPECT_EQ(drawsAfterRedrawOf(right), (std::vector<int>{0, 1, 0, 0})) << "masked: clipped";
    left.setMasked(false);
    inside.setVisible(false);
    (void)editor.drawPending(target);
    // inside is hidden, so redrawing left draws left and the overhang only.
    EXPECT_EQ(drawsAfterRedrawOf(left), (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(drawsAfterRedrawOf(right), (std::vector<int>{0, 1, 1, 0}));
    // The overhang is drawn after right, so its white stays at (65, 15).
    EXPECT_EQ(target.pixel(65, 15), 0xffffffffu) << "the overhang is still painted there";
}

TEST_F(RedrawTest, ResizingTheEditorDrawsEverythingAtTheNewSize) {
    // A 100 x 100 editor at scale 2 needs a 200 pixel target, and every frame is drawn again.
    editor.setDpiScale(2);
    (void)editor.drawPending(target);
    EXPECT_EQ(target.width(), 200);
    EXPECT_EQ(left.draws, 1);
    EXPECT_EQ(right.draws, 1);
}

TEST(RenderFrame, MaskedFramesClipTheirChildren) {
    EventLog log;
    for (const bool masked : {true, false}) {
        Frame root;
        RecordingFrame holder("holder", log), child("child", log, {10, 10, 100, 100});
        holder.setBounds(10, 10, 30, 30);
        holder.setMasked(masked);
        root.addChild(&holder);
        holder.addChild(&child);
        // The holder spans 10 to 40 and the child spans window 20 to 120. (35, 35) lies in both,
        // and (60, 60) only in the child.
        const Bitmap bitmap = renderFrame(root, 100, 100);
        EXPECT_EQ(test::alphaAt(bitmap, 35, 35), 255);
        EXPECT_EQ(test::alphaAt(bitmap, 60, 60), masked ? 0 : 255);
    }
}

TEST(RenderFrame, DrawsAtTheGivenScale) {
    EventLog log;
    Frame root;
    RecordingFrame box("box", log, {10, 10, 20, 20});
    root.addChild(&box);
    // A 50 x 40 logical size at scale 2 gives a 100 x 80 bitmap, and the box at 10 to 30 lands on
    // pixels 20 to 59.
    const Bitmap bitmap = renderFrame(root, 50, 40, 2);
    EXPECT_EQ(bitmap.width(), 100);
    EXPECT_EQ(bitmap.height(), 80);
    EXPECT_EQ(test::alphaAt(bitmap, 19, 30), 0);
    EXPECT_EQ(test::alphaAt(bitmap, 20, 30), 255);
    EXPECT_EQ(test::alphaAt(bitmap, 59, 30), 255);
    EXPECT_EQ(test::alphaAt(bitmap, 60, 30), 0);
}

} // namespace
} // namespace kit
