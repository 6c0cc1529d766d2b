// The envelope module: its handles dragged through window events (the parameters they set and the
// gestures they open and close), modulation kept under a dragged handle, presses that miss the
// handles, and a module destroyed mid-drag.

#include "panels/EnvelopeModule.h"
#include "ModuleFixture.h"
#include "ModuleTestSupport.h"
#include "core/ParameterIds.h"
#include "core/ParameterState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zorvalinth::EnvelopeCurve;
using zorvalinth::EnvelopeModule;
using zvtest::hostEvents;
namespace param = zorvalinth::param;
using Src = zorvalinth::dsp::ModSource;

// Each test gets a fresh module on the rig, built with index 1, source Env1 and kEgAttack1 as its
// first parameter. The loop assumes the ids from kEgAttack1 through kEgRelease1 are consecutive
// and sets every one to the normalized middle. The trailing hostEvents call empties the log, so
// later checks see only the test's own events.
struct EnvelopeModuleTest : zvtest::ModuleFixture<EnvelopeModule> {
    void SetUp() override {
        place(std::make_unique<EnvelopeModule>(rig, 1, Src::Env1, param::kEgAttack1));
        for (unsigned id = param::kEgAttack1; id <= param::kEgRelease1; ++id)
            setPosition(id, 0.5);
        hostEvents(rig);
    }
    // Writes a normalized position by converting it to a plain value through the parameter's
    // descriptor. The tests then state expectations on a 0 to 1 scale whatever each parameter's
    // range is.
    void setPosition(unsigned id, double position) {
        zorvalinth::ParameterState& s = *rig.find(id);
        s.setPlain(s.descriptor->fromNormalized(position));
    }
    // Reads a parameter back on the same normalized scale that setPosition writes.
    double position(unsigned id) {
        const zorvalinth::ParameterState& s = *rig.find(id);
        return s.descriptor->toNormalized(s.plain());
    }
};

TEST_F(EnvelopeModuleTest, HandleDragsSetTheirParametersInGestures) {
    struct Case {
        const char* what;
        EnvelopeCurve::Handle handle;
        kit::Point by; // pointer travel
        std::vector<std::pair<unsigned, double>> positions;
        const char* events;
    };
    // The cases treat 30% of the curve width as a full segment's range. From the 0.5 start, a
    // quarter span moves a value by 0.25, so attack goes to 0.75 and decay to 0.25. Half a span
    // takes release to 1. Likewise a quarter of the height lifts sustain from 0.5 to 0.75.
    const float span = module->curveBounds().width * 0.3f; // a whole segment
    const float h = module->curveBounds().height;
    // Pointer travel past the box clamps the value to 0, as in the attack and sustain cases.
    // Travel across the handle's axis is ignored, as the attack and release y offsets show. The
    // corner handle opens both of its gestures before any value and closes both after.
    const Case cases[] = {
        {"attack a quarter span right",
         EnvelopeCurve::Attack,
         {span / 4, 9},
         {{4000, 0.75}},
         "B4000 V4000 E4000"},
        {"attack far left stops at 0",
         EnvelopeCurve::Attack,
         {-500, 0},
         {{4000, 0}},
         "B4000 V4000 E4000"},
        {"corner left and up: shorter decay, higher sustain",
         EnvelopeCurve::DecaySustain,
         {-span / 4, -h / 4},
         {{4001, 0.25}, {4002, 0.75}},
         "B4001 B4002 V4001 V4002 E4001 E4002"},
        {"corner below the box: sustain 0",
         EnvelopeCurve::DecaySustain,
         {0, 400},
         {{4001, 0.5}, {4002, 0}},
         "B4001 B4002 V4001 V4002 E4001 E4002"},
        {"release half a span right",
         EnvelopeCurve::Release,
         {span / 2, -3},
         {{4003, 1}},
         "B4003 V4003 E4003"},
    };
    for (const Case& c : cases) {
        // SetUp is called again so each case starts from a new module with every value back at
        // 0.5.
        SetUp();
        // Grabbed 3 units off its centre: the handle keeps that offset from the pointer.
        const kit::Point start = module->curve().handle(c.handle) + kit::Point{3, -2};
        press(start);
        EXPECT_EQ(module->activeHandle(), c.handle) << c.what;
        move(start + c.by);
        release(start + c.by);
        EXPECT_EQ(hostEvents(rig), c.events) << c.what;
        for (const auto& [id, expected] : c.positions)
            EXPECT_NEAR(position(id), expected, 1e-4) << c.what << " " << id;
        // After the release no handle stays active, so the next press is hit-tested afresh.
        EXPECT_EQ(module->activeHandle(), EnvelopeCurve::None);
    }
}

// The drag shows the modulated sustain, stored value plus routing offset. The corner must follow
// the pointer exactly, and only the stored part may change.
TEST_F(EnvelopeModuleTest, ADraggedHandleStaysUnderThePointerWhileModulated) {
    zorvalinth::ParameterState& sustain = *rig.find(param::kEgSustain1);
    const double range = sustain.descriptor->maxValue - sustain.descriptor->minValue;
    sustain.setRoutedOffset(0.1 * range); // a routing lifts the sustain by a tenth
    const kit::Point corner = module->curve().decayCorner();
    press(corner);
    move(corner + kit::Point{0, 11});
    release(corner + kit::Point{0, 11});
    EXPECT_NEAR(module->curve().decayCorner().y, corner.y + 11, 1e-3);
    // The stored value sits a tenth below what is shown: 0.6 - 0.2 - 0.1.
    EXPECT_NEAR(position(param::kEgSustain1), 0.3, 1e-4);
}

// Presses on the body away from every handle call onPanStart once per press, even on a double
// click. They write no parameter and do not collapse the module.
TEST_F(EnvelopeModuleTest, PressesAwayFromTheHandlesPanButNeverCollapse) {
    int pans = 0;
    module->onPanStart = [&](const kit::MouseEvent&) { ++pans; };
    const kit::Point onCurve{module->curveBounds().x + 150, module->curveBounds().y + 5};
    click(onCurve);
    click(onCurve); // a double click on the body
    EXPECT_EQ(pans, 2);
    EXPECT_FALSE(module->isCollapsed());
    EXPECT_EQ(hostEvents(rig), "");
    press(module->curve().peak());
    EXPECT_EQ(pans, 2); // a handle press does not pan
    release(module->curve().peak());
}

// One press on the decay-sustain corner opens two gestures. Resetting the module must close both,
// or the host would be left with gestures still open.
TEST_F(EnvelopeModuleTest, DestroyedMidDragItEndsTheGesturesItOpened) {
    const kit::Point corner = module->curve().decayCorner();
    press(corner);
    move(corner + kit::Point{5, 5});
    hostEvents(rig);
    module.reset();
    EXPECT_EQ(hostEvents(rig), "E4001 E4002");
}

// The sample point is the middle of the flat sustain segment, at the corner's height. It should be
// red-dominant. Eight units above it the background should show, with little red.
TEST_F(EnvelopeModuleTest, TheCurveIsDrawnInTheAccent) {
    module->refresh();
    const kit::Bitmap shot = render("envelope_module");
    const EnvelopeCurve c = module->curve();
    const kit::Point mid{(c.decayCorner().x + c.sustainEnd().x) / 2, c.decayCorner().y};
    const kit::Color line = shot.colorAt(int(mid.x), int(mid.y));
    EXPECT_GT(line.red(), 0.8f);
    EXPECT_LT(line.blue(), 0.5f);
    const kit::Color above = shot.colorAt(int(mid.x), int(mid.y) - 8);
    EXPECT_LT(above.red(), 0.3f);
}

} // namespace
