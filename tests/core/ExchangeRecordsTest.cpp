// Records shared between the editor and the audio thread: the note queue, meters, activity.

#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "core/MidiValues.h"
#include "core/UiNoteQueue.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

using namespace zorvalinth;

TEST(UiNoteQueue, Keeps255MessagesAndCallsTheHookPerPush) {
    UiNoteQueue queue;
    int hooks = 0;
    queue.hook = [&] { ++hooks; };
    int accepted = 0;
    for (int i = 0; i < 256; ++i)
        accepted += queue.pushNoteOn(static_cast<uint16_t>(i % 128), 0.5f);
    EXPECT_EQ(accepted, 255);
    EXPECT_EQ(hooks, 255);
    UiNoteQueue::Message m;
    int drained = 0;
    while (queue.pop(m))
        ++drained;
    EXPECT_EQ(drained, 255);
}

TEST(UiNoteQueue, DeliversInOrderAcrossTheWrap) {
    UiNoteQueue queue;
    UiNoteQueue::Message m;
    for (int lap = 0; lap < 3; ++lap) {
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(queue.push(static_cast<UiNoteQueue::Kind>(i % 4), static_cast<uint16_t>(i),
                                   i * 0.25f));
        for (int i = 0; i < 200; ++i) {
            ASSERT_TRUE(queue.pop(m));
            EXPECT_EQ(m.kind, i % 4);
            EXPECT_EQ(m.key, i);
            EXPECT_EQ(m.value, i * 0.25f);
        }
    }
    EXPECT_FALSE(queue.pop(m));
    ASSERT_TRUE(queue.pushNoteOff(60, true));
    ASSERT_TRUE(queue.pop(m));
    EXPECT_EQ(m.kind, UiNoteQueue::NoteOff);
    EXPECT_EQ(m.value, 1.0f);
}

TEST(MeterSource, PeaksHoldAndDecayAndResetKeepsTheRate) {
    MeterSource meters;
    meters.sampleRate = 1000.0;
    const float loud[2] = {0.5f, -0.8f};
    const float quiet[2] = {0.0f, 0.0f};
    meters.update(loud, loud + 1, 1);
    EXPECT_EQ(meters.peaks[0].load(), 0.5f);
    EXPECT_EQ(meters.peaks[1].load(), 0.8f);
    meters.update(quiet, quiet + 1, 1);
    EXPECT_NEAR(meters.peaks[0].load(), 0.5f * std::exp(-1.0 / 350.0), 1e-6);
    meters.sequencerStep = 5;
    meters.reset();
    EXPECT_EQ(meters.peaks[1].load(), 0.0f);
    EXPECT_EQ(meters.sequencerStep.load(), 0);
    EXPECT_EQ(meters.sampleRate.load(), 1000.0);
}

TEST(MidiActivity, HeldKeyMasks) {
    MidiActivity a;
    a.holdKey(60, 2);
    a.holdKey(60, 20); // channels outside 0..15 count as channel 0
    a.holdKey(61, 3);
    a.holdKey(-1, 0); // untracked
    a.holdKey(128, 0);
    EXPECT_EQ(a.heldKeyChannels[60].load(), 0b101);
    a.releaseHeldKey(60, 2);
    EXPECT_EQ(a.heldKeyChannels[60].load(), 0b001);
    a.releaseHeldKey(200, -1); // above 127: nothing
    EXPECT_EQ(a.heldKeyChannels[61].load(), 0b1000);
    a.releaseHeldKey(-1, 3); // every key, channel 3
    EXPECT_EQ(a.heldKeyChannels[61].load(), 0);
    EXPECT_EQ(a.heldKeyChannels[60].load(), 0b001);
    a.clearHeldKeys();
    EXPECT_EQ(a.heldKeyChannels[60].load(), 0);
}

TEST(MidiValues, PitchBendRange) {
    EXPECT_EQ(pitchBendValue(0, 64), 0.0);
    EXPECT_EQ(pitchBendValue(0, 0), -1.0);
    EXPECT_EQ(pitchBendValue(127, 127), 8191.0 / 8192.0);
}

} // namespace
