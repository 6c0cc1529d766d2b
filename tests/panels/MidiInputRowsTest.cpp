// The MIDI-input module's rows: a controller row's label follows its controller number, and a
// row lights while its source moves.

#include "panels/MidiInputRows.h"
#include "core/MidiActivity.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zorvalinth::MidiInputRows;
namespace param = zorvalinth::param;

struct MidiRows : ::testing::Test {
    zorvalinth::ParameterRig rig;
    zorvalinth::MidiActivity activity;
    MidiInputRows rows;
    std::unique_ptr<zorvalinth::ModModule> module = MidiInputRows::makeModule();

    const zorvalinth::ModModule::SourceRow& controllerRow(int i) const {
        return module->rows()[std::size_t(5 + i)];
    }
    std::string expectedLabel(unsigned paramId) const {
        const zorvalinth::ParameterState& s = *rig.find(paramId);
        return "CC " + s.descriptor->formatValue(s.plain());
    }
    void refresh() { rows.refresh(*module, rig, activity); }
};

TEST_F(MidiRows, ControllerLabelsFollowTheirNumberAcrossTicks) {
    refresh();
    const std::string first = controllerRow(0).label;
    EXPECT_EQ(first, expectedLabel(param::kCcNumber1));
    EXPECT_EQ(controllerRow(4).label, expectedLabel(param::kCcNumber5));
    refresh(); // nothing moved
    rig.setValue(param::kCcNumber1, 7);
    refresh();
    EXPECT_EQ(controllerRow(0).label, expectedLabel(param::kCcNumber1));
    EXPECT_NE(controllerRow(0).label, first);
}

TEST_F(MidiRows, AControllerRowLightsForTheTickOfItsChangeAndThreeMore) {
    rig.setValue(param::kCcNumber2, 11);
    refresh();
    ASSERT_FALSE(controllerRow(1).active);
    zorvalinth::MidiActivity::count(activity.ccCounts[11]);
    for (int tick = 0; tick < 4; ++tick) {
        refresh();
        EXPECT_TRUE(controllerRow(1).active) << "tick " << tick;
    }
    refresh();
    EXPECT_FALSE(controllerRow(1).active);
}

} // namespace
