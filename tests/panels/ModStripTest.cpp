// The modulation strip: layout and scrolling (bar, wheel, panning), the open mask, revealing a
// kind of module, the hit tests of a token drag, and what an animation tick repaints.

#include "panels/ModStrip.h"
#include "core/ModRouting.h"
#include "panels/MacroDot.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/application_editor.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using zorvalinth::ModModule;
using zorvalinth::ModStrip;
using Src = zorvalinth::dsp::ModSource;

// A module with one non-knob target over its body, as the envelope's handles are.
class TargetModule : public ModModule {
public:
    TargetModule(Icon icon, int index, Src own, float width, unsigned target)
        : ModModule(icon, index, own, width), target_(target) {}
    [[nodiscard]] unsigned targetAt(kit::Point windowPoint) const override {
        const kit::Bounds b = boundsInWindow();
        // Returns target_ only for a point inside the module's window bounds and more than 40
        // units below its top edge. Any other point gives 0.
        return b.contains(windowPoint) && windowPoint.y > b.y + 40 ? target_ : 0;
    }

private:
    unsigned target_;
};

// A strip 600 units wide at scale 1 in a headless window, with the editor's first modules:
// MIDI 200, two envelopes 330, two LFOs 276 (content 1432, inner width 572).
struct StripFixture : ::testing::Test {
    kit::ManualClock clock;
    // The guard takes the manual clock when it is constructed, so clock must be declared above it.
    // The tests move time only through clock.advanceMs and runDueTimers.
    kit::ScopedClock clockGuard{clock};
    kit::ApplicationEditor window;
    ModStrip strip;
    // Counts onLayoutChanged calls. Tests reset it to check when a layout change gets reported.
    int layoutCalls = 0;

    void SetUp() override {
        window.setBounds(0, 0, 700, 300);
        strip.setBounds(0, 50, 600, 204);
        window.addChild(&strip);
        strip.onLayoutChanged = [this] { ++layoutCalls; };
        auto midi = std::make_unique<ModModule>(ModModule::Midi, 0, Src{0}, 200);
        midi->addSourceRow(Src::Velocity, "Velocity");
        strip.addModule(std::move(midi));
        strip.addModule(
            std::make_unique<TargetModule>(ModModule::Envelope, 1, Src::Env1, 330, 1234));
        strip.addModule(std::make_unique<ModModule>(ModModule::Envelope, 2, Src::Env2, 330));
        strip.addModule(std::make_unique<ModModule>(ModModule::Lfo, 1, Src::Lfo1, 276));
        strip.addModule(std::make_unique<ModModule>(ModModule::Lfo, 2, Src::Lfo2, 276));
    }
    // Steps the clock in 16 ms frames and fires due timers after each one. The loop rounds up, so
    // run(300) makes 19 steps, or 304 ms.
    void run(int ms) {
        for (int t = 0; t < ms; t += 16) {
            clock.advanceMs(16);
            kit::runDueTimers();
        }
    }
    // Indexes modules() in display order, so a module inserted at the front shifts every later
    // index.
    ModModule& module(int i) { return *strip.modules()[std::size_t(i)]; }
};

TEST_F(StripFixture, ModulesSitSideBySideAndScrollWithinLimits) {
    // Five modules with four 10-unit gaps: 1412 + 40 = 1452.
    EXPECT_FLOAT_EQ(strip.contentWidth(), 200 + 330 + 330 + 276 + 276 + 4 * 10);
    // With 572 units visible, the 1452-unit content can scroll at most 880.
    EXPECT_FLOAT_EQ(strip.maxScroll(), strip.contentWidth() - 572);
    // Content starts 14 units in. The second module follows the 200-unit MIDI module and one
    // 10-unit gap.
    EXPECT_FLOAT_EQ(module(1).boundsInWindow().x, 14 + 210);
    strip.setScroll(100);
    EXPECT_FLOAT_EQ(module(1).boundsInWindow().x, 14 + 210 - 100);
    // Out-of-range scrolls are clamped to the range 0 to maxScroll, not rejected.
    strip.setScroll(-5);
    EXPECT_EQ(strip.scroll(), 0);
    strip.setScroll(1e6f);
    EXPECT_EQ(strip.scroll(), strip.maxScroll());
}

TEST_F(StripFixture, WheelScrollsFortyUnitsPerStepHorizontalFirst) {
    strip.setScroll(400);
    // One vertical step of +1 scrolls 40 units back: 400 → 360.
    EXPECT_TRUE(window.handleMouseWheel({300, 240}, 0, 1));
    EXPECT_FLOAT_EQ(strip.scroll(), 360);
    // A horizontal delta wins over the vertical one: -2 steps add 80 (360 → 440), and the vertical
    // 1 is ignored.
    EXPECT_TRUE(window.handleMouseWheel({300, 240}, -2, 1));
    EXPECT_FLOAT_EQ(strip.scroll(), 440);
    // With no delta, the wheel event is reported as unhandled.
    EXPECT_FALSE(window.handleMouseWheel({300, 240}, 0, 0));
}

