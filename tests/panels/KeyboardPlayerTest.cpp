// What the on-screen keyboard sends through the note queue: strikes and releases, latch, the
// one-touch-per-key rule, slides and their reset, and the notes released when it goes away.

#include "panels/KeyboardPlayer.h"
#include "ModuleTestSupport.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/ParameterState.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using zorvalinth::KeyboardPlayer;
using zvtest::noteMessages;

struct KeyboardPlayerTest : ::testing::Test {
    zorvalinth::ParameterRig rig;
    zorvalinth::UiNoteQueue queue;
    std::unique_ptr<KeyboardPlayer> player =
        std::make_unique<KeyboardPlayer>(queue, rig.find(zorvalinth::param::kMpe));
    void setMpe(bool on) { rig.find(zorvalinth::param::kMpe)->setPlain(on ? 1 : 0); }
};

TEST_F(KeyboardPlayerTest, StrikeAndReleasePlayOneNote) {
    EXPECT_TRUE(player->strike(0, 60, {10, 10}, 0.8f));
    EXPECT_TRUE(player->held(60));
    EXPECT_TRUE(player->release(0));
    EXPECT_FALSE(player->held(60));
    EXPECT_EQ(noteMessages(queue), "on60:0.80 off60:0");
}

TEST_F(KeyboardPlayerTest, AKeyHeldByOneTouchIgnoresASecondAndTenTouchesAreTheLimit) {
    player->strike(0, 60, {}, 1);
    EXPECT_FALSE(player->strike(1, 60, {}, 1));
    for (int p = 1; p <= 10; ++p)
        player->strike(p, 60 + p, {}, 1);
    EXPECT_FALSE(player->held(70)); // the eleventh touch
    EXPECT_EQ(noteMessages(queue).size(), std::string("on60:1.00 ").size() * 10 - 1);
    // A second press of a pointer that still holds a key releases that key first.
    player->strike(0, 80, {}, 1);
    EXPECT_EQ(noteMessages(queue), "off60:0 on80:1.00");
}

TEST_F(KeyboardPlayerTest, LatchHoldsNotesUntilStruckAgainOrSwitchedOff) {
    player->setLatch(true);
    player->strike(0, 60, {}, 1);
    player->release(0);
    player->strike(0, 64, {}, 1);
    player->release(0);
    EXPECT_TRUE(player->held(60));
    EXPECT_EQ(noteMessages(queue), "on60:1.00 on64:1.00");
    player->strike(0, 60, {}, 1); // a latched key struck again stops
    EXPECT_EQ(noteMessages(queue), "off60:1");
    player->strike(1, 67, {}, 1); // still pressed when latch goes off
    EXPECT_TRUE(player->setLatch(false));
    EXPECT_EQ(noteMessages(queue), "on67:1.00 off64:0 off67:0");
    EXPECT_EQ(player->touchOf(1), nullptr);
}

TEST_F(KeyboardPlayerTest, SlidesSendWhatMovedEnoughAndReleaseTakesBackTheBend) {
    player->strike(0, 60, {}, 1);
    player->slide(0, 0.5f + 1.0f / 512, 0.005f); // both below their steps
    player->slide(0, 0.75f, 1.0f);
    EXPECT_EQ(noteMessages(queue), "on60:1.00 y60:0.75 x60:1.00");
    player->release(0);
    EXPECT_EQ(noteMessages(queue), "off60:1 x60:0.00");
}

TEST_F(KeyboardPlayerTest, WithMpeTheBendStaysAtRelease) {
    setMpe(true);
    EXPECT_EQ(player->bendRange(), 12.0f);
    player->strike(0, 60, {}, 1);
    player->slide(0, 0.5f, 7.0f);
    player->release(0);
    EXPECT_EQ(noteMessages(queue), "on60:1.00 x60:7.00 off60:1");
}

TEST_F(KeyboardPlayerTest, DestroyingTheKeyboardReleasesHeldAndLatchedNotes) {
    player->setLatch(true);
    player->strike(0, 60, {}, 1);
    player->release(0);
    player->strike(1, 62, {}, 1);
    player->slide(1, 0.5f, -2.0f);
    noteMessages(queue);
    player.reset();
    EXPECT_EQ(noteMessages(queue), "x62:0.00 off60:0 off62:0");
}

} // namespace
