// The function module: press-and-hold and right clicks that open the popups of its targets,
// clicks on switches and markers, the Cycle switch while In is routed, and its curve.

#include "panels/FunctionModule.h"
#include "ModuleFixture.h"
#include "ModuleTestSupport.h"
#include "core/ParameterIds.h"
#include "core/ParameterState.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using zorvalinth::FunctionModule;
using zvtest::centreOf;
using zvtest::hostEvents;
namespace param = zorvalinth::param;
using Src = zorvalinth::dsp::ModSource;

// Every parameter popup the module asks for is recorded by id, so tests can check which target a
// press opened and how many times.
struct FunctionModuleTest : zvtest::ModuleFixture<FunctionModule> {
    std::vector<unsigned> popups;
    void SetUp() override {
        place(std::make_unique<FunctionModule>(rig, 0, Src::Function1));
        module->onParamPopup = [this](unsigned id, kit::Point) { popups.push_back(id); };
        module->refresh();
    }
    // The plot body is the area for the In target, so a hold here opens the kFnIn1 popup.
    kit::Point inBody() { return centreOf(module->plotBounds()); }
};

// The popup fires from the timer after exactly kHoldMs, before the release. Pointer travel of up
// to 6 units keeps the hold armed, and anything beyond cancels it. Only the first two holds open a
// popup, which makes two in all.
TEST_F(FunctionModuleTest, HoldingATargetOpensItsPopupOnceAndOnlyIfItStaysPut) {
    press(inBody());
    after(FunctionModule::kHoldMs - 1);
    EXPECT_TRUE(popups.empty());
    after(1);
    release(inBody());
    EXPECT_EQ(popups, std::vector<unsigned>{param::kFnIn1});

    after(1000);
    press(inBody());
    move(inBody() + kit::Point{6, 0}); // exactly 6 units: still armed
    after(FunctionModule::kHoldMs);
    release(inBody());
    after(1000);
    press(inBody());
    move(inBody() + kit::Point{6, 1}); // further: cancelled
    after(FunctionModule::kHoldMs);
    release(inBody());
    EXPECT_EQ(popups.size(), 2u);
}

// A left click on a marker opens its popup. A press that ends over a different marker opens
// nothing. A right press opens the popup at once. The Mode switch is no popup target, so a plain
// click and a kHoldMs press both toggle it in one gesture on 9004.
TEST_F(FunctionModuleTest, ClicksOnMarkersAndSwitches) {
    const kit::Point both = centreOf(module->markerBounds(FunctionModule::BothMarker));
    const kit::Point trig = centreOf(module->markerBounds(FunctionModule::TrigMarker));
    click(both);
    after(1000);
    press(both);
    release(trig); // released over the other marker: nothing
    after(1000);
    press(trig, kit::kMouseButtonRight); // at once, before any release
    EXPECT_EQ(popups, (std::vector<unsigned>{param::kFnBoth1, param::kFnTrig1}));
    release(trig, kit::kMouseButtonRight);
    after(1000);

    click(centreOf(module->switchBounds(FunctionModule::ModeSwitch)));
    EXPECT_EQ(hostEvents(rig), "B9004 V9004 E9004");
    after(1000);
    const kit::Point mode = centreOf(module->switchBounds(FunctionModule::ModeSwitch));
    press(mode);
    after(FunctionModule::kHoldMs);
    release(mode); // Mode is no target: a long press is still a click
    EXPECT_EQ(hostEvents(rig), "B9004 V9004 E9004");
    EXPECT_EQ(popups.size(), 2u);
}

// With In routed from Lfo1, a click on Cycle writes nothing, but a hold still opens Cycle's popup.
// targetAt takes window coordinates. It returns the Cycle id on that switch and 0 on Mode, which
// is no target.
TEST_F(FunctionModuleTest, WithInRoutedCycleOnlyOpensItsPopup) {
    ASSERT_TRUE(rig.addRouting(uint8_t(Src::Lfo1), param::kFnIn1));
    module->refresh();
    const kit::Point cycle = centreOf(module->switchBounds(FunctionModule::CycleSwitch));
    click(cycle);
    EXPECT_EQ(hostEvents(rig), "");
    after(1000);
    press(cycle);
    after(FunctionModule::kHoldMs);
    release(cycle);
    EXPECT_EQ(popups, std::vector<unsigned>{param::kFnCycle1});
    EXPECT_EQ(module->targetAt(module->positionInWindow() + cycle), param::kFnCycle1);
    EXPECT_EQ(module->targetAt(module->positionInWindow() +
                               centreOf(module->switchBounds(FunctionModule::ModeSwitch))),
              0u);
}

// With response 0 and rise equal to fall, the curve's top row should be much redder at the plot's
// middle than at a quarter of its width.
TEST_F(FunctionModuleTest, EqualRiseAndFallPeakInTheMiddle) {
    rig.find(param::kFnResponse1)->setPlain(0);
    rig.find(param::kFnRise1)->setPlain(rig.find(param::kFnFall1)->plain());
    module->refresh();
    const kit::Bitmap shot = render("function_module");
    const kit::Bounds p = module->plotBounds();
    EXPECT_GT(shot.colorAt(int(p.x + p.width / 2), int(p.y + 1)).red(),
              shot.colorAt(int(p.x + p.width / 4), int(p.y + 1)).red() + 0.3f);
}

} // namespace
