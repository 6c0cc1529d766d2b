/*
 * Drives an ApplicationEditor through its pointer, wheel, key and text entry points and checks
 * which frames hear what. RecordingFrame instances append "name event" strings to a shared
 * EventLog, and keep the last MouseEvent and KeyEvent they received. The fixture builds the tree
 * sketched above it. Tests compare the log, those last events, or the editor's hovered, pressed
 * and focused frames with expected values. Time comes from a ManualClock that the click-count test
 * advances by hand.
 */
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "tests/platform/gui/recording_frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kit {
namespace {

using test::EventLog;
using test::RecordingFrame;

// editor (200 x 200)
//   panel  (10, 10, 80, 80)       accepts keystrokes
//     button (10, 10, 30, 30)     window (20, 20)..(50, 50)
//   list   (100, 10, 80, 80)      uses the wheel
//     row  (0, 0, 80, 20)
//   glass  (0, 100, 200, 100)     passes the mouse to its children
//     pane (10, 10, 50, 50)       window (10, 110)..(60, 160)
class RoutingTest : public ::testing::Test {
protected:
    // The second argument to setIgnoresMouseEvents lets children still take the mouse; the
    // hit-test cases in the frame tests show that false drops them too.
    RoutingTest() {
        editor.setBounds(0, 0, 200, 200);
        editor.addChild(&panel);
        panel.addChild(&button);
        editor.addChild(&list);
        list.addChild(&row);
        editor.addChild(&glass);
        glass.addChild(&pane);
        panel.setAcceptsKeystrokes(true);
        list.usesWheel = true;
        glass.setIgnoresMouseEvents(true, true);
    }