TEST_F(StripFixture, PanningFromAModuleBackgroundFollowsThePointer) {
    // x 114 lies inside the MIDI module, which spans x 14 to 214.
    const kit::Point body{14 + 100, 50 + 10 + 150};
    window.handleMouseDown(body);
    EXPECT_TRUE(strip.isPanning());
    // Moving the pointer 120 units left scrolls 120 units forward, so the content stays under the
    // pointer.
    window.handleMouseMove({body.x - 120, body.y});
    EXPECT_FLOAT_EQ(strip.scroll(), 120);
    window.handleMouseUp({body.x - 120, body.y});
    EXPECT_FALSE(strip.isPanning());
    window.handleMouseMove(body);
    EXPECT_FLOAT_EQ(strip.scroll(), 120);
}

TEST_F(StripFixture, ScrollBarThumbDragAndTrackPaging) {
    const kit::Bounds thumb = strip.thumbBounds();
    // The thumb takes the same share of the track as the visible part takes of the content: 572 ×
    // 572 / 1452 ≈ 225 units.
    EXPECT_FLOAT_EQ(thumb.width, 572 * (572 / strip.contentWidth()));
    const float travel = 572 - thumb.width;
    // thumbBounds is in strip coordinates, so the strip's y of 50 is added. x needs nothing,
    // because the strip sits at window x 0.
    const kit::Point press{thumb.x + 5, 50 + thumb.y + 5};
    window.handleMouseDown(press);
    // Dragging the thumb over half its free travel scrolls to half of maxScroll.
    window.handleMouseMove({press.x + travel / 2, press.y});
    EXPECT_NEAR(strip.scroll(), strip.maxScroll() / 2, 1e-3);
    window.handleMouseUp({press.x + travel / 2, press.y});

    // A page is the visible width, 572. From 440 a page would reach 1012, so the min caps it at
    // maxScroll.
    const float page = strip.contentWidth() - strip.maxScroll();
    const float before = strip.scroll();
    window.handleMouseDown({580, 50 + 190}); // right of the thumb
    window.handleMouseUp({580, 50 + 190});
    EXPECT_FLOAT_EQ(strip.scroll(), std::min(before + page, strip.maxScroll()));
}

TEST(StripAlone, AllModulesFittingGiveNoBarNoWheelNoPan) {
    kit::ApplicationEditor window;
    window.setBounds(0, 0, 700, 300);
    ModStrip strip;
    strip.setBounds(0, 0, 600, 204);
    window.addChild(&strip);
    strip.addModule(std::make_unique<ModModule>(ModModule::Lfo, 1, Src::Lfo1, 276));
    // A single 276-unit LFO fits in the 572-unit inner width, so there is nothing to scroll.
    EXPECT_EQ(strip.maxScroll(), 0);
    EXPECT_FALSE(window.handleMouseWheel({100, 100}, 0, 1));
    window.handleMouseDown({100, 150});
    EXPECT_FALSE(strip.isPanning());
    // A null module is refused and comes back as null.
    EXPECT_EQ(strip.addModule(nullptr), nullptr);
}

TEST(StripAlone, ThumbNeverNarrowerThanATenthOfTheTrack) {
    ModStrip strip;
    strip.setBounds(0, 0, 300, 204);
    for (int i = 0; i < 9; ++i)
        strip.addModule(std::make_unique<ModModule>(ModModule::Keyboard, 0, Src{0}, 1052));
    // Nine 1052-unit modules plus eight gaps make 9548 units, which would give a proportional
    // thumb of about 7.7 on the 272-unit track. The width is raised to a tenth of the track, 27.2.
    EXPECT_FLOAT_EQ(strip.thumbBounds().width, 272 * 0.1f);
}

TEST_F(StripFixture, OpenMaskRoundTripsThroughRunningIndices) {
    // Every module starts open, with one bit per running index, so five modules give 0b11111.
    EXPECT_EQ(strip.openMask(), 0b11111u);
    layoutCalls = 0;
    // 0b10101 clears bits 1 and 3, closing the first envelope and the first LFO. The collapsed
    // flags change at once while the widths animate.
    strip.setOpenMask(0b10101);
    EXPECT_EQ(layoutCalls, 0) << "setting the mask reports nothing at once";
    EXPECT_EQ(strip.openMask(), 0b10101u);
    EXPECT_TRUE(module(1).isCollapsed());
    EXPECT_FALSE(module(2).isCollapsed());
    run(300);
    EXPECT_GT(layoutCalls, 0) << "the animation ticks that follow do";
    // Once the ticks have run, a collapsed module has shrunk to 26 units.
    EXPECT_EQ(module(1).currentWidth(), 26);

    // A module added at the front later still takes the next bit.
    auto* keyboard =
        strip.addModule(std::make_unique<ModModule>(ModModule::Keyboard, 0, Src{0}, 1052), true);
    EXPECT_EQ(strip.modules().front().get(), keyboard);
    // Although it is inserted at the front, the keyboard gets running index 5, after the five
    // earlier modules. The existing bits keep naming the same modules.
    EXPECT_EQ(keyboard->runningIndex(), 5);
    strip.setOpenMask(0xffffffffu);
    // Bits above the six modules are dropped, so the mask reads back as six ones.
    EXPECT_EQ(strip.openMask(), 0b111111u);
}

