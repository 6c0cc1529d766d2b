// The gesture recorder: loop lengths, bar-quantised starts, recording, playback into the
// targets' gesture overrides, restore and snapshot.

#include "core/GestureLoop.h"
#include "core/GestureLoopFixture.h"
#include "core/ParameterRig.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace zorvalinth;

using zvtest::kMacro1;
using zvtest::kMacro2;
using zvtest::kRate;
using zvtest::Recorder;

TEST(GestureLoop, LoopLengthFollowsTheMetreUpTo64Beats) {
    const struct {
        int measures;
        double beatsPerBar;
        int steps;
    } cases[] = {{2, 4.0, 192}, {8, 9.0, 1536}, {8, 6.0, 1152}, {1, 0.0, 96}, {3, NAN, 288}};
    for (const auto& c : cases) {
        Recorder r;
        GestureSnapshot s;
        s.measures = c.measures;
        r.loop.restore(s);
        r.beatsPerBar = c.beatsPerBar;
        r.loop.process(256, kRate, 120.0, false, 0.0, 0.0, c.beatsPerBar);
        EXPECT_EQ(r.loop.steps(), c.steps) << c.measures << " bars of " << c.beatsPerBar;
        EXPECT_EQ(r.loop.measures(), c.measures);
    }
}

TEST(GestureLoop, StoppedTransportRecordsAtOnceAndPointsFollowTheBlockLength) {
    for (const auto& [frames, points] : {std::pair{2048u, 3}, std::pair{512u, 1}}) {
        Recorder r;
        r.loop.holdNode(0);
        r.loop.setTouchValue(0, 0.25f);
        r.loop.pressRecord();
        EXPECT_FALSE(r.loop.isBusy()) << "nothing happens before the audio thread looks";
        r.block(frames);
        EXPECT_EQ(r.loop.mode(), GestureLoop::Recording);
        EXPECT_EQ(r.recorded(0), points) << frames << " frames";
        EXPECT_EQ(r.loop.snapshot().lanes[0][0], 0.25f);
        EXPECT_EQ(r.recorded(2), 0) << "a lane not held stays empty";
        EXPECT_EQ(r.loop.laneMask(), 0b11);
        EXPECT_NEAR(r.loop.phase(), 0.0, 1e-9);
        r.block(frames);
        EXPECT_NEAR(r.loop.phase(), frames / kRate * 2.0 / 8.0, 1e-6) << "a 2-bar loop";
    }
}

TEST(GestureLoop, WithoutATempoTheLoopStandsStill) {
    Recorder r;
    r.loop.holdNode(1);
    r.loop.setTouchValue(2, 0.5f);
    r.loop.pressRecord();
    for (int i = 0; i < 5; ++i)
        r.block(4096, 0.0);
    EXPECT_EQ(r.recorded(2), 1) << "every block writes the same single point";
    r.tempo = 0.0;
    for (int i = 0; i < 5; ++i)
        r.block(4096);
    EXPECT_EQ(r.recorded(2), 1);
}

TEST(GestureLoop, RollingTransportStartsAtTheNextBarAndReplaysInTime) {
    Recorder r;
    r.rolling = true;
    r.songPosition = 2.5;
    r.loop.chooseTarget(0, kMacro1);
    r.loop.holdNode(0);
    r.loop.pressRecord();
    // A wave over the song position, one period per 8-beat loop: each point records where in
    // the song it was made.
    const auto wave = [](double beat) {
        return static_cast<float>(0.5 + 0.4 * std::sin(2.0 * M_PI * beat / 8.0));
    };
    double recordingStarted = -1.0;
    while (r.loop.mode() != GestureLoop::Playing) {
        r.loop.setTouchValue(0, wave(r.songPosition));
        const double before = r.songPosition;
        r.block();
        if (r.loop.mode() == GestureLoop::Recording && recordingStarted < 0.0)
            recordingStarted = before;
        ASSERT_LT(r.songPosition, 20.0) << "recording never ended";
    }
    EXPECT_GT(recordingStarted, 4.0 - 0.03) << "armed until the bar line at beat 4";
    EXPECT_LT(recordingStarted, 4.0);
    EXPECT_NEAR(r.songPosition, 12.0, 0.03) << "one whole 8-beat loop from the bar line";

    r.loop.releaseNode(0);
    for (int i = 0; i < 200; ++i) {
        const double at = r.songPosition;
        r.block();
        const float played = r.loop.output(0);
        ASSERT_FALSE(std::isnan(played));
        // Points lie 1/24 beat apart and a block may start between two of them: within two
        // points of the wave's steepest slope (a beat late would be ten times that).
        ASSERT_NEAR(played, wave(at), 2.0 / 24.0 * 0.4 * 2.0 * M_PI / 8.0) << "at beat " << at;
        ASSERT_EQ(r.override(kMacro1), std::clamp(played, 0.0f, 1.0f));
    }
    EXPECT_EQ(r.loop.output(1), 0.0f) << "held at 0 beside lane 0; plays without a target";
    EXPECT_TRUE(std::isnan(r.loop.output(2))) << "never held: nothing recorded";
}