    // Declaration order matters: log outlives the frames that write to it, and the clock outlives
    // everything declared after it.
    ManualClock clock;
    ScopedClock useClock{clock};
    EventLog log;
    ApplicationEditor editor;
    // Bounds are relative to the parent, so the button at (10, 10) inside the panel at (10, 10)
    // covers window (20, 20) to (50, 50).
    RecordingFrame panel{"panel", log, {10, 10, 80, 80}};
    RecordingFrame button{"button", log, {10, 10, 30, 30}};
    RecordingFrame list{"list", log, {100, 10, 80, 80}};
    RecordingFrame row{"row", log, {0, 0, 80, 20}};
    RecordingFrame glass{"glass", log, {0, 100, 200, 100}};
    RecordingFrame pane{"pane", log, {10, 10, 50, 50}};
};

TEST_F(RoutingTest, PointerSequencesReachTheRightFrames) {
    using Step = std::function<void(ApplicationEditor&)>;
    // Each helper captures its coordinates by value in a Step, so a case lists its pointer script
    // as plain data.
    const auto move = [](float x, float y) {
        return Step([=](ApplicationEditor& e) { e.handleMouseMove({x, y}); });
    };
    const auto down = [](float x, float y) {
        return Step([=](ApplicationEditor& e) { e.handleMouseDown({x, y}); });
    };
    const auto up = [](float x, float y) {
        return Step([=](ApplicationEditor& e) { e.handleMouseUp({x, y}); });
    };
    const auto wheel = [](float x, float y) {
        return Step([=](ApplicationEditor& e) { e.handleMouseWheel({x, y}, 0, 1); });
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        EventLog expected;
    };
    // In the drag case, the press on the button gives focus to the panel, the nearest ancestor
    // that accepts keystrokes. The move to (150, 50) lies over the list yet still reaches the
    // button as a drag, and only the release moves hover to the list. For the first wheel case,
    // (110, 15) falls in the row at window (100, 10) to (180, 30). The row does not use the wheel,
    // so the event bubbles to the list.
    const std::vector<Case> cases = {
        {"moves enter the deepest frame",
         {move(25, 25), move(26, 26)},
         {"button enter", "button move", "button move"}},
        {"leaving for the parent exits first",
         {move(25, 25), move(70, 70)},
         {"button enter", "button move", "button exit", "panel enter", "panel move"}},
        {"drags and the release stay with the pressed frame",
         {move(25, 25), down(25, 25), move(150, 50), up(150, 50)},
         {"button enter", "button move", "panel focus click", "button down", "button drag",
          "button up", "button exit", "list enter"}},
        {"the pointer leaving the window exits",
         {move(25, 25), Step([](ApplicationEditor& e) { e.handleMouseExit(); })},
         {"button enter", "button move", "button exit"}},
        {"a frame passing the mouse on is skipped",
         {move(30, 130), move(100, 150)},
         {"pane enter", "pane move", "pane exit"}},
        {"an unused wheel bubbles to a frame that uses it",
         {wheel(110, 15)},
         {"row wheel", "list wheel"}},
        {"an unused wheel bubbles past frames that pass the mouse",
         {wheel(30, 130)},
         {"pane wheel"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApplicationEditor& e = editor;
        // (195, 195) lies inside the glass, but the glass passes the mouse on and no child is
        // there, so no recording frame hears it. The press and release also end any capture and
        // focus left by the previous case.
        e.handleMouseMove({195, 195}); // start from empty space, nothing pressed
        e.handleMouseDown({195, 195});
        e.handleMouseUp({195, 195});
        // Clearing after the reset keeps the reset's own events out of the comparison.
        log.clear();
        for (const Step& step : c.steps)
            step(e);
        EXPECT_EQ(log, c.expected);
    }
}

TEST_F(RoutingTest, CapturedEventsCarryPositionsEvenOutsideTheFrame) {
    // The button starts at window (20, 20), so the press at (25, 25) reaches it at local (5, 5).
    editor.handleMouseDown({25, 25}, kMouseButtonLeft, kModifierShift);
    EXPECT_EQ(button.lastMouse.position, Point(5, 5));
    EXPECT_EQ(button.lastMouse.button, kMouseButtonLeft);
    EXPECT_TRUE(button.lastMouse.isShiftDown());
    editor.handleMouseMove({5, 190});
    // While the button holds the capture, the move to window (5, 190) arrives at local (5 - 20,
    // 190 - 20) = (-15, 170).
    EXPECT_EQ(button.lastMouse.position, Point(-15, 170));
    EXPECT_EQ(button.lastMouse.windowPosition, Point(5, 190));
    EXPECT_EQ(button.lastMouse.buttonState, kMouseButtonLeft);
    editor.handleMouseDown({5, 190}, kMouseButtonRight); // a second button joins the capture
    EXPECT_EQ(button.lastMouse.button, kMouseButtonRight);
    editor.handleMouseUp({5, 190}, kMouseButtonRight);
    // The left button is still held, so the capture survives the right button's release.
    EXPECT_EQ(editor.pressedFrame(), &button);
    editor.handleMouseUp({5, 190}, kMouseButtonLeft);
    EXPECT_EQ(editor.pressedFrame(), nullptr);
}

TEST_F(RoutingTest, ListenersSeeDescendantsEventsAfterTheTarget) {
    std::vector<std::string> seen;
    // Ancestor listeners get the descendant's event with target still set to the button. The
    // expected order shows the target first, then the panel, then the editor.
    panel.mouseListeners.down.add(
        [&](const MouseEvent& e) { seen.push_back("panel sees " + e.target->name() + " down"); });
    editor.mouseListeners.down.add(
        [&](const MouseEvent& e) { seen.push_back("editor sees " + e.target->name() + " down"); });
    const auto id = panel.mouseListeners.move.add([&](const MouseEvent& e) {
        seen.push_back("panel sees move at " + std::to_string(int(e.windowPosition.x)));
    });
    editor.handleMouseMove({25, 25});
    editor.handleMouseDown({25, 25});
    // Removing the move listener by its id is why the later move at x 26 never shows up in seen.
    panel.mouseListeners.move.remove(id);
    editor.handleMouseUp({25, 25});
    editor.handleMouseMove({26, 26});
    EXPECT_EQ(seen, (std::vector<std::string>{"panel sees move at 25", "panel sees button down",
                                              "editor sees button down"}));
}

TEST_F(RoutingTest, ClicksCountWithinTimeAndDistance) {
    // Each call is a full press and release on the button, and the button's clickCount is read
    // back.
    const auto click = [&](float x, float y) {
        editor.handleMouseDown({x, y});
        editor.handleMouseUp({x, y});
        return button.lastMouse.clickCount;
    };
    EXPECT_EQ(click(25, 25), 1);
    clock.advanceMs(200);
    // 200 ms later and 2 pixels away still counts as a repeat, so the count climbs to 2 and then
    // to 3.
    EXPECT_EQ(click(27, 26), 2);
    clock.advanceMs(200);
    EXPECT_EQ(click(25, 25), 3);
    clock.advanceMs(EventRouter::kMultiClickMs + 1);
    EXPECT_EQ(click(25, 25), 1);
    clock.advanceMs(100);
    // (38, 38) is 13 pixels from (25, 25) on each axis, which resets the count even after only 100
    // ms.
    EXPECT_EQ(click(38, 38), 1); // too far from the last press
}

TEST_F(RoutingTest, FocusFollowsClicksAndKeysBubbleUp) {
    editor.handleMouseDown({25, 25});
    editor.handleMouseUp({25, 25});
    // The button does not accept keystrokes, so focus goes to the panel above it.
    EXPECT_EQ(editor.focusedFrame(), &panel); // the nearest frame that takes keys
    log.clear();
    // The log gets "panel key" even though the press returns false, since the panel does not use
    // keys yet.
    EXPECT_FALSE(editor.handleKeyPress({'a', 0, false}));
    panel.usesKeys = true;
    // The third field is the repeat flag, as lastKey.isRepeat shows.
    EXPECT_TRUE(editor.handleKeyPress({'b', kModifierControl, true}));
    EXPECT_TRUE(panel.lastKey.isRepeat);
    editor.handleTextInput("b");
    EXPECT_EQ(log, (EventLog{"panel key", "panel key", "panel text b"}));

    button.setAcceptsKeystrokes(true);
    log.clear();
    button.requestKeyboardFocus();
    EXPECT_TRUE(editor.handleKeyPress({'c', 0, false})); // unused by the button, used by its parent
    // Moving focus blurs the old frame before focusing the new one.
    EXPECT_EQ(log, (EventLog{"panel blur", "button focus", "button key", "panel key"}));

    log.clear();
    editor.handleMouseDown({150, 50}); // nothing there takes keys: nobody keeps the focus
    EXPECT_EQ(editor.focusedFrame(), nullptr);
    // Hover changes first, then focus is dropped with the click as its cause, and only then is the
    // press delivered.
    EXPECT_EQ(log, (EventLog{"button exit", "list enter", "button blur click", "list down"}));
    EXPECT_FALSE(editor.handleKeyPress({'d', 0, false}));
}

TEST_F(RoutingTest, FramesLeavingTheTreeLoseHoverCaptureAndFocus) {
    editor.handleMouseDown({25, 25});
    ASSERT_EQ(editor.focusedFrame(), &panel);
    log.clear();
    // Hiding the panel blurs it before it reports being hidden, and clears focus, the button's
    // capture and hover.
    panel.setVisible(false);
    EXPECT_EQ(log, (EventLog{"panel blur", "panel hidden"}));
    EXPECT_EQ(editor.focusedFrame(), nullptr);
    EXPECT_EQ(editor.pressedFrame(), nullptr);
    EXPECT_EQ(editor.hoveredFrame(), nullptr);
    editor.handleMouseMove({30, 30}); // no drag reaches the hidden button
    editor.handleMouseUp({30, 30});
    // Only the two entries from hiding remain, so no drag, release or enter reached the hidden
    // subtree.
    EXPECT_EQ(log.size(), 2u);

    panel.setVisible(true);
    panel.requestKeyboardFocus();
    editor.handleMouseMove({25, 25});
    // Adding an attached child again only reorders it, so focus and hover stay where they were.
    editor.addChild(&panel); // raising is no leaving
    EXPECT_EQ(editor.focusedFrame(), &panel);
    EXPECT_EQ(editor.hoveredFrame(), &button);
    editor.removeChild(&panel);
    EXPECT_EQ(editor.focusedFrame(), nullptr);
    EXPECT_EQ(editor.hoveredFrame(), nullptr);
}

TEST_F(RoutingTest, AFrameMayDestroyItselfOrItsParentWhileHandlingAPress) {
    auto doomed = std::make_unique<RecordingFrame>("doomed", log, Bounds{10, 10, 20, 20});
    auto holder = std::make_unique<RecordingFrame>("holder", log, Bounds{100, 100, 60, 60});
    editor.addChild(holder.get());
    holder->addChild(doomed.get());
    int heard = 0;
    holder->mouseListeners.down.add([&](const MouseEvent&) { ++heard; });
    editor.mouseListeners.down.add([&](const MouseEvent&) { ++heard; });
    doomed->onDown = [&] { doomed.reset(); };
    // The press lands on doomed, which frees itself in its handler. The handler's flow then
    // reaches neither the holder's listener nor the editor's.
    editor.handleMouseDown({115, 115});
    EXPECT_EQ(heard, 0); // the target is gone: its listeners are not told
    // The following move and release run after the captured frame is gone.
    editor.handleMouseMove({116, 116});
    editor.handleMouseUp({116, 116});

    auto victim = std::make_unique<RecordingFrame>("victim", log, Bounds{10, 10, 20, 20});
    holder->addChild(victim.get());
    victim->onDown = [&] {
        // Destroying a frame detaches its children, as the tree tests show, so the victim's parent
        // becomes null.
        holder.reset(); // the parent goes, the pressed frame stays alive but detached
    };
    editor.handleMouseDown({115, 115});
    editor.handleMouseMove({117, 117});
    editor.handleMouseUp({117, 117});
    EXPECT_EQ(victim->parent(), nullptr);
    // With the holder gone, (117, 117) is over no child, and the editor itself counts as the
    // hovered frame.
    EXPECT_EQ(editor.hoveredFrame(), &editor);
}

TEST(EditorServices, HeadlessEditorKeepsCursorAndClipboard) {
    ApplicationEditor editor;
    Frame child;
    editor.addChild(&child);
    child.setCursor(MouseCursor::Pointing);
    child.setCursorVisible(false);
    child.setRelativeMouseMode(true);
    child.setClipboardText("copied");
    // Cursor state set on a child is read back from the editor above it.
    EXPECT_EQ(editor.cursor(), MouseCursor::Pointing);
    EXPECT_FALSE(editor.isCursorVisible());
    EXPECT_TRUE(editor.isRelativeMouseMode());
    EXPECT_EQ(child.clipboardText(), "copied");

    Frame orphan; // no editor above: services do nothing
    orphan.setClipboardText("lost");
    EXPECT_EQ(orphan.clipboardText(), "");
    orphan.requestKeyboardFocus();
    EXPECT_FALSE(orphan.hasKeyboardFocus());
}

} // namespace
} // namespace kit
