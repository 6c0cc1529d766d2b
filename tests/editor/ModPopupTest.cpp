// The modulation popup on its own, at scale 1 in the editor's 224 x 174 frame: its rows follow
// the rig's routings, the depth bar drags relatively, the cross removes, the value field
// commits typed values, and sources have their names.

#include "editor/ModPopup.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::ModPopup;

constexpr std::uint8_t kEnv1 = 1, kLfo1 = 3, kLfo2 = 4, kVelocity = 5, kMacro1 = 8;

struct ModPopupFixture : ::testing::Test {
    zorvalinth::ParameterRig rig;
    ModPopup popup{rig};

    void SetUp() override { popup.setBounds(0, 0, 224, 174); }
    kit::MouseEvent at(float x, float y, int clicks = 1) {
        kit::MouseEvent e;
        e.position = {x, y};
        e.clickCount = clicks;
        return e;
    }
    // The middle of row j's depth bar and of its remove button (no scroll).
    static float rowMid(int j) { return 55 + 28 * float(j) + 11; }
    double depthOf(std::uint8_t source, std::uint32_t target) const {
        for (const auto& r : rig.routings())
            if (r.source == source && r.targetId == target) return r.depth;
        return -99;
    }
};

TEST_F(ModPopupFixture, ParameterModeListsTheRoutesAimedAtItsTargetOnly) {
    ASSERT_TRUE(rig.addRouting(kLfo1, param::kLevel1));
    ASSERT_TRUE(rig.addRouting(kLfo1, param::kLevel2));
    ASSERT_TRUE(rig.addRouting(kEnv1, param::kLevel1));
    popup.showForParameter(param::kLevel1, 0);
    const auto routes = popup.routes();
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].source, kLfo1) << "in the rig's order";
    EXPECT_EQ(routes[1].source, kEnv1);
    EXPECT_EQ(popup.title(), rig.displayName(param::kLevel1));
    rig.setDisplayName(param::kLevel1, "Bell Level");
    EXPECT_EQ(popup.title(), "Bell Level") << "a user rename shows";
    EXPECT_TRUE(popup.valueField().isVisible());

    popup.showForSource(kLfo1);
    ASSERT_EQ(popup.routes().size(), 2u);
    for (const auto& r : popup.routes())
        EXPECT_EQ(r.source, kLfo1);
    EXPECT_EQ(popup.title(), "LFO 1");
    EXPECT_FALSE(popup.valueField().isVisible()) << "a source has no value";

    popup.showForParameter(99999, 0);
    EXPECT_TRUE(popup.isEmpty()) << "an unknown id makes the popup inert";
    EXPECT_TRUE(popup.routes().empty());
}

TEST_F(ModPopupFixture, DepthDragsAreRelativeToTheBarWidthAndClamped) {
    struct Case {
        double start;
        float dx;
        double expected;
    };
    // Bar width B = 224 - 128 = 96 units; the whole width is the full range of 2.
    const Case cases[] = {
        {0.0, 48, 1.0}, {0.5, 48, 1.0}, {0.0, -24, -0.5}, {-0.75, -96, -1.0}, {0.25, 0, 0.25}};
    for (const Case& c : cases) {
        rig.removeRouting(kLfo2, param::kWarp1);
        ASSERT_TRUE(rig.addRouting(kLfo2, param::kWarp1));
        rig.setRoutingDepth(kLfo2, param::kWarp1, c.start);
        popup.showForParameter(param::kWarp1, 0);
        // Pressed anywhere on the bar, not on the thumb.
        popup.mouseDown(at(180, rowMid(0)));
        popup.mouseDrag(at(180 + c.dx, rowMid(0) + 30));
        popup.mouseUp(at(180 + c.dx, rowMid(0) + 30));
        EXPECT_DOUBLE_EQ(depthOf(kLfo2, param::kWarp1), c.expected)
            << "from " << c.start << " by " << c.dx;
    }
}

