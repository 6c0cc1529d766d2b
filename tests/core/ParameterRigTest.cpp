// The live parameter store: lookup, editor edits, the outgoing ring, host events, per-state
// reading, names, effect order and the load bracket.

#include "core/ParameterRig.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace zorvalinth;

clap_event_param_mod_t modEvent(uint32_t id, double amount) {
    return clap::helpers::paramModEvent(id, amount);
}

clap_event_param_value_t valueEvent(uint32_t id, double v, void* cookie = nullptr) {
    return clap::helpers::paramValueEvent(id, v, 0, cookie);
}

TEST(ParameterRig, LooksUpByIdAndTablePosition) {
    ParameterRig rig;
    EXPECT_EQ(rig.size(), 254u);
    EXPECT_EQ(rig.find(2006), nullptr);
    EXPECT_EQ(rig.at(254), nullptr);
    ASSERT_NE(rig.at(0), nullptr);
    EXPECT_EQ(rig.at(0)->descriptor->id, 2000);
    EXPECT_EQ(rig.find(3002)->plain(), 20000.0);
    EXPECT_TRUE(std::isnan(rig.find(3002)->gestureOverride.load()));
    EXPECT_FALSE(rig.find(3002)->genericModTarget) << "an engine target";
    EXPECT_TRUE(rig.find(5002)->genericModTarget);
    EXPECT_FALSE(rig.find(2130)->genericModTarget) << "not modulatable";
}

