#include "panels/ZorvWeb.h"
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "platform/gui/ui/frame_renderer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

using zorvalinth::ZorvWeb;

namespace {

class WebFixture : public ::testing::Test {
protected:
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    ZorvWeb web{meters, activity};
};

int litPixels(const kit::Bitmap& shot) {
    int lit = 0;
    for (int y = 0; y < shot.height(); y += 2)
        for (int x = 0; x < shot.width(); x += 2)
            lit += (shot.pixel(x, y) & 0xffffffu) != 0 ? 1 : 0;
    return lit;
}

} // namespace

TEST_F(WebFixture, LevelIsClampedAndAnUnchangedLevelKeepsTheWeb) {
    EXPECT_EQ(web.level(), 2);
    const int seeded = web.threadCount();
    EXPECT_EQ(seeded, ZorvWeb::kStrandLength - 1) << "the seed strand";
    web.step();
    const int grown = web.threadCount();
    EXPECT_GT(grown, seeded);
    web.setEyeCandy(5);
    EXPECT_EQ(web.level(), 2);
    EXPECT_EQ(web.threadCount(), grown) << "same level: no reseed";
    web.setEyeCandy(-3);
    EXPECT_EQ(web.level(), 0);
    web.setEyeCandy(1);
    EXPECT_EQ(web.threadCount(), seeded) << "back above 0: a new strand";
}

TEST_F(WebFixture, TimerRunsOnlyWhileShownAboveLevelZero) {
    web.setVisible(false);
    EXPECT_FALSE(web.isAnimating());
    web.setVisible(true);
    EXPECT_TRUE(web.isAnimating());
    web.setEyeCandy(0);
    EXPECT_FALSE(web.isAnimating());
    web.setEyeCandy(2);
    EXPECT_TRUE(web.isAnimating());
}

TEST_F(WebFixture, NotesRaiseTheGrowthBudget) {
    web.step(); // quiet: at most ten grows of three threads
    const int quiet = web.threadCount() - (ZorvWeb::kStrandLength - 1);
    EXPECT_LE(quiet, 30);
    EXPECT_EQ(quiet % 3, 0);
    activity.noteOnCount += 1;
    const int before = web.threadCount();
    web.step();
    EXPECT_LE(web.threadCount() - before, 39) << "thirteen grows at most";
}

TEST_F(WebFixture, GrowsToItsLimitHoldsFadesAndStartsOver) {
    int steps = 0;
    while (web.stage() == 0 && steps < 2000) {
        web.step();
        ++steps;
    }
    ASSERT_EQ(web.stage(), 1) << "complete after " << steps << " steps";
    EXPECT_GE(web.threadCount(), ZorvWeb::kMaxThreads);
    EXPECT_LE(web.nodeCount(), 20 + 2 * 75);
    for (int i = 0; i < 90 * 20 + 1; ++i)
        web.step();
    EXPECT_EQ(web.stage(), 2) << "fading after 90 s";
    int fading = 0;
    while (web.stage() == 2 && fading < 100) {
        web.step();
        ++fading;
    }
    EXPECT_NEAR(fading, 3 * 20, 1) << "three seconds of fading";
    EXPECT_EQ(web.stage(), 0);
    EXPECT_EQ(web.threadCount(), ZorvWeb::kStrandLength - 1) << "a new strand";
}

TEST_F(WebFixture, DrawsLinesOrStippleAndNothingAtLevelZero) {
    for (int i = 0; i < 40; ++i)
        web.step();
    web.setScale(1.0f);
    for (const int level : {1, 2}) {
        ZorvWeb shown{meters, activity};
        shown.setEyeCandy(level);
        for (int i = 0; i < 40; ++i)
            shown.step();
        const kit::Bitmap shot = kit::renderFrame(shown, 400, 300);
        if (const char* dir = std::getenv("ZV_SHOT_DIR"))
            (void)shot.savePng(std::string(dir) + "/web-level" + std::to_string(level) + ".png");
        EXPECT_GT(litPixels(shot), 50) << "level " << level;
    }
    web.setEyeCandy(0);
    EXPECT_EQ(litPixels(kit::renderFrame(web, 400, 300)), 0);
}

TEST(WebSeed, TwoWebsStartAlike) {
    zorvalinth::MeterSource meters;
    zorvalinth::MidiActivity activity;
    ZorvWeb a{meters, activity}, b{meters, activity};
    for (int i = 0; i < 10; ++i) {
        a.step();
        b.step();
    }
    EXPECT_EQ(a.threadCount(), b.threadCount());
    EXPECT_EQ(a.nodeCount(), b.nodeCount());
}
