// The modulator module base: the collapse animation stepped by a manual clock, the source-row
// grid, token gestures tagged with their source, and the header's help and double click.

#include "panels/ModModule.h"
#include "core/ModRouting.h"
#include "panels/MacroDot.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

namespace {

using zorvalinth::MacroDot;
using zorvalinth::ModModule;
using Src = zorvalinth::dsp::ModSource;

struct ModuleFixture : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    kit::ApplicationEditor window;
    std::unique_ptr<ModModule> module;
    int layoutCalls = 0;

    void make(ModModule::Icon icon, int index, Src own, float width) {
        module = std::make_unique<ModModule>(icon, index, own, width);
        module->setBounds(10, 10, width, 169);
        module->onLayoutChanged = [this] { ++layoutCalls; };
        window.addChild(module.get());
    }
    void SetUp() override {
        window.setBounds(0, 0, 600, 300);
        make(ModModule::Lfo, 1, Src::Lfo1, 276);
    }
    // One 16 ms tick of the animation timer.
    void tick(int ms = ModModule::kAnimationTickMs) {
        clock.advanceMs(ms);
        kit::runDueTimers();
    }
};

TEST_F(ModuleFixture, CollapseEasesOutOverQuarterSecond) {
    EXPECT_FLOAT_EQ(module->currentWidth(), 276);
    module->setCollapsed(true);
    EXPECT_EQ(layoutCalls, 1);
    EXPECT_TRUE(module->isCollapsed());
    EXPECT_FALSE(module->isFullyCollapsed());

    tick(125); // half-way: sin(pi/4) of the travel
    const float half = std::sin(std::numbers::pi_v<float> / 4);
    EXPECT_NEAR(module->collapseValue(), half, 1e-5);
    EXPECT_NEAR(module->currentWidth(), 276 + half * (26 - 276), 1e-3);
    EXPECT_EQ(layoutCalls, 2);

    tick(125);
    EXPECT_TRUE(module->isFullyCollapsed());
    EXPECT_FALSE(module->isAnimating());
    EXPECT_EQ(module->currentWidth(), 26);
    EXPECT_EQ(layoutCalls, 3);
    tick(100);
    EXPECT_EQ(layoutCalls, 3) << "a settled animation stops its timer";
}

TEST_F(ModuleFixture, ToggleMidWayReversesFromCurrentProgress) {
    module->setCollapsed(true);
    tick(100); // progress 0.4
    module->setCollapsed(false);
    EXPECT_FALSE(module->isCollapsed());
    // Going back the value mirrors the curve: 1 - sin(pi/2 (1 - 0.4)).
    EXPECT_NEAR(module->collapseValue(), 1 - std::sin(std::numbers::pi_v<float> / 2 * 0.6f), 1e-5);
    tick(50); // progress 0.2
    EXPECT_NEAR(module->collapseValue(), 1 - std::sin(std::numbers::pi_v<float> / 2 * 0.8f), 1e-5);
    tick(50);
    EXPECT_EQ(module->collapseValue(), 0);
    EXPECT_EQ(module->currentWidth(), 276);
    EXPECT_FALSE(module->isAnimating());
    module->setCollapsed(false);
    EXPECT_FALSE(module->isAnimating()) << "the same state again changes nothing";
}

TEST_F(ModuleFixture, DoubleClickInHeaderTogglesAndEveryPressStartsPan) {
    int pans = 0;
    module->onPanStart = [&pans](const kit::MouseEvent&) { ++pans; };
    const kit::Point header{60, 18};
    for (int i = 0; i < 2; ++i) {
        window.handleMouseDown(header);
        window.handleMouseUp(header);
    }
    EXPECT_TRUE(module->isCollapsed());
    EXPECT_EQ(pans, 2);

    tick(300);
    ASSERT_TRUE(module->isFullyCollapsed());
    module->setBounds(10, 10, module->currentWidth(), 169);
    clock.advanceMs(1000);
    const kit::Point column{20, 150}; // collapsed: the whole column answers
    for (int i = 0; i < 2; ++i) {
        window.handleMouseDown(column);
        window.handleMouseUp(column);
    }
    EXPECT_FALSE(module->isCollapsed());
}

TEST_F(ModuleFixture, TenMidiRowsFillTwoColumnsOfFive) {
    make(ModModule::Midi, 0, Src{0}, 200);
    EXPECT_EQ(module->ownToken(), nullptr);
    for (int i = 0; i < 10; ++i)
        module->addSourceRow(Src(5 + i), "row " + std::to_string(i));
    // (200 - 16 - 8 - 12) / 2 = 82 wide; (169 - 20 - 16) / 5 = 26.6 high.
    const kit::Bounds first = module->rowBounds(0);
    const kit::Bounds fifth = module->rowBounds(4);
    const kit::Bounds sixth = module->rowBounds(5);
    EXPECT_FLOAT_EQ(first.x, 16);
    EXPECT_FLOAT_EQ(first.y, 28);
    EXPECT_FLOAT_EQ(first.width, 82);
    EXPECT_FLOAT_EQ(first.height, 26.6f);
    EXPECT_FLOAT_EQ(fifth.x, 16);
    EXPECT_FLOAT_EQ(sixth.x, 16 + 82 + 12);
    EXPECT_FLOAT_EQ(sixth.y, 28);
    const kit::Bounds token = module->rows()[5].token->bounds();
    EXPECT_FLOAT_EQ(token.x, sixth.x + 4.1f);
    EXPECT_FLOAT_EQ(token.y, sixth.y + (sixth.height - 12) / 2);
}

