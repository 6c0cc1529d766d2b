// The knob through injected mouse events in a headless window: the host events each gesture
// produces, the values it sets, the LED ring, the long press and the knob destroyed mid-drag.

#include "controls/Knob.h"
#include "controls/EditorFlags.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "platform/clap/EventBuffers.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using zorvalinth::Knob;
using zorvalinth::LedMode;
namespace ids = zorvalinth::param;

// A knob of 60 units at (10, 10) in a headless window, the rig's host events read as letters:
// B begin, V value, E end.
struct KnobFixture : ::testing::Test {
    // Time in these tests moves only through advanceMs, and timers fire only when runDueTimers is
    // called, so every delay below is exact.
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    zorvalinth::ParameterRig rig;
    kit::ApplicationEditor window;
    // Declared after the window and the rig, so the knob is destroyed before the objects it was
    // given.
    std::unique_ptr<Knob> knob;
    const kit::Point centre{40, 40};

    void make(unsigned id) {
        knob = std::make_unique<Knob>(rig, id);
        // 60 wide and 70 tall at (10, 10): the press point (40, 40) takes both coordinates from
        // the width.
        knob->setBounds(10, 10, 60, 70);
        window.addChild(knob.get());
    }
    void SetUp() override {
        window.setBounds(0, 0, 200, 200);
        make(ids::kMaster);
    }
    void TearDown() override {
        knob.reset();
        // modOpenMode is a global that outlives the fixture, so the popup mode a test picks is put
        // back to -1 for the next one.
        zorvalinth::modOpenMode.store(-1);
    }

    // Host events since the last call, as letters, and the last value sent.
    std::string hostEvents(double* lastValue = nullptr) {
        clap::helpers::OutputEvents out;
        rig.drainHostEvents(out.list());
        std::string letters;
        for (size_t i = 0; i < out.size(); ++i) {
            switch (out.at(i)->type) {
            case CLAP_EVENT_PARAM_GESTURE_BEGIN:
                letters += 'B';
                break;
            case CLAP_EVENT_PARAM_GESTURE_END:
                letters += 'E';
                break;
            case CLAP_EVENT_PARAM_VALUE:
                letters += 'V';
                if (lastValue) *lastValue = out.as<clap_event_param_value_t>(i).value;
                break;
            default:
                // Any other event type shows as '?', so an unexpected event fails the string
                // comparisons.
                letters += '?';
            }
        }
        return letters;
    }
    // Relative mode keeps the pointer at the press point: each move reports one step from it.
    void dragUp(float units, int steps, int modifiers = 0) {
        for (int i = 0; i < steps; ++i)
            window.handleMouseMove({centre.x, centre.y - units / float(steps)}, modifiers);
    }
    double master() const { return rig.find(ids::kMaster)->plain(); }
};

struct DragCase {
    const char* what;
    float scale;
    float upward;
    int modifiers;
    double expected; // Master, from 20
};

TEST_F(KnobFixture, DragsMoveByTheirShareOfTheRangeInOneGesture) {
    // The cases fit 500 units of drag per full 0..100 range at scale 1: 250 up adds 50; Shift
    // makes a drag a third as fast, 50/3; scale 2 halves it to 25; 500 up stops at 100, and the 10
    // back take 2 from the clamped 100, not from 120.
    const DragCase cases[] = {
        {"250 up at scale 1: half the range", 1, 250, 0, 70},
        {"with Shift: a sixth", 1, 250, kit::kModifierShift, 20 + 100 / 6.0},
        {"at scale 2: a quarter", 2, 250, 0, 45},
        {"100 past the top and 10 back", 1, 0, 0, 98},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        rig.setValue(ids::kMaster, 20);
        hostEvents();
        knob->setScale(c.scale);
        window.handleMouseDown(centre);
        // Pressing hides the pointer and switches to relative mode; the release must undo both, as
        // checked at the end of each case.
        EXPECT_TRUE(window.isRelativeMouseMode());
        EXPECT_FALSE(window.isCursorVisible());
        if (c.upward > 0) {
            dragUp(c.upward, 25, c.modifiers);
        } else {
            dragUp(500, 50);
            window.handleMouseMove({centre.x, centre.y + 10});
        }
        window.handleMouseUp(centre);
        EXPECT_NEAR(master(), c.expected, 1e-5);
        double sent = -1;
        const std::string events = hostEvents(&sent);
        EXPECT_EQ(events.front(), 'B');
        EXPECT_EQ(events.back(), 'E');
        // The events must be B, then only V, then E: find_first_not_of from index 1 must land on
        // the final E.
        EXPECT_EQ(events.find_first_not_of('V', 1), events.size() - 1) << events;
        EXPECT_NEAR(sent, c.expected, 1e-5);
        EXPECT_FALSE(window.isRelativeMouseMode());
        EXPECT_TRUE(window.isCursorVisible());
        // A second between cases keeps the next press from counting as a double click.
        clock.advanceMs(1000);
    }
}

