// A gesture recorded on the perform surface of a plug-in instance loops in its audio and comes
// back after the host saves and reloads the state.
#include "core/GestureLoop.h"
#include "core/ParameterIds.h"
#include "panels/PerformSurface.h"
#include "plugin/ZorvalinthPlugin.h"
#include "support/PluginHarness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using zorvalinth::GestureLoop;
using zorvalinth::PerformSurface;

constexpr uint32_t kLoopBlock = 512;
constexpr int kBlocksPerBar = 187; // 2 s at 120 BPM, 48 kHz (a bar is 187.5 blocks)
constexpr float kW = 1080, kH = 588;

kit::MouseEvent mouse(kit::Point p, int pointer) {
    kit::MouseEvent e;
    e.position = e.windowPosition = p;
    e.button = kit::kMouseButtonLeft;
    e.pointerId = pointer;
    return e;
}

kit::Point padCorner(bool topRight) {
    return topRight ? kit::Point{kW - 12, 52} : kit::Point{12, kH - 82};
}

void pressLoop(PerformSurface& surface) {
    const kit::Bounds r = surface.itemBounds(PerformSurface::Loop);
    const kit::Point centre{r.x + r.width / 2, r.y + r.height / 2};
    surface.mouseDown(mouse(centre, 1));
    surface.mouseUp(mouse(centre, 1));
}

// Level of one block of the left channel.
double rms(const std::vector<float>& samples) {
    double sum = 0;
    for (const float s : samples)
        sum += double(s) * s;
    return std::sqrt(sum / double(samples.size()));
}

// Mean level over the middle of the first and of the second bar of one pass of the loop, which
// starts with the next block.
std::pair<double, double> barLevels(zvtest::PluginHarness& h) {
    double first = 0, second = 0;
    for (int block = 0; block < 2 * kBlocksPerBar; ++block) {
        h.run(kLoopBlock);
        const int inBar = block % kBlocksPerBar;
        if (inBar < 40 || inBar > kBlocksPerBar - 40) continue;
        (block < kBlocksPerBar ? first : second) += rms(h.buffers[0]);
    }
    return {first, second};
}

class PerformLoopRender : public ::testing::Test {
protected:
    PerformLoopRender() { surface.setBounds(0, 0, kW, kH); }

    zvtest::PluginHarness h{kLoopBlock, 48000.0};
    PerformSurface surface{h.object().rig(), h.object().gestureLoop()};
};

// Node 1 moves Level 1 and Filter Freq: held at the bottom-left corner (quiet, dark) for the
// first bar of the recording and at the top-right corner (loud, bright) for the second.
TEST_F(PerformLoopRender, ARecordedGestureLoopsAudiblyAndSurvivesTheState) {
    surface.aimAxis(0, 10); // Level 1
    surface.aimAxis(1, 21); // Filter Freq
    ASSERT_EQ(h.object().gestureLoop().targetId(0), zorvalinth::param::kLevel1);
    ASSERT_TRUE(h.object().noteQueue().pushNoteOn(48, 1.0f));
    for (int i = 0; i < 50; ++i)
        h.run(kLoopBlock); // the note settles

    surface.mouseDown(mouse(surface.nodeCentre(0), 0));
    surface.mouseDrag(mouse(padCorner(false), 0));
    pressLoop(surface);
    for (int block = 0; block < 2 * kBlocksPerBar + 1; ++block) {
        if (block == kBlocksPerBar) surface.mouseDrag(mouse(padCorner(true), 0));
        h.run(kLoopBlock);
    }
    surface.mouseUp(mouse(padCorner(true), 0));
    GestureLoop& loop = h.object().gestureLoop();
    ASSERT_EQ(loop.mode(), GestureLoop::Playing);
    ASSERT_EQ(loop.laneMask(), 0b0011);

    // Let go at the loud corner, the node is replayed into the quiet one and back. Passes start
    // every 375 blocks; the recording took the first 375 + 1.
    for (int block = 0; block < 2 * kBlocksPerBar - 1; ++block)
        h.run(kLoopBlock);
    const auto [quiet, loud] = barLevels(h);
    EXPECT_GT(loud, 1.5 * quiet) << "quiet " << quiet << ", loud " << loud;
    EXPECT_GT(quiet, 0.0) << "Level 1 at zero still leaves the other operators";

    // The host saves the state and reloads it into a new instance.
    const std::vector<uint8_t> state = h.saveState();
    zvtest::PluginHarness reopened{kLoopBlock, 48000.0};
    ASSERT_TRUE(reopened.loadState(state));
    reopened.run(kLoopBlock); // the loaded sound takes over, ending every voice
    GestureLoop& again = reopened.object().gestureLoop();
    const zorvalinth::GestureSnapshot before = loop.snapshot(), after = again.snapshot();
    EXPECT_EQ(after.targetIds, before.targetIds);
    for (size_t lane = 0; lane < 4; ++lane) {
        ASSERT_EQ(after.lanes[lane].size(), before.lanes[lane].size()) << lane;
        for (size_t i = 0; i < after.lanes[lane].size(); ++i)
            EXPECT_TRUE(after.lanes[lane][i] == before.lanes[lane][i] ||
                        (std::isnan(after.lanes[lane][i]) && std::isnan(before.lanes[lane][i])));
    }

    // Loop on the reopened instance's surface plays it from its start.
    PerformSurface reopenedSurface{reopened.object().rig(), again};
    reopenedSurface.setBounds(0, 0, kW, kH);
    ASSERT_TRUE(reopened.object().noteQueue().pushNoteOn(48, 1.0f));
    for (int i = 0; i < 50; ++i)
        reopened.run(kLoopBlock);
    pressLoop(reopenedSurface);
    const auto [quietAgain, loudAgain] = barLevels(reopened);
    EXPECT_EQ(again.mode(), GestureLoop::Playing);
    EXPECT_GT(loudAgain, 1.5 * quietAgain) << "quiet " << quietAgain << ", loud " << loudAgain;
    EXPECT_NEAR(loudAgain / quietAgain, loud / quiet, 0.1 * loud / quiet);
}

} // namespace
