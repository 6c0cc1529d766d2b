// The source token through injected mouse events in a headless window: the order of its drag
// callbacks in both popup modes, the pointer it hides and always gives back.

#include "panels/MacroDot.h"
#include "controls/EditorFlags.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using zorvalinth::MacroDot;

// A token at (20, 20) whose callbacks write letters: S start, M move, D drop, E end, C click.
struct TokenFixture : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    kit::ApplicationEditor window;
    std::unique_ptr<MacroDot> token = std::make_unique<MacroDot>();
    std::string calls;
    kit::Point lastAt;
    const kit::Point centre{26, 26};

    void SetUp() override {
        window.setBounds(0, 0, 100, 100);
        token->setBounds(20, 20, 12, 12);
        window.addChild(token.get());
        token->onDragStart = [this](kit::Point at) { calls += 'S', lastAt = at; };
        token->onDragMove = [this](kit::Point at) { calls += 'M', lastAt = at; };
        token->onDrop = [this](kit::Point at) { calls += 'D', lastAt = at; };
        token->onDragEnd = [this] { calls += 'E'; };
        token->onClick = [this] { calls += 'C'; };
    }
    void TearDown() override { zorvalinth::modOpenMode.store(-1); }
    void wait(int ms) {
        clock.advanceMs(ms);
        kit::runDueTimers();
    }
};

TEST_F(TokenFixture, DragReportsWindowPositionsAndDropsOnRelease) {
    window.handleMouseDown(centre);
    EXPECT_TRUE(token->isDragging());
    EXPECT_FALSE(window.isCursorVisible());
    window.handleMouseMove({70, 80});
    window.handleMouseUp({70, 80});
    EXPECT_EQ(calls, "SMD");
    EXPECT_EQ(lastAt.x, 70);
    EXPECT_EQ(lastAt.y, 80);
    EXPECT_FALSE(token->isDragging());
    EXPECT_TRUE(window.isCursorVisible());
}

TEST_F(TokenFixture, ReleaseWithoutButtonEndsTheDragWithoutDrop) {
    window.handleMouseDown(centre);
    window.handleMouseUp(centre, kit::kMouseButtonNone);
    EXPECT_EQ(calls, "SE");
}

TEST_F(TokenFixture, SecondLeftPressDuringDragIsIgnored) {
    kit::MouseEvent press;
    press.button = kit::kMouseButtonLeft;
    press.windowPosition = centre;
    token->mouseDown(press);
    token->mouseDown(press);
    EXPECT_EQ(calls, "S");
}

struct PressCase {
    int mode; // modOpenMode
    int button;
    int modifiers;
    const char* calls;
};

class TokenPress : public TokenFixture, public ::testing::WithParamInterface<PressCase> {};

TEST_P(TokenPress, ButtonAndModeDecideBetweenDragAndClick) {
    const PressCase c = GetParam();
    zorvalinth::modOpenMode.store(c.mode);
    window.handleMouseDown(centre, c.button, c.modifiers);
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TokenPress,
    ::testing::Values(PressCase{0, kit::kMouseButtonRight, 0, "C"},
                      PressCase{-1, kit::kMouseButtonRight, 0, "C"},
                      PressCase{1, kit::kMouseButtonRight, 0, ""},
                      PressCase{0, kit::kMouseButtonLeft, kit::kModifierSecondaryClick, "C"},
                      PressCase{1, kit::kMouseButtonLeft, kit::kModifierSecondaryClick, ""},
                      PressCase{0, kit::kMouseButtonMiddle, 0, ""},
                      PressCase{1, kit::kMouseButtonLeft, 0, "S"}));

TEST_F(TokenFixture, LongPressHeldStillTurnsIntoClick) {
    zorvalinth::modOpenMode.store(1);
    window.handleMouseDown(centre);
    window.handleMouseMove({centre.x + 2, centre.y + 2}); // within 3 pixels
    wait(MacroDot::kLongPressMs);
    EXPECT_EQ(calls, "SMEC");
    EXPECT_FALSE(token->isDragging());
    EXPECT_TRUE(window.isCursorVisible());
    window.handleMouseUp(centre);
    EXPECT_EQ(calls, "SMEC") << "the release after the long press drops nothing";
}

TEST_F(TokenFixture, LongPressThatMovesKeepsDragging) {
    zorvalinth::modOpenMode.store(1);
    window.handleMouseDown(centre);
    window.handleMouseMove({centre.x + 3, centre.y + 1}); // beyond 3 pixels: disarmed
    EXPECT_FALSE(token->isLongPressArmed());
    wait(MacroDot::kLongPressMs * 2);
    window.handleMouseUp({60, 60});
    EXPECT_EQ(calls, "SMD");
}

TEST_F(TokenFixture, HidingOrDestroyingMidDragGivesThePointerBack) {
    window.handleMouseDown(centre);
    token->setVisible(false);
    EXPECT_EQ(calls, "SE");
    EXPECT_TRUE(window.isCursorVisible());
    EXPECT_FALSE(token->isDragging());

    token->setVisible(true);
    window.handleMouseDown(centre);
    ASSERT_FALSE(window.isCursorVisible());
    token.reset();
    EXPECT_TRUE(window.isCursorVisible());
}

TEST_F(TokenFixture, GhostIgnoresTheMouse) {
    token->setDragGhost(true);
    window.handleMouseDown(centre);
    EXPECT_EQ(calls, "");
    EXPECT_NE(window.frameAt(centre), token.get());
}

} // namespace