struct WheelCase {
    const char* what;
    unsigned id;
    double start;
    float notches;
    int modifiers;
    const char* events;
    double expected;
};

TEST_F(KnobFixture, WheelNotchesAreWholeGesturesUnlessTheyMoveNothing) {
    // One notch is 2 % of the Master range, so 20 becomes 22; with Shift three notches make the
    // same 2. At 100 a notch changes nothing and sends nothing. Voice Mode is stepped: one notch
    // rounds back to 1 and sends nothing, while twenty reach 2.
    const WheelCase cases[] = {
        {"one notch: 2 % of the range", ids::kMaster, 20, 1, 0, "BVE", 22},
        {"down", ids::kMaster, 20, -1, 0, "BVE", 18},
        {"with Shift", ids::kMaster, 30, 3, kit::kModifierShift, "BVE", 32},
        {"at the top", ids::kMaster, 100, 1, 0, "", 100},
        {"stepped: the step rounds back", ids::kVoiceMode, 1, 1, 0, "", 1},
        {"stepped: a fast flick moves", ids::kVoiceMode, 1, 20, 0, "BVE", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        make(c.id);
        rig.setValue(c.id, c.start);
        hostEvents();
        EXPECT_TRUE(window.handleMouseWheel(centre, 0, c.notches, c.modifiers));
        EXPECT_EQ(hostEvents(), c.events);
        EXPECT_NEAR(rig.find(c.id)->plain(), c.expected, 1e-6);
    }
}

TEST_F(KnobFixture, AWheelBurstIsOneTouchReleased800MsAfterTheLastStep) {
    int touches = 0;
    int releases = 0;
    knob->onParamTouch = [&](unsigned id) {
        EXPECT_EQ(id, ids::kMaster);
        ++touches;
    };
    knob->onParamRelease = [&] { ++releases; };
    // The three notches land 300 ms apart, each inside the release delay of the one before.
    for (int i = 0; i < 3; ++i) {
        window.handleMouseWheel(centre, 0, 1);
        clock.advanceMs(300);
        kit::runDueTimers();
    }
    // Each notch is its own host gesture, yet the touch callback fires only once for the burst.
    EXPECT_EQ(hostEvents(), "BVEBVEBVE");
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(releases, 0);
    // The last notch was at 600 ms and the clock stands at 900: 499 more puts it 799 ms after that
    // notch, one short of the 800 ms release.
    clock.advanceMs(499);
    kit::runDueTimers();
    EXPECT_EQ(releases, 0);
    clock.advanceMs(1);
    kit::runDueTimers();
    EXPECT_EQ(releases, 1);
}

TEST_F(KnobFixture, DoubleClickSetsTheDefaultInOneGestureAfterTheFirstClicksDrag) {
    rig.setValue(ids::kMaster, 20);
    hostEvents();
    int touches = 0;
    int releases = 0;
    knob->onParamTouch = [&](unsigned) { ++touches; };
    knob->onParamRelease = [&] { ++releases; };
    window.handleMouseDown(centre);
    window.handleMouseUp(centre);
    clock.advanceMs(100);
    window.handleMouseDown(centre);
    window.handleMouseUp(centre);
    double sent = 0;
    // The first click begins and ends a gesture with no value; the second, 100 ms later, sets the
    // default 80 in a gesture of its own.
    EXPECT_EQ(hostEvents(&sent), "BEBVE");
    EXPECT_EQ(master(), 80.0);
    EXPECT_EQ(sent, 80.0);
    EXPECT_EQ(touches, 1) << "the double click sends no touch";
    EXPECT_EQ(releases, 2) << "each release reports";
}

TEST_F(KnobFixture, AKnobDestroyedMidDragEndsItsGestureAndFreesThePointer) {
    window.handleMouseDown(centre);
    dragUp(50, 5);
    EXPECT_TRUE(window.isRelativeMouseMode());
    knob.reset();
    // Five moves of 10 gave five values; destroying the knob sends the closing E itself.
    EXPECT_EQ(hostEvents(), "BVVVVVE");
    EXPECT_FALSE(window.isRelativeMouseMode());
    EXPECT_TRUE(window.isCursorVisible());
    window.handleMouseMove({centre.x, centre.y - 10});
    window.handleMouseUp(centre);
    EXPECT_EQ(hostEvents(), "") << "nothing after the knob is gone";
}

TEST_F(KnobFixture, RebindingMidDragEndsTheGestureOnTheOldParameter) {
    window.handleMouseDown(centre);
    dragUp(10, 1);
    knob->setParameter(ids::kPortamento);
    // Rebinding sends E for Master at once, closing the gesture the press began.
    EXPECT_EQ(hostEvents(), "BVE");
    dragUp(10, 1);
    window.handleMouseUp(centre);
    // The next move then sends a bare V for Portamento, with no B before it and no E at the
    // release.
    EXPECT_EQ(hostEvents(), "V") << "the drag goes on without a second end";
}

TEST_F(KnobFixture, RightClickOpensThePopupAtTheKnobCentreOnlyInRightClickMode) {
    make(ids::kPortamento);
    std::vector<std::pair<unsigned, kit::Point>> popups;
    knob->onParamPopup = [&](unsigned id, kit::Point at) { popups.emplace_back(id, at); };
    window.handleMouseDown(centre, kit::kMouseButtonRight);
    window.handleMouseUp(centre, kit::kMouseButtonRight);
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups[0].first, ids::kPortamento);
    EXPECT_EQ(popups[0].second.x, 40.0f);
    EXPECT_EQ(popups[0].second.y, 40.0f) << "both coordinates from the width";
    EXPECT_EQ(hostEvents(), "");

    zorvalinth::modOpenMode.store(1);
    clock.advanceMs(1000);
    window.handleMouseDown(centre, kit::kMouseButtonRight);
    window.handleMouseUp(centre, kit::kMouseButtonRight);
    EXPECT_EQ(popups.size(), 1u) << "a right click does nothing in long-press mode";
}

