// The gesture recorder's trip through a preset file.

#include "core/GestureLoopFixture.h"
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

namespace {

using namespace zorvalinth;
using zvtest::kMacro1;
using zvtest::Recorder;

TEST(GestureLoop, RecordedGesturesSurviveAPresetRoundTrip) {
    Recorder r;
    r.loop.chooseTarget(0, kMacro1);
    r.loop.chooseTarget(2, 3002);
    r.loop.holdNode(0);
    r.loop.pressRecord();
    for (int i = 0; r.loop.mode() != GestureLoop::Playing; ++i) {
        r.loop.setTouchValue(0, static_cast<float>(i % 50) / 49.0f);
        r.loop.setTouchValue(1, 0.5f);
        r.block();
    }
    const GestureSnapshot recorded = r.loop.snapshot();
    const std::string body = writePresetBody(r.rig, &recorded);
    ASSERT_NE(body.find("<Gesture measures=\"2\">"), std::string::npos);
    ASSERT_NE(body.find("<Perform targets=\"6000 0 3002 0\"/>"), std::string::npos);

    ParameterRig rig;
    GestureLoop again(rig);
    GestureSnapshot read;
    ASSERT_TRUE(applyPresetText(rig, "<UnitSettings>" + body, &read));
    again.restore(read);
    const GestureSnapshot restored = again.snapshot();
    EXPECT_EQ(restored.targetIds, recorded.targetIds);
    for (size_t k = 0; k < 4; ++k) {
        ASSERT_EQ(restored.lanes[k].size(), recorded.lanes[k].size()) << k;
        for (size_t j = 0; j < recorded.lanes[k].size(); ++j)
            ASSERT_NEAR(restored.lanes[k][j], recorded.lanes[k][j], 0.5f / 65534.0f);
    }
    EXPECT_EQ(writePresetBody(rig, &restored), body) << "and it writes the same text again";
}

} // namespace