TEST_F(StripFixture, RevealSlidesToAKindAndCollapsesItOnceThere) {
    // Only running indices 0 to 2 stay open, so both LFOs collapse.
    strip.setOpenMask(0b00111); // LFOs closed
    run(300);
    // Revealing opens every module of the kind at once and starts a slide toward them.
    strip.revealKind(ModModule::Lfo);
    EXPECT_FALSE(module(3).isCollapsed());
    EXPECT_FALSE(module(4).isCollapsed());
    EXPECT_TRUE(strip.isSliding());
    run(400);
    EXPECT_FALSE(strip.isSliding());
    // The slide ends at the first LFO's left edge, 200 + 330 + 330 plus three gaps = 890, kept
    // within maxScroll.
    EXPECT_FLOAT_EQ(strip.scroll(), std::min(200.0f + 10 + 330 + 10 + 330 + 10, strip.maxScroll()));

    // Asked again while already there, the strip collapses the kind instead and starts no slide.
    strip.revealKind(ModModule::Lfo); // standing at them: collapses
    EXPECT_TRUE(module(3).isCollapsed());
    EXPECT_TRUE(module(4).isCollapsed());
    EXPECT_FALSE(strip.isSliding());
    run(300);
    strip.revealKind(ModModule::Lfo); // again: expands and slides back to them
    EXPECT_FALSE(module(3).isCollapsed());
    EXPECT_TRUE(strip.isSliding());
    strip.revealKind(ModModule::Sequencer); // no such module: nothing
}

TEST_F(StripFixture, AnyPressOnTheStripStopsASlide) {
    strip.revealKind(ModModule::Lfo);
    ASSERT_TRUE(strip.isSliding());
    window.handleMouseDown({300, 50 + 195});
    EXPECT_FALSE(strip.isSliding());
}

TEST_F(StripFixture, HitTestsFindTokensTargetsAndStopWhenHidden) {
    const kit::Point env = module(1).tokenCentre(Src::Env1);
    EXPECT_EQ(strip.tokenCentre(Src::Env1).x, env.x);
    // Velocity belongs to the MIDI module through the source row added in SetUp.
    EXPECT_EQ(strip.moduleForSource(Src::Velocity), &module(0));
    EXPECT_EQ(strip.moduleForSource(Src::Seq), nullptr);

    unsigned target = 99;
    // x 324 is 100 units into the first envelope. y 160 is low enough to pass TargetModule's
    // more-than-40-below-the-top check.
    const kit::Point body{14 + 210 + 100, 50 + 10 + 100};
    EXPECT_EQ(strip.dropTargetAt(body, target), &module(1));
    EXPECT_EQ(target, 1234u);
    // A miss returns null and also overwrites the out parameter with 0, so the earlier 1234 does
    // not survive.
    EXPECT_EQ(strip.dropTargetAt({20, 80}, target), nullptr);
    EXPECT_EQ(target, 0u);
    strip.setVisible(false);
    // A hidden strip answers no hit test, even over a module that matched before.
    EXPECT_EQ(strip.dropTargetAt(body, target), nullptr);
    EXPECT_EQ(strip.knobAt(body), nullptr);
}

TEST_F(StripFixture, TokenGesturesReachTheStripsCallbacks) {
    int drops = 0;
    Src dropped{};
    strip.onSourceDrop = [&](Src s, kit::Point) { ++drops, dropped = s; };
    const kit::Point token = strip.tokenCentre(Src::Velocity);
    // The press lands on Velocity's token, so the release elsewhere reports a drop rather than
    // ending a pan.
    window.handleMouseDown(token);
    window.handleMouseUp({400, 100});
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(dropped, Src::Velocity);
    EXPECT_FALSE(strip.isPanning()) << "a token press does not pan";

    // Each entry names its source as a byte. Afterwards the Velocity row's token is shown as
    // connected.
    strip.markConnectedSources({{std::uint8_t(Src::Velocity), 1000, 0.5}});
    EXPECT_TRUE(module(0).rows()[0].token->isConnected());
}

// Each collapse tick repaints the strip and nothing outside it.
TEST_F(StripFixture, AnimationTickRepaintsOnlyTheStrip) {
    kit::Bitmap target;
    // The first draw clears everything pending since setup, and the second clears the repaint
    // caused by setCollapsed itself. Only the tick's repaint is left.
    window.drawPending(target);
    module(1).setCollapsed(true);
    window.drawPending(target);
    clock.advanceMs(16);
    // One 16 ms frame fires the first tick of the collapse animation.
    kit::runDueTimers();
    const auto rects = window.drawPending(target);
    ASSERT_FALSE(rects.empty());
    for (const kit::PixelRect& r : rects) {
        // Each rectangle must lie within the strip's window area: y from 50 to 254, and x up to
        // 600.
        EXPECT_GE(r.y, 50);
        EXPECT_LE(r.bottom(), 50 + 204);
        EXPECT_LE(r.right(), 600);
    }
}

} // namespace