TEST_F(KnobFixture, LongPressEndsTheDragThenOpensThePopupUnlessThePointerMoved) {
    make(ids::kPortamento);
    zorvalinth::modOpenMode.store(1);
    std::string calls;
    knob->onParamRelease = [&] { calls += "release "; };
    knob->onParamPopup = [&](unsigned, kit::Point) { calls += "popup "; };
    window.handleMouseDown(centre);
    // Holding still for 650 ms is a long press: the press's gesture ends with no value, and the
    // release callback runs before the popup one.
    clock.advanceMs(650);
    kit::runDueTimers();
    EXPECT_EQ(calls, "release popup ");
    EXPECT_EQ(hostEvents(), "BE");
    EXPECT_FALSE(window.isRelativeMouseMode());
    // Relative mode is already gone here, although the button is only now released.
    window.handleMouseUp(centre);

    calls.clear();
    clock.advanceMs(1000);
    window.handleMouseDown(centre);
    // 4 units up is past the 3-unit limit, so holding 700 ms afterwards opens nothing.
    dragUp(4, 1);
    clock.advanceMs(700);
    kit::runDueTimers();
    EXPECT_EQ(calls, "") << "moved more than 3 units: no popup";
    dragUp(4, 1);
    window.handleMouseUp(centre);
    EXPECT_EQ(calls, "release ");
    // Two moves gave two values, and the press's gesture ends only at the real release.
    EXPECT_EQ(hostEvents(), "BVVE");
}