TEST_F(ModuleFixture, RowTokensHideOnlyWhenFullyCollapsed) {
    module->addSourceRow(Src::Velocity, "Velocity");
    MacroDot& row = *module->rows()[0].token;
    module->setCollapsed(true);
    tick(100);
    EXPECT_TRUE(row.isVisible());
    tick(200);
    EXPECT_FALSE(row.isVisible());
    EXPECT_TRUE(module->ownToken()->isVisible());
    EXPECT_EQ(module->contentBounds().width, 0);
    module->setCollapsed(false);
    EXPECT_TRUE(row.isVisible());
}

TEST_F(ModuleFixture, TokensReportTheirOwnSource) {
    module->addSourceRow(Src::Cc1, "CC 1");
    std::string seen;
    const auto note = [&seen](char what, Src s) {
        seen += what;
        seen += std::to_string(int(s));
    };
    module->onSourceDragStart = [&](Src s, kit::Point) { note('S', s); };
    module->onSourceDrop = [&](Src s, kit::Point) { note('D', s); };
    module->onSourcePopup = [&](Src s) { note('P', s); };

    const kit::Point own = module->tokenCentre(Src::Lfo1);
    EXPECT_FLOAT_EQ(own.x, 10 + 276 - 8 - 6);
    EXPECT_FLOAT_EQ(own.y, 10 + 4 + 6);
    window.handleMouseDown(own);
    window.handleMouseUp({300, 200});
    const kit::Point row = module->tokenCentre(Src::Cc1);
    window.handleMouseDown(row, kit::kMouseButtonRight);
    window.handleMouseUp(row, kit::kMouseButtonRight);
    EXPECT_EQ(seen, "S3D3P18");

    EXPECT_TRUE(module->hasSource(Src::Cc1));
    EXPECT_FALSE(module->hasSource(Src::Cc2));
    EXPECT_EQ(module->tokenCentre(Src::Cc2).x, 0);
}

TEST_F(ModuleFixture, RoutingsMarkTheirTokensConnected) {
    module->addSourceRow(Src::Velocity, "Velocity");
    module->markConnectedSources({{5, 1000, 1.0}});
    EXPECT_TRUE(module->rows()[0].token->isConnected());
    EXPECT_FALSE(module->ownToken()->isConnected());
    module->markConnectedSources({});
    EXPECT_FALSE(module->rows()[0].token->isConnected());
}

TEST_F(ModuleFixture, HelpNamesRowsAndTheSecondEnvelope) {
    make(ModModule::Envelope, 2, Src::Env2, 330);
    EXPECT_STREQ(module->helpAt({50, 10}).title, "ENV 2");
    make(ModModule::Envelope, 1, Src::Env1, 330);
    EXPECT_STREQ(module->helpAt({50, 10}).title, "ENV 1");
    make(ModModule::Midi, 0, Src{0}, 200);
    module->addSourceRow(Src::Velocity, "Velocity");
    const kit::Bounds cell = module->rowBounds(0);
    EXPECT_STREQ(module->helpAt({cell.x + 30, cell.y + 5}).title, "Velocity");
    EXPECT_FALSE(module->helpAt({100, 165}).hasHelp());
}

// The icon slides down with the collapse only when the module has its own token.
TEST_F(ModuleFixture, IconSlidesBelowTheOwnToken) {
    const auto iconRowLit = [this](float y) {
        const kit::Bitmap frame = window.renderToBitmap();
        for (float x = 15; x < 31; x += 1)
            for (float dy = 0; dy < 16; dy += 1)
                if ((frame.pixel(int(x), int(y + dy)) & 0xff) > 0x80) return true;
        return false;
    };
    module->setCollapsed(true);
    tick(300);
    module->setBounds(10, 10, module->currentWidth(), 169);
    EXPECT_TRUE(iconRowLit(10 + 24));
    EXPECT_FALSE(iconRowLit(10 + 2 + 16 + 30)) << "nothing lit far below the icon";

    make(ModModule::Midi, 0, Src{0}, 200);
    module->setCollapsed(true);
    tick(300);
    module->setBounds(10, 10, module->currentWidth(), 169);
    EXPECT_TRUE(iconRowLit(10 + 2));
}

} // namespace
