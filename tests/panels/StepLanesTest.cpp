// Painting the sequencer's lanes: values drawn across steps and gates painted the way the first
// went, each step's gesture opened once and all of them ended together at the release.

#include "panels/StepLanes.h"
#include "ModuleTestSupport.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using zorvalinth::StepLanes;
using zorvalinth::param::sqGate;
using zorvalinth::param::sqStep;
using zvtest::hostEvents;

struct StepLanesTest : ::testing::Test {
    zorvalinth::ParameterRig rig;
    std::unique_ptr<StepLanes> lanes = std::make_unique<StepLanes>(rig);
    double value(int step) { return rig.find(sqStep(step))->plain(); }
    double gate(int step) { return rig.find(sqGate(step))->plain(); }
};

TEST_F(StepLanesTest, DrawingValuesAcrossStepsKeepsOneGesturePerStepUntilTheRelease) {
    lanes->startValues(2, 0.5);
    lanes->dragOver(3, -0.25);
    lanes->dragOver(2, 1.5); // over the top: full scale
    EXPECT_EQ(hostEvents(rig), "B10034 V10034 B10035 V10035 V10034");
    lanes->endDrag();
    EXPECT_EQ(hostEvents(rig), "E10034 E10035");
    EXPECT_DOUBLE_EQ(value(2), 100);
    EXPECT_DOUBLE_EQ(value(3), -25);
    EXPECT_TRUE(lanes->openGestures().empty());
}

TEST_F(StepLanesTest, GatesPaintTheOppositeOfTheFirstAndSkipThoseAlreadyThere) {
    rig.find(sqGate(5))->setPlain(0); // 4 and 6 are on (the default)
    lanes->startGates(4);             // from an on gate: paints off
    lanes->dragOver(5, 0);            // already off: no write, no gesture
    lanes->dragOver(6, 0);
    lanes->endDrag();
    EXPECT_EQ(hostEvents(rig), "B10068 V10068 B10070 V10070 E10068 E10070");
    EXPECT_EQ(gate(4) + gate(5) + gate(6), 0);

    lanes->startGates(5); // from an off gate: paints on
    lanes->dragOver(6, 0);
    lanes->endDrag();
    EXPECT_EQ(gate(5) + gate(6), 2);
    EXPECT_EQ(gate(4), 0);
}

TEST_F(StepLanesTest, ResetIsAGestureOfItsOwnAndRaisesTheChangeCounter) {
    rig.find(sqStep(0))->setPlain(40);
    const int before = rig.find(sqStep(0))->changeCount.load();
    lanes->resetValue(0);
    EXPECT_EQ(hostEvents(rig), "B10032 V10032 E10032");
    EXPECT_EQ(value(0), 0);
    EXPECT_EQ(rig.find(sqStep(0))->changeCount.load(), before + 1);
}

TEST_F(StepLanesTest, LanesDestroyedMidDragEndTheirGestures) {
    lanes->startValues(0, 0.1);
    lanes->dragOver(1, 0.1);
    hostEvents(rig);
    lanes.reset();
    EXPECT_EQ(hostEvents(rig), "E10032 E10033");
}

} // namespace