TEST_F(KnobFixture, NonModulatableKnobOpensNoPopupAndAnUnknownIdIgnoresEverything) {
    int popups = 0;
    knob->setModulatable(false);
    knob->onParamPopup = [&](unsigned, kit::Point) { ++popups; };
    window.handleMouseDown(centre, kit::kMouseButtonRight);
    window.handleMouseUp(centre, kit::kMouseButtonRight);
    EXPECT_EQ(popups, 0);

    make(4242);
    int releases = 0;
    knob->onParamRelease = [&] { ++releases; };
    window.handleMouseDown(centre);
    dragUp(20, 2);
    window.handleMouseUp(centre);
    // For an id the rig does not know, the wheel reports itself unhandled, and the press, drag and
    // release before it sent nothing.
    EXPECT_FALSE(window.handleMouseWheel(centre, 0, 1));
    EXPECT_EQ(hostEvents(), "");
    EXPECT_FALSE(knob->helpAt({}).hasHelp());
    EXPECT_EQ(releases, 0);
}

TEST_F(KnobFixture, RefreshRedrawsOnlyForItsValueOrItsShownModulation) {
    make(ids::kPortamento);
    knob->setModulationParameter(ids::kTune);
    kit::Bitmap screen(1, 1);
    // settled() draws whatever is pending, lets the knob poll its parameters, and is true when
    // that poll asked for no redraw.
    const auto settled = [&] {
        (void)window.drawPending(screen);
        knob->refresh();
        return !window.needsRedraw();
    };
    EXPECT_TRUE(settled());
    rig.find(ids::kPortamento)->setModulation(0.5); // not the parameter the arc shows
    EXPECT_TRUE(settled());
    // The modulation of kTune, the parameter set for the arc, moved, so the next poll redraws once
    // and the poll after it is settled again.
    rig.find(ids::kTune)->setModulation(20.0);
    EXPECT_FALSE(settled()) << "the shown modulation moved";
    EXPECT_TRUE(settled());
    rig.find(ids::kPortamento)->bumpChangeCount();
    EXPECT_FALSE(settled()) << "the value changed from outside";

    unsigned asked = 0;
    knob->onParamPopup = [&](unsigned id, kit::Point) { asked = id; };
    window.handleMouseDown(centre, kit::kMouseButtonRight);
    window.handleMouseUp(centre, kit::kMouseButtonRight);
    EXPECT_EQ(asked, ids::kTune) << "the popup is for the parameter the arc shows";
}

struct LedCase {
    LedMode mode;
    double v;
    int first, last; // the lit run
};

TEST(KnobLeds, RingLightsTheRunOfEachMode) {
    // Fill lights from LED 0 up to the value, LED 0 even at 0; Bipolar lights from LED 10 toward
    // the value's side; Spread grows both ways from 10, reaching 5..15 at 0.5; the unknown mode 7
    // lights like Fill.
    const LedCase cases[] = {
        {LedMode::Fill, 0, 0, 0},        {LedMode::Fill, 1, 0, 20},
        {LedMode::Bipolar, 0.5, 10, 10}, {LedMode::Bipolar, 0, 0, 10},
        {LedMode::Bipolar, 1, 10, 20},   {LedMode::Spread, 1, 0, 20},
        {LedMode::Spread, 0.5, 5, 15},   {LedMode::Spread, 0, 10, 10},
        {LedMode(7), 0.5, 0, 10},
    };
    for (const auto& c : cases) {
        // Every LED is checked, so a case fails on any LED lit outside its run or dark inside it.
        for (int i = 0; i < Knob::kLedCount; ++i)
            EXPECT_EQ(Knob::ledLit(c.mode, i, c.v), i >= c.first && i <= c.last)
                << "mode " << int(c.mode) << " v " << c.v << " led " << i;
    }
}

TEST(KnobLeds, AnglesSweep270DegreesClockwiseFromTheLowerLeft) {
    constexpr float kPi = 3.14159265f;
    // The three points fit 0.75π + 1.5π·v: 0.75π at 0, 1.5π at the middle, 2.25π at 1, a sweep of
    // 1.5π, which is 270 degrees.
    EXPECT_NEAR(Knob::angleOf(0), 0.75f * kPi, 1e-5);
    EXPECT_NEAR(Knob::angleOf(0.5), 1.5f * kPi, 1e-5);
    EXPECT_NEAR(Knob::angleOf(1), 2.25f * kPi, 1e-5);
}

} // namespace
