/*
 * Tests EventTimer and Animation against a ManualClock installed through ScopedClock, so time
 * moves only when a test advances it. runDueTimers fires the timers that are due and returns how
 * many fired; msUntilNextTimer and nsUntilNextTimer give the wait until the earliest running
 * timer, and -1 once none runs. Tests either move the clock in one jump and then run once, or step
 * it 1 ms at a time with runFor to see exactly when each tick lands.
 */
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/animation.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace kit {
namespace {

class TimerTest : public ::testing::Test {
protected:
    // Steps the clock 1 ms at a time, running due timers after each step.
    void runFor(int ms) {
        for (int i = 0; i < ms; ++i) {
            clock.advanceMs(1);
            // Running after every step lets each timer fire in the very millisecond it is due.
            runDueTimers();
        }
    }
    ManualClock clock;
    // ScopedClock installs the manual clock for the fixture's lifetime; it is declared after the
    // clock, so it is built after it and destroyed before it.
    ScopedClock useClock{clock};
    std::vector<std::string> fired;
};

class CountingTimer : public EventTimer {
public:
    int count = 0;
    void timerCallback() override { ++count; }
};

TEST_F(TimerTest, FiresEveryPeriodAsBaseClassOrMember) {
    CountingTimer derived;
    int memberCount = 0;
    EventTimer member([&] { ++memberCount; });
    derived.start(16);
    member.start(50);
    EXPECT_TRUE(derived.isRunning());
    EXPECT_EQ(msUntilNextTimer(), 16);
    runFor(15);
    EXPECT_EQ(derived.count, 0);
    runFor(1);
    EXPECT_EQ(derived.count, 1);
    runFor(84);
    // The 100 ms reached so far hold ticks at 16, 32, 48, 64, 80 and 96.
    EXPECT_EQ(derived.count, 6); // 16, 32, ..., 96
    EXPECT_EQ(memberCount, 2);   // 50, 100
    derived.stop();
    runFor(100);
    EXPECT_EQ(derived.count, 6);
    EXPECT_FALSE(derived.isRunning());
    // The member timer keeps running after the other stops: 150 and 200 bring it to four.
    EXPECT_EQ(memberCount, 4);
}

TEST_F(TimerTest, ALateTickDoesNotCatchUp) {
    CountingTimer timer;
    timer.start(16);
    clock.advanceMs(100);
    // A 100 ms delay fires the 16 ms timer once, not six times to catch up.
    EXPECT_EQ(runDueTimers(), 1);
    EXPECT_EQ(runDueTimers(), 0);
    EXPECT_EQ(msUntilNextTimer(), 16); // one period from the late tick
    runFor(16);
    EXPECT_EQ(timer.count, 2);
}

TEST_F(TimerTest, RestartingMovesTheNextTick) {
    CountingTimer timer;
    timer.start(800); // the knob's wheel release: restarted by every step
    runFor(300);
    // Restarting at 300 replaces the schedule: the first tick comes at 1100, not at 800.
    timer.start(800);
    runFor(700);
    EXPECT_EQ(timer.count, 0);
    runFor(100);
    EXPECT_EQ(timer.count, 1);
    EXPECT_EQ(msUntilNextTimer(), 800);
}

TEST_F(TimerTest, DueTimersFireEarliestFirst) {
    EventTimer late([&] { fired.push_back("late"); });
    EventTimer early([&] { fired.push_back("early"); });
    late.start(30);
    early.start(10);
    clock.advanceMs(40);
    // The order of firing follows due times, not the order of starting.
    EXPECT_EQ(runDueTimers(), 2);
    EXPECT_EQ(fired, (std::vector<std::string>{"early", "late"}));
}

TEST_F(TimerTest, CallbacksMayStopRestartOrDestroyTimers) {
    auto oneShot = std::make_unique<EventTimer>();
    oneShot->setCallback([&] {
        fired.push_back("one shot");
        oneShot->stop();
    });
    auto selfDestroying = std::make_unique<EventTimer>();
    selfDestroying->setCallback([&] {
        fired.push_back("self destroying");
        selfDestroying.reset();
    });
    auto victim = std::make_unique<EventTimer>([&] { fired.push_back("victim"); });
    EventTimer killer([&] {
        fired.push_back("killer");
        victim.reset();
    });
    EventTimer restarter;
    restarter.setCallback([&] {
        fired.push_back("restarter");
        restarter.start(1); // due again only after the clock moves
    });
    oneShot->start(5);
    selfDestroying->start(5);
    killer.start(5);
    victim->start(6);
    restarter.start(5);
    clock.advanceMs(10);
    // Timers due at the same time fire in start order. The victim, due at 6, is destroyed by the
    // killer before it can fire, so four fire. The restarter is due 1 ms after the unmoved clock,
    // so it does not fire again in this pass.
    EXPECT_EQ(runDueTimers(), 4);
    EXPECT_EQ(fired,
              (std::vector<std::string>{"one shot", "self destroying", "killer", "restarter"}));
    EXPECT_FALSE(oneShot->isRunning());
    EXPECT_EQ(msUntilNextTimer(), 1);
    killer.stop();
    restarter.stop();
    EXPECT_EQ(msUntilNextTimer(), -1);
}

// A frame asked for by a timer's callback joins the same pass when it is due at once; later
// frames keep their period from the first.
TEST_F(TimerTest, ATimerStartedDueNowFromACallbackFiresInTheSamePass) {
    int frames = 0;
    EventTimer frame([&frames] { ++frames; });
    // The first argument is a delay in nanoseconds and the second a period in ms; a zero delay
    // makes the frame due in the running pass.
    EventTimer tick([&frame] { frame.startAfter(0, 16); });
    tick.start(33);
    clock.advanceMs(33);
    EXPECT_EQ(runDueTimers(), 2);
    EXPECT_EQ(frames, 1);
    tick.stop();
    EXPECT_EQ(msUntilNextTimer(), 16);
    runFor(32);
    // 32 more ms hold frames at 16 and 32, after the first: three in all.
    EXPECT_EQ(frames, 3);

    frame.startAfter(5'500'000, 16); // 5.5 ms
    EXPECT_EQ(nsUntilNextTimer(), 5'500'000);
    // 5.5 ms is rounded up to 6 in whole milliseconds, so a caller waiting that long is not woken
    // early.
    EXPECT_EQ(msUntilNextTimer(), 6);
    frame.startAfter(-3, 16); // a pace already passed: due now
    EXPECT_EQ(nsUntilNextTimer(), 0);
}

TEST_F(TimerTest, AnimationRunsOverItsDurationWithAnEasedValue) {
    Animation animation(80);
    EXPECT_FALSE(animation.isRunning());
    animation.start(true);
    clock.advanceMs(40);
    animation.tick();
    EXPECT_FLOAT_EQ(animation.progress(), 0.5f);
    // The value eases as sin(progress·π/2): at progress 0.5 that is sin(π/4), about 0.7071.
    EXPECT_NEAR(animation.value(), 0.7071f, 1e-4f); // sin(pi/4): ahead of the progress
    clock.advanceMs(100);
    animation.tick();
    // Overshooting the duration clamps progress at 1 and stops the animation.
    EXPECT_FLOAT_EQ(animation.progress(), 1.0f);
    EXPECT_FALSE(animation.isRunning());

    animation.start(false);
    clock.advanceMs(20);
    animation.tick();
    // start(false) runs from 1 towards 0: 20 of 80 ms gives 1 − 0.25 = 0.75.
    EXPECT_FLOAT_EQ(animation.progress(), 0.75f);
    animation.stop();
    EXPECT_FALSE(animation.isRunning());
    // stop() resets progress to 0, whichever way the animation ran.
    EXPECT_EQ(animation.progress(), 0.0f);

    animation.setDurationMs(0); // jumps to the end at the first tick
    animation.start(true);
    animation.tick();
    EXPECT_EQ(animation.progress(), 1.0f);
}

} // namespace
} // namespace kit
