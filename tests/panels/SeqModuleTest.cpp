// The sequencer module through window events: painting values and gates across steps, the
// double click that resets a step, direction buttons, the Sync switch with its hold, the
// Rate/Division knob rebound in place, and the playing step lit.

#include "panels/SeqModule.h"
#include "ModuleFixture.h"
#include "ModuleTestSupport.h"
#include "controls/Knob.h"
#include "core/MeterSource.h"
#include "core/ParameterIds.h"
#include "core/ParameterState.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::SeqModule;
using zvtest::centreOf;
using zvtest::hostEvents;
namespace param = zorvalinth::param;

struct SeqModuleTest : zvtest::ModuleFixture<SeqModule> {
    zorvalinth::MeterSource meters;
    void SetUp() override {
        place(std::make_unique<SeqModule>(rig));
        module->setMeterSource(&meters);
        module->refresh();
    }
    // Column k of the value lane at height f (-1 bottom .. +1 top).
    kit::Point valueAt(int k, float f) {
        const kit::Bounds s = module->stepArea(), v = module->valueLane();
        return {s.x + (float(k) + 0.5f) * s.width / 16, v.y + v.height / 2 * (1 - f)};
    }
    kit::Point gateAt(int k) {
        const kit::Bounds s = module->stepArea(), g = module->gateLane();
        return {s.x + (float(k) + 0.5f) * s.width / 16, g.y + g.height / 2};
    }
};

TEST_F(SeqModuleTest, DrawingAcrossStepsEndsEveryStepsGestureAtTheRelease) {
    press(valueAt(1, 0.5f));
    move(valueAt(2, -0.9f));
    move(valueAt(3, 0));
    move(valueAt(2, 0.25f));
    move({valueAt(4, 0).x, module->gateLane().y}); // over the gate lane: full height
    move({valueAt(5, 0).x, 500});                  // outside the lanes: nothing
    EXPECT_EQ(hostEvents(rig), "B10033 V10033 B10034 V10034 B10035 V10035 V10034 B10036 V10036");
    release({valueAt(5, 0).x, 500});
    EXPECT_EQ(hostEvents(rig), "E10033 E10034 E10035 E10036");
    EXPECT_NEAR(value(param::sqStep(1)), 50, 1e-6);
    EXPECT_NEAR(value(param::sqStep(2)), 25, 1e-6);
    EXPECT_NEAR(value(param::sqStep(3)), 0, 1e-6);
    EXPECT_NEAR(value(param::sqStep(4)), 100, 1e-6);
    EXPECT_EQ(value(param::sqStep(5)), 0);
}

TEST_F(SeqModuleTest, GatesPaintTheWayTheFirstWent) {
    rig.find(param::sqGate(7))->setPlain(0);
    press(gateAt(6)); // on: paints off
    move(gateAt(7));  // already off
    move(gateAt(8));
    release(gateAt(8));
    EXPECT_EQ(hostEvents(rig), "B10070 V10070 B10072 V10072 E10070 E10072");
    for (int k : {6, 7, 8})
        EXPECT_EQ(value(param::sqGate(k)), 0) << k;
}

TEST_F(SeqModuleTest, ADoubleClickResetsTheStepOnlyOnTheSameColumn) {
    rig.find(param::sqStep(4))->setPlain(60);
    click(valueAt(3, 0.5f));
    click(valueAt(4, 0.5f)); // a second press within the double-click time, another column
    EXPECT_EQ(value(param::sqStep(4)), 50);
    click(valueAt(4, 0.5f));
    EXPECT_EQ(value(param::sqStep(4)), 0);
}

TEST_F(SeqModuleTest, DirectionButtonsAndTheSyncSwitch) {
    click(centreOf(module->directionBounds(2)));
    EXPECT_EQ(value(param::kSqDirection), 2);
    EXPECT_EQ(hostEvents(rig), "B10004 V10004 E10004");

    const kit::Point sync = centreOf(module->switchBounds(SeqModule::SyncSwitch));
    press(sync);
    after(SeqModule::kHoldMs); // held: the release toggles nothing
    release(sync);
    EXPECT_EQ(value(param::kSqSync), 0);
    after(1000); // no double click
    click(sync);
    EXPECT_EQ(value(param::kSqSync), 1);
}

TEST_F(SeqModuleTest, SyncRebindsTheRateKnobInPlace) {
    zorvalinth::Knob* knob = module->knob(0);
    ASSERT_NE(knob, nullptr);
    const kit::Bounds before = knob->bounds();
    EXPECT_EQ(knob->paramId(), param::kSqRate);
    rig.find(param::kSqSync)->setPlain(1);
    module->refresh();
    EXPECT_EQ(module->knob(0), knob); // the same control: a drag on it survives
    EXPECT_EQ(knob->paramId(), param::kSqDivision);
    EXPECT_EQ(knob->bounds(), before);
}

TEST_F(SeqModuleTest, MarkersOpenTheirPopupOnAClickOrAHold) {
    std::vector<unsigned> popups;
    module->onParamPopup = [&](unsigned id, kit::Point) { popups.push_back(id); };
    const kit::Point reset = centreOf(module->markerBounds(SeqModule::ResetMarker));
    click(reset);
    after(1000);
    const kit::Point clock = centreOf(module->markerBounds(SeqModule::ClockMarker));
    press(clock);
    after(SeqModule::kHoldMs);
    release(clock); // after the hold: nothing more
    EXPECT_EQ(popups, (std::vector<unsigned>{param::kSqReset, param::kSqClock}));
    EXPECT_EQ(module->targetAt(module->positionInWindow() + clock), param::kSqClock);
}

TEST_F(SeqModuleTest, StepChangesRepaintOnlyTheLanes) {
    flush();
    meters.sequencerStep = 9;
    module->refresh();
    EXPECT_TRUE(repaintedWithin({module->lanes()}));
    rig.find(param::sqStep(2))->setPlain(-40);
    module->refresh();
    EXPECT_TRUE(repaintedWithin({module->lanes()}));
    module->refresh();
    EXPECT_FALSE(window.needsRedraw()) << "nothing changed";
}

TEST_F(SeqModuleTest, ThePlayingStepIsLit) {
    meters.sequencerStep = 3;
    module->refresh();
    const kit::Bitmap shot = render("seq_module");
    const kit::Point top = valueAt(3, 0.9f), other = valueAt(5, 0.9f);
    EXPECT_GT(shot.colorAt(int(top.x), int(top.y)).red(),
              shot.colorAt(int(other.x), int(other.y)).red() + 0.05f);
}

} // namespace
