// The press-and-hold timer on a hand-stepped kit clock.

#include "panels/HoldTimer.h"
#include "platform/gui/graphics/clock.h"

#include <gtest/gtest.h>

namespace {

struct HoldTimerTest : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock guard{clock};
    zorvalinth::HoldTimer timer;
    int fired = 0;
    void after(int ms) {
        clock.advanceMs(ms);
        kit::runDueTimers();
    }
};

TEST_F(HoldTimerTest, FiresOnceAfterItsDelay) {
    timer.arm(500, [this] { ++fired; });
    after(499);
    EXPECT_EQ(fired, 0);
    after(1);
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(timer.isArmed());
    after(2000);
    EXPECT_EQ(fired, 1);
}

TEST_F(HoldTimerTest, CancelledOrReArmedItDoesNotFireEarly) {
    timer.arm(450, [this] { ++fired; });
    after(300);
    timer.cancel();
    after(500);
    EXPECT_EQ(fired, 0);
    timer.arm(450, [this] { fired += 10; });
    after(300);
    timer.arm(450, [this] { ++fired; }); // a new press starts the wait again
    after(300);
    EXPECT_EQ(fired, 0);
    after(150);
    EXPECT_EQ(fired, 1);
}

} // namespace