TEST_F(ModPopupFixture, TheCrossRemovesItsRowAndOnlyThat) {
    ASSERT_TRUE(rig.addRouting(kMacro1, param::kLevel1));
    ASSERT_TRUE(rig.addRouting(kMacro1, param::kWarp2));
    popup.showForSource(kMacro1);
    EXPECT_EQ(popup.zoneAt({89, rowMid(1)}, popup.rowAt({89, rowMid(1)})), 1);
    popup.mouseDown(at(89, rowMid(1)));
    ASSERT_EQ(rig.routings().size(), 1u);
    EXPECT_EQ(rig.routings()[0].targetId, param::kLevel1);
    EXPECT_EQ(popup.rowAt({60, 55 + 22 + 3}), -1) << "the gap between rows hits nothing";
    popup.mouseDown(at(89, rowMid(0)));
    EXPECT_TRUE(rig.routings().empty());
    EXPECT_TRUE(popup.routes().empty());
    EXPECT_EQ(popup.scroll(), 0);
}

TEST_F(ModPopupFixture, TheWheelScrollsOnlyByTheOverflow) {
    for (std::uint8_t source : {kEnv1, kLfo1, kLfo2, kVelocity})
        ASSERT_TRUE(rig.addRouting(source, param::kLevel3));
    popup.showForParameter(param::kLevel3, 0);
    kit::MouseEvent down = at(100, 100);
    down.wheelDeltaY = -1;
    // Four rows: content 106, visible 97, overflow 9.
    EXPECT_TRUE(popup.mouseWheel(down));
    EXPECT_FLOAT_EQ(popup.scroll(), 9);
    rig.removeRouting(kVelocity, param::kLevel3);
    EXPECT_FALSE(popup.mouseWheel(down)) << "three rows fit: the wheel is not taken";
}

TEST_F(ModPopupFixture, TypedValuesCommitInOneGestureAndBadTextReverts) {
    zorvalinth::ParameterState& tune = *rig.find(param::kTune);
    popup.showForParameter(param::kTune, 0);
    const std::string shown = popup.valueField().text();
    const std::int32_t count = tune.changeCount.load();
    popup.valueField().setText("abc");
    popup.valueField().onCommit();
    EXPECT_EQ(popup.valueField().text(), shown);
    EXPECT_EQ(tune.changeCount.load(), count) << "nothing changed";

    popup.valueField().setText("7");
    popup.valueField().onCommit();
    EXPECT_DOUBLE_EQ(tune.plain(), 7);
    EXPECT_EQ(tune.changeCount.load(), count + 1) << "other views repaint";
    EXPECT_EQ(popup.valueField().text(), tune.descriptor->formatValue(7));

    // A double click in the value box resets to the default.
    popup.mouseDown(at(190, 30, 2));
    EXPECT_DOUBLE_EQ(tune.plain(), tune.descriptor->defaultValue);
}

TEST(ModSourceName, NamesEverySourceAndQuestionsTheRest) {
    zorvalinth::ParameterRig rig;
    rig.setDisplayName(6001, "Wobble");
    const struct {
        std::uint8_t source;
        std::string name;
    } cases[] = {{1, "Env 1"},     {2, "Env 2"},     {3, "LFO 1"},       {4, "LFO 2"},
                 {5, "Velocity"},  {6, "Note"},      {7, "Modulation"},  {9, "Wobble"},
                 {12, ""},         {16, "Pressure"}, {17, "Pitch Bend"}, {23, "Func 1"},
                 {24, "Func 2"},   {25, "EOR 1"},    {26, "EOR 2"},      {27, "Seq"},
                 {28, "Seq Gate"}, {29, "Slide"},    {0, "?"},           {30, "?"}};
    for (const auto& c : cases)
        EXPECT_EQ(zorvalinth::modSourceName(rig, c.source), c.name) << int(c.source);
    EXPECT_TRUE(zorvalinth::modSourceName(rig, 18).starts_with("CC "));
}

} // namespace