TEST(ParameterRig, EditorValuesAreClampedQueuedAndNotEchoed) {
    ParameterRig rig;
    rig.beginGesture(3002);
    rig.setValue(3002, 30000.0);
    rig.setValue(3002, std::nan(""));
    rig.endGesture(3002);
    rig.setValue(2006, 1.0); // unknown: ignored
    EXPECT_EQ(rig.find(3002)->plain(), 20000.0);
    EXPECT_EQ(rig.find(3002)->changeCount.load(), 0);

    clap::helpers::OutputEvents out;
    rig.drainHostEvents(out.list());
    ASSERT_EQ(out.size(), 3u);
    const auto& begin = out.as<clap_event_param_gesture_t>(0);
    EXPECT_EQ(begin.header.type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ(begin.header.size, 20u);
    EXPECT_EQ(begin.param_id, 3002u);
    const auto& value = out.as<clap_event_param_value_t>(1);
    EXPECT_EQ(value.header.size, 56u);
    EXPECT_EQ(value.header.type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ(value.header.time, 0u);
    EXPECT_EQ(value.param_id, 3002u);
    EXPECT_EQ(value.cookie, nullptr);
    EXPECT_EQ(value.note_id, -1);
    EXPECT_EQ(value.key, -1);
    EXPECT_EQ(value.value, 1.0) << "host value: the taper position of 20000 Hz";
    EXPECT_EQ(out.as<clap_event_param_gesture_t>(2).header.type, CLAP_EVENT_PARAM_GESTURE_END);

    out.clear();
    rig.drainHostEvents(out.list());
    EXPECT_EQ(out.size(), 0u) << "drained entries are gone";
}

TEST(ParameterRig, RingHoldsAtMost4095EntriesAndANullListDiscards) {
    ParameterRig rig;
    for (int i = 0; i < 4096; ++i)
        rig.beginGesture(static_cast<uint32_t>(i));
    clap::helpers::OutputEvents out;
    rig.drainHostEvents(out.list());
    ASSERT_EQ(out.size(), 4095u);
    EXPECT_EQ(out.as<clap_event_param_gesture_t>(4094).param_id, 4094u) << "the last one dropped";

    rig.setValue(1000, 10.0);
    rig.drainHostEvents(nullptr);
    out.clear();
    rig.drainHostEvents(out.list());
    EXPECT_EQ(out.size(), 0u);
}

TEST(ParameterRig, HostEventsReachTheStateNamedByCookieOrId) {
    ParameterRig rig;
    ParameterRig other;
    ParameterState* level = rig.find(2001);
    const auto fromOwnCookie = valueEvent(2001, 40.0, level);
    const auto mismatchedCookie = valueEvent(1000, 10.0, level);
    const auto foreignCookie = valueEvent(2000, 5.0, other.find(2000));
    const auto misaligned = valueEvent(1002, 1.0, reinterpret_cast<char*>(level) + 8);
    for (const auto* e : {&fromOwnCookie, &mismatchedCookie, &foreignCookie, &misaligned})
        EXPECT_TRUE(rig.applyHostEvent(&e->header));
    EXPECT_EQ(level->plain(), 40.0);
    EXPECT_EQ(level->changeCount.load(), 1);
    EXPECT_EQ(rig.find(1000)->plain(), 10.0);
    EXPECT_EQ(rig.find(2000)->plain(), 5.0);
    EXPECT_EQ(other.find(2000)->plain(), 1.0);
    EXPECT_EQ(rig.find(1002)->plain(), 1.0);
}

TEST(ParameterRig, HostEventFiltering) {
    ParameterRig rig;
    auto wrongSpace = valueEvent(1000, 10.0);
    wrongSpace.header.space_id = 7;
    auto gesture = valueEvent(1000, 10.0);
    gesture.header.type = CLAP_EVENT_PARAM_GESTURE_BEGIN;
    auto truncated = valueEvent(1000, 10.0);
    truncated.header.size = 20;
    EXPECT_FALSE(rig.applyHostEvent(nullptr));
    EXPECT_FALSE(rig.applyHostEvent(&wrongSpace.header));
    EXPECT_FALSE(rig.applyHostEvent(&gesture.header));
    EXPECT_TRUE(rig.applyHostEvent(&truncated.header)) << "consumed, not read past its size";
    const auto unknown = valueEvent(2006, 1.0);
    EXPECT_TRUE(rig.applyHostEvent(&unknown.header));
    for (double bad : {std::nan(""), double(INFINITY), -double(INFINITY)}) {
        const auto v = valueEvent(1000, bad);
        const auto m = modEvent(1000, bad);
        EXPECT_TRUE(rig.applyHostEvent(&v.header));
        EXPECT_TRUE(rig.applyHostEvent(&m.header));
    }
    EXPECT_EQ(rig.find(1000)->plain(), 80.0);
    EXPECT_EQ(rig.find(1000)->modulation.load(), 0.0);
    EXPECT_EQ(rig.find(1000)->changeCount.load(), 0);
}

TEST(ParameterState, ModulationFollowsTheTaperAndTheGestureOverride) {
    ParameterRig rig;
    ParameterState& freq = *rig.find(3002);
    freq.setPlain(632.4555320336759); // position 0.5
    const auto mod = modEvent(3002, 0.25);
    ASSERT_TRUE(rig.applyHostEvent(&mod.header));
    EXPECT_EQ(freq.modulation.load(), 0.25) << "stored as received";
    EXPECT_NEAR(freq.modulationOffset(), 3556.56 - 632.46, 0.1) << "position 0.5 -> 0.75";

    ParameterState& master = *rig.find(1000); // linear 0..100 at 80
    const auto linearMod = modEvent(1000, 15.0);
    ASSERT_TRUE(rig.applyHostEvent(&linearMod.header));
    EXPECT_EQ(master.modulationOffset(), 15.0);
    EXPECT_EQ(master.effectiveValue(), 95.0);
    master.setGestureOverride(0.5f);
    EXPECT_EQ(master.modulationOffset(), 15.0 - 30.0);
    EXPECT_EQ(master.effectiveValue(), 65.0);
}

TEST(ParameterState, RoutedOffsetCountsOnlyForGenericTargets) {
    ParameterRig rig;
    ParameterState& pressaIn = *rig.find(5002); // generic, -12..12 dB
    pressaIn.setRoutedOffset(20.0);
    EXPECT_EQ(pressaIn.effectiveValue(), 12.0) << "clamped";
    ParameterState& q = *rig.find(3003); // engine target
    q.setRoutedOffset(20.0);
    EXPECT_EQ(q.effectiveValue(), 0.0);
}

TEST(ParameterRig, DisplayNames) {
    ParameterRig rig;
    int calls = 0;
    rig.onNamesChanged = [&] { ++calls; };
    rig.setDisplayName(6000, "Brightness");
    EXPECT_EQ(rig.displayName(6000), "Brightness");
    rig.setDisplayName(6000, "");
    EXPECT_EQ(rig.displayName(6000), "Macro 1");
    rig.setDisplayName(6001, std::string(300, 'n'));
    EXPECT_EQ(rig.displayName(6001).size(), 256u);
    rig.setDisplayName(2006, "ghost");
    EXPECT_EQ(rig.displayName(2006), "");
    EXPECT_EQ(calls, 3);
}

TEST(ParameterRig, EffectOrderIsAPermutationOrTheDefault) {
    ParameterRig rig;
    EXPECT_EQ(rig.effectOrder(), 0x543210u);
    struct Case {
        std::array<int, 6> order;
        uint32_t stored;
    };
    const Case cases[] = {
        {{5, 4, 3, 2, 1, 0}, 0x012345}, {{0, 1, 2, 3, 4, 4}, 0x543210},
        {{0, 1, 2, 3, 4, 6}, 0x543210}, {{-1, 1, 2, 3, 4, 5}, 0x543210},
        {{2, 0, 1, 5, 3, 4}, 0x435102},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rig.setEffectOrder(c.order), c.stored);
        EXPECT_EQ(rig.effectOrder(), c.stored);
    }
    EXPECT_EQ(rig.effectOrderArray(), (std::array<int, 6>{2, 0, 1, 5, 3, 4}));
}

TEST(ParameterRig, FinishLoadRaisesEveryCounterThenCallsTheHook) {
    ParameterRig rig;
    bool hookSawCounts = false;
    rig.onAfterLoad = [&] { hookSawCounts = rig.at(253)->changeCount.load() == 1; };
    rig.finishLoad();
    for (size_t i = 0; i < rig.size(); ++i)
        ASSERT_EQ(rig.at(i)->changeCount.load(), 1);
    EXPECT_TRUE(hookSawCounts);
}

TEST(ParameterRig, AudioThreadPathsNeitherAllocateNorLock) {
    ParameterRig rig;
    for (int i = 0; i < 100; ++i)
        rig.setValue(1000, i);
    clap::helpers::InputEvents in;
    in.add(valueEvent(3002, 0.5));
    in.add(modEvent(3003, 0.1));
    clap::helpers::OutputEvents out;
    out.add(valueEvent(0, 0)); // grow the host's list before the window
    out.clear();
    const clap_output_events_t discard{
        nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};

    zvtest::resetAllocationCount();
    rig.applyHostEvents(*in.list());
    rig.drainHostEvents(&discard);
    double sum = 0;
    for (size_t i = 0; i < rig.size(); ++i)
        sum += rig.at(i)->effectiveValue();
    const auto order = rig.effectOrderArray();
    EXPECT_EQ(zvtest::allocationCount(), 0u);
    EXPECT_GT(sum + order[0], 0.0);
}

// The editor produces on one thread while the audio thread drains on another: entries may be
// dropped when the ring is full, but never torn, repeated or reordered.
TEST(ParameterRig, RingStaysOrderedAcrossThreads) {
    ParameterRig rig;
    constexpr uint32_t kEdits = 200000;
    struct Check {
        uint32_t next = 0;
        uint32_t received = 0;
        bool ordered = true;
    } check;
    const clap_output_events_t out{
        &check, [](const clap_output_events_t* l, const clap_event_header_t* e) {
            auto& c = *static_cast<Check*>(l->ctx);
            const auto& g = *reinterpret_cast<const clap_event_param_gesture_t*>(e);
            c.ordered = c.ordered && g.param_id >= c.next && g.param_id < kEdits &&
                        e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN;
            c.next = g.param_id + 1;
            ++c.received;
            return true;
        }};
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (uint32_t i = 0; i < kEdits; ++i) {
            rig.beginGesture(i);
            if (i % 64 == 0) std::this_thread::yield(); // let the drains interleave
        }
        done = true;
    });
    while (!done)
        rig.drainHostEvents(&out);
    editor.join();
    rig.drainHostEvents(&out);
    EXPECT_TRUE(check.ordered);
    EXPECT_GE(check.received, 4095u);
}

} // namespace
