// The external tuning: normalisation and the three-slot hand-over to the audio thread.

#include "core/ParameterRig.h"

#include <atomic>
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace zorvalinth;

TuningFile tuningWithOffset(double cents) {
    TuningFile t;
    t.name = "offset";
    t.path = "/tunings/offset.tun";
    for (int k = 0; k < 128; ++k)
        t.map.semitones[k] = k - 69 + cents / 100.0;
    return t;
}

TEST(TuningExchange, NormalisesWhatItIsGiven) {
    TuningFile t;
    t.map.semitones[0] = INFINITY;
    t.map.semitones[1] = 200.0;
    t.map.semitones[2] = -200.5;
    t.map.semitones[3] = std::nan("");
    t.map.valid[4] = 7;
    t.name = std::string(300, 'a');
    t.path = std::string(5000, 'p');
    ParameterRig rig;
    rig.setExternalTuning(t);
    const TuningFile& stored = rig.externalTuning();
    EXPECT_TRUE(rig.tuningActive()) << "an over-long path does not stop the tuning";
    EXPECT_EQ(stored.map.semitones[0], -69.0);
    EXPECT_EQ(stored.map.valid[0], 0);
    EXPECT_EQ(stored.map.semitones[1], 128.0);
    EXPECT_EQ(stored.map.semitones[2], -128.0);
    EXPECT_EQ(stored.map.semitones[3], -66.0);
    EXPECT_EQ(stored.map.valid[3], 0);
    EXPECT_EQ(stored.map.valid[4], 1);
    EXPECT_EQ(stored.name.size(), 256u);
    EXPECT_TRUE(stored.path.empty());

    TuningFile utf8;
    utf8.name = std::string(255, 'a') + "\xC3\xA9" + "tail"; // bytes 256 and 257 form one character
    rig.setExternalTuning(utf8);
    EXPECT_EQ(rig.externalTuning().name, std::string(255, 'a'));
}

TEST(TuningExchange, TheAudioThreadTakesOnlyTheNewestPublish) {
    ParameterRig rig;
    EXPECT_EQ(rig.takeTuning(), nullptr) << "nothing published yet";
    rig.setExternalTuning(tuningWithOffset(10));
    rig.setExternalTuning(tuningWithOffset(20));
    EXPECT_EQ(rig.tuningSequence(), 2u);
    const ParameterRig::TuningSlot* slot = rig.takeTuning();
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(slot->active);
    EXPECT_NEAR(slot->map.semitones[69], 0.2, 1e-12);
    EXPECT_EQ(rig.takeTuning(), nullptr) << "taken once";

    rig.clearExternalTuning();
    rig.clearExternalTuning(); // nothing active: still publishes
    EXPECT_EQ(rig.tuningSequence(), 4u);
    EXPECT_FALSE(rig.tuningActive());
    slot = rig.takeTuning();
    ASSERT_NE(slot, nullptr);
    EXPECT_FALSE(slot->active);
    EXPECT_EQ(slot->map.semitones[60], -9.0) << "the identity map";
}

// A slot the audio thread holds is never written while it reads it. The reader checks every
// slot it takes until the editor has published a few thousand times; how many slots it gets
// meanwhile depends on the machine, so only a floor that any machine reaches is required.
TEST(TuningExchange, SlotsAreNeverRewrittenWhileRead) {
    constexpr int kPublishes = 2000;
    constexpr int kFloor = 100;
    ParameterRig rig;
    std::atomic<bool> stop{false};
    std::atomic<int> published{0};
    std::thread editor([&] {
        for (int i = 0; !stop; ++i) {
            rig.setExternalTuning(tuningWithOffset(i % 100));
            published.fetch_add(1, std::memory_order_release);
        }
    });
    int taken = 0;
    bool consistent = true;
    while (taken < kFloor || published.load(std::memory_order_acquire) < kPublishes) {
        const ParameterRig::TuningSlot* slot = rig.takeTuning();
        if (!slot) continue;
        ++taken;
        const double offset = slot->map.semitones[0] + 69.0;
        for (int k = 0; k < 128; ++k)
            consistent = consistent && std::fabs(slot->map.semitones[k] - (k - 69 + offset)) < 1e-9;
    }
    stop = true;
    editor.join();
    EXPECT_TRUE(consistent) << "a slot changed while it was read, " << taken << " slots taken";
}

} // namespace
