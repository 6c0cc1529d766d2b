// The LFO module: its switches as complete gestures, the first knob rebound between Rate and
// Division, and the picture drawn from the modulated shape.

#include "panels/LfoModule.h"
#include "ModuleFixture.h"
#include "ModuleTestSupport.h"
#include "controls/Knob.h"
#include "core/ParameterIds.h"
#include "core/ParameterState.h"
#include "panels/ModulatorPictures.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::LfoModule;
using zvtest::centreOf;
using zvtest::hostEvents;
namespace param = zorvalinth::param;
using Src = zorvalinth::dsp::ModSource;

struct LfoModuleTest : zvtest::ModuleFixture<LfoModule> {
    void SetUp() override {
        place(std::make_unique<LfoModule>(rig, 1, Src::Lfo2));
        module->refresh();
    }
};

TEST_F(LfoModuleTest, SwitchesToggleInOneGestureAndRaiseTheChangeCounter) {
    const int before = rig.find(param::kLfoRetrigger2)->changeCount.load();
    click(centreOf(module->switchBounds(1)));
    EXPECT_EQ(hostEvents(rig), "B7023 V7023 E7023");
    EXPECT_EQ(value(param::kLfoRetrigger2), 1);
    EXPECT_EQ(rig.find(param::kLfoRetrigger2)->changeCount.load(), before + 1);
    int pans = 0;
    module->onPanStart = [&](const kit::MouseEvent&) { ++pans; };
    click(centreOf(module->waveBounds()));
    EXPECT_EQ(pans, 1);
    EXPECT_EQ(hostEvents(rig), "");
}

TEST_F(LfoModuleTest, SyncSwapsTheFirstKnobToDivisionInPlace) {
    zorvalinth::Knob* first = module->knob(0);
    const kit::Bounds before = first->bounds();
    click(centreOf(module->switchBounds(0)));
    module->refresh();
    EXPECT_EQ(module->knob(0), first);
    EXPECT_EQ(first->paramId(), param::kLfoDivision2);
    EXPECT_EQ(first->bounds(), before);
}

TEST_F(LfoModuleTest, AShapeChangeRepaintsOnlyTheWaveform) {
    flush();
    rig.find(param::kLfoWarp2)->setModulation(0.2); // host modulation moves the picture
    module->refresh();
    const kit::Bounds w = module->waveBounds();
    // The picture, and the Warp knob whose ring shows the modulation.
    EXPECT_TRUE(repaintedWithin(
        {{w.x - 3, w.y - 3, w.width + 6, w.height + 6}, module->knob(3)->bounds()}));
    module->refresh();
    EXPECT_FALSE(window.needsRedraw()) << "nothing changed";
}

TEST_F(LfoModuleTest, ThePictureFollowsTheModulatedShape) {
    rig.find(param::kLfoShape2)->setPlain(100); // a square, duty from the skew
    rig.find(param::kLfoSkew2)->setPlain(50);
    rig.find(param::kLfoSkew2)->setRoutedOffset(25); // modulated to 75 %
    module->refresh();
    EXPECT_FLOAT_EQ(module->shape().skewPoint, 0.75f);
    const kit::Bitmap shot = render("lfo_module");
    const kit::Bounds w = module->waveBounds();
    // High until three quarters of the cycle, low after: probe just under the top edge.
    const int y = int(w.y + 3);
    EXPECT_GT(shot.colorAt(int(w.x + w.width * 0.6f), y).blue(),
              shot.colorAt(int(w.x + w.width * 0.9f), y).blue() + 0.2f);
}

} // namespace