TEST(GestureLoop, RecordWhilePlayingOverdubsOnlyTheHeldLanes) {
    Recorder r;
    GestureSnapshot s;
    s.lanes[0].assign(192, 0.1f);
    s.lanes[2].assign(192, 0.9f);
    r.loop.restore(s);
    r.loop.pressRecord();
    r.block();
    ASSERT_EQ(r.loop.mode(), GestureLoop::Playing) << "lanes hold points: playback";
    r.loop.pressRecord();
    r.block();
    EXPECT_TRUE(r.loop.armed()) << "waits for the next bar line";
    r.loop.measuresUp();
    EXPECT_EQ(r.loop.requestedMeasures(), 2) << "the length is fixed while the loop runs";
    while (r.loop.mode() != GestureLoop::Overdubbing)
        r.block();
    r.loop.holdNode(1);
    r.loop.setTouchValue(2, 0.4f);
    r.loop.setTouchValue(3, 0.6f);
    r.block();
    const GestureSnapshot after = r.loop.snapshot();
    EXPECT_EQ(std::count(after.lanes[0].begin(), after.lanes[0].end(), 0.1f), 192) << "kept";
    EXPECT_GT(std::count(after.lanes[2].begin(), after.lanes[2].end(), 0.4f), 0);
    EXPECT_GT(std::count(after.lanes[3].begin(), after.lanes[3].end(), 0.6f), 0) << "new lane";
    EXPECT_EQ(r.loop.laneMask(), 0b1101);
}

TEST(GestureLoop, StopKeepsTheLanesAndClearOrANewLengthErasesThem) {
    Recorder r;
    GestureSnapshot s;
    s.lanes[1].assign(100, 0.5f);
    r.loop.restore(s);
    r.loop.pressRecord();
    r.block();
    r.loop.pressStop();
    r.block();
    EXPECT_FALSE(r.loop.isBusy());
    EXPECT_EQ(r.recorded(1), 100);
    r.loop.measuresDown();
    r.block();
    EXPECT_EQ(r.loop.measures(), 1);
    EXPECT_EQ(r.recorded(1), 0) << "a new length starts empty";
    r.loop.restore(s);
    r.block();
    r.loop.pressClear();
    r.block();
    EXPECT_EQ(r.recorded(1), 0);
    EXPECT_EQ(r.loop.laneMask(), 0);
}

TEST(GestureLoop, RestoreClampsAndSnapshotKeepsOnlyLanesWithPoints) {
    Recorder r;
    r.loop.chooseTarget(3, kMacro2);
    r.rig.find(kMacro2)->setGestureOverride(0.3f);
    GestureSnapshot s;
    s.measures = 12;
    s.lanes[0].assign(2000, 0.5f);
    s.lanes[1] = {-0.5f, 1.5f, NAN, 0.25f};
    s.lanes[2] = {NAN, NAN};
    s.targetIds = {int32_t(kMacro1), 99999, 0, 0};
    r.loop.restore(s);
    EXPECT_TRUE(std::isnan(r.override(kMacro2))) << "the old target lets go";
    EXPECT_EQ(r.loop.targetId(0), kMacro1);
    EXPECT_EQ(r.loop.targetId(1), 0u) << "no such parameter";
    EXPECT_EQ(r.loop.targetId(3), 0u);
    EXPECT_EQ(r.loop.measures(), 8);
    EXPECT_EQ(r.loop.mode(), GestureLoop::Idle);

    const GestureSnapshot pending = r.loop.snapshot();
    EXPECT_EQ(pending.measures, 8);
    EXPECT_EQ(pending.lanes[0].size(), 1537u);
    ASSERT_EQ(pending.lanes[1].size(), 1537u);
    EXPECT_EQ(pending.lanes[1][0], 0.0f);
    EXPECT_EQ(pending.lanes[1][1], 1.0f);
    EXPECT_TRUE(std::isnan(pending.lanes[1][2]));
    EXPECT_EQ(pending.lanes[1][3], 0.25f);
    EXPECT_TRUE(pending.lanes[2].empty()) << "only empty points";
    EXPECT_EQ(pending.targetIds[0], int32_t(kMacro1));

    r.block();
    const GestureSnapshot taken = r.loop.snapshot();
    EXPECT_EQ(taken.lanes[1].size(), 768u) << "the loop's own length: 8 bars of 4/4";
    EXPECT_EQ(taken.lanes[1][3], 0.25f);

    Recorder empty;
    EXPECT_EQ(empty.loop.snapshot().measures, 2);
    for (const auto& lane : empty.loop.snapshot().lanes)
        EXPECT_TRUE(lane.empty());
}

TEST(GestureLoop, RetargetingReleasesTheOldParameter) {
    Recorder r;
    GestureSnapshot s;
    s.lanes[0].assign(192, 0.75f);
    s.targetIds = {int32_t(kMacro1), 0, 0, 0};
    r.loop.restore(s);
    r.loop.pressRecord();
    r.block();
    EXPECT_EQ(r.override(kMacro1), 0.75f);
    r.loop.chooseTarget(1, kMacro1);
    r.loop.chooseTarget(0, kMacro2);
    EXPECT_EQ(r.override(kMacro1), 0.75f) << "lane 1 still drives it";
    r.loop.chooseTarget(1, 0);
    EXPECT_TRUE(std::isnan(r.override(kMacro1)));
    r.block();
    EXPECT_EQ(r.override(kMacro2), 0.75f);
    r.loop.pressStop();
    r.block();
    EXPECT_EQ(r.override(kMacro2), 0.75f) << "the last played position stays after stop";
}

TEST(GestureLoop, ATakeOverWaitsWhileTheLockIsHeldAndProcessAllocatesNothing) {
    Recorder r;
    GestureSnapshot s;
    s.lanes[0].assign(50, 0.5f);
    r.loop.restore(s);
    zvtest::resetAllocationCount();
    r.loop.holdNode(0);
    r.loop.pressRecord();
    for (int i = 0; i < 100; ++i)
        r.block(128);
    EXPECT_EQ(zvtest::allocationCount(), 0u);
    EXPECT_EQ(r.loop.mode(), GestureLoop::Playing) << "the restored loop was taken over";
}

} // namespace
