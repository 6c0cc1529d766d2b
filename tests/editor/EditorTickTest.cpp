// The editor's 33 ms tick, headless: controls follow change counters and state loads, the
// preset display follows loads and edits, nothing is redrawn when nothing changed, and the
// tooltips keep their delays on an injected clock.

#include "EditorFixture.h"
#include "controls/DotGroup.h"
#include "controls/EditorFlags.h"
#include "controls/HelpTexts.h"
#include "controls/Knob.h"
#include "controls/TooltipView.h"
#include "core/ParameterIds.h"
#include "editor/PanelIcon.h"
#include "editor/TopBar.h"
#include "panels/MacroPanel.h"
#include "platform/gui/graphics/clock.h"
#include "presets/PresetFile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::Knob;

// The clock member comes before its ScopedClock guard and before the editor, so the editor's
// tooltip delays read a ManualClock that moves only through advanceMs. Members are destroyed in
// reverse order, so the guard is gone before the clock it points at.
struct EditorTick : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor;
    kit::Bitmap screen{1, 1};

    // The session is saved as "Init" before the editor exists, so the modified mark starts unset.
    // The first tick and draw then flush everything the new editor has pending, so each test
    // starts with nothing waiting to be drawn.
    void SetUp() override {
        o.session.update(o.rig, o.gestures, "Init", {});
        editor = o.makeEditor();
        editor->tick();
        (void)editor->drawPending(screen);
    }
    void TearDown() override {
        // The editor is destroyed while the clock guard still holds. tooltipsEnabled is a global
        // that outlives the fixture and one test sets it to 0, so it is put back to -1 for the
        // next test.
        editor.reset();
        zorvalinth::tooltipsEnabled.store(-1);
    }
    Knob& master() const { return editor->macroPanel().masterKnob(); }
    kit::Point centreOf(const kit::Frame& frame) const {
        const kit::Bounds b = frame.boundsInWindow();
        return {b.x + b.width / 2, b.y + b.width / 2};
    }
    // Whether LED `i` of the knob is drawn lit: amber rather than the dark unlit brown.
    bool ledLit(const Knob& knob, int i) { return ((ledPixel(knob, i) >> 16) & 0xff) > 0x90; }
    // drawPending runs first so the bitmap shows the knob's current state before a pixel is read.
    std::uint32_t ledPixel(const Knob& knob, int i) {
        (void)editor->drawPending(screen);
        const kit::Bounds b = knob.boundsInWindow();
        const float d = b.width;
        // LED i is taken to sit at the fraction i/20 of the travel, sampled at 0.42 of the
        // diameter from the centre. LED 16 is 0.8, which an 80 % master lights; 10 % gives 0.1,
        // which is LED 2.
        const float a = Knob::angleOf(i / 20.0);
        return screen.pixel(int(b.x + d / 2 + 0.42f * d * std::cos(a)),
                            int(b.y + d / 2 + 0.42f * d * std::sin(a)));
    }
    // Whether anything besides the current page's icon, which animates all the time, waits to
    // be drawn; draws what waits.
    bool redrawsBesidesTheIcon() {
        // Dirty rectangles are whole pixels, so the icon's bounds are widened outward with floor
        // and ceil before the comparison. A rectangle covering only the animating icon then never
        // counts as a redraw.
        const kit::Bounds icon = editor->topBar().icon(editor->currentPage()).boundsInWindow();
        // drawPending both returns and draws what waits, so each call sees only what changed since
        // the previous call.
        for (const kit::PixelRect& r : editor->drawPending(screen))
            if (r.x < int(std::floor(icon.x)) || r.y < int(std::floor(icon.y)) ||
                r.right() > int(std::ceil(icon.right())) ||
                r.bottom() > int(std::ceil(icon.bottom())))
                return true;
        return false;
    }
    // setPlain alone is not enough for the editor to notice. The tick follows each parameter's
    // change counter, so the counter is bumped as a host write would do.
    void setFromHost(unsigned id, double value) {
        o.rig.find(id)->setPlain(value);
        o.rig.find(id)->bumpChangeCount();
    }
};

// SetUp has already drained the first draw, so three quiet ticks in a row must each leave only the
// icon to draw.
TEST_F(EditorTick, NothingIsRedrawnOnATickWhereNothingChanged) {
    for (int i = 0; i < 3; ++i) {
        editor->tick();
        EXPECT_FALSE(redrawsBesidesTheIcon()) << "tick " << i;
    }
}

// The master starts at 80 %. A host write of 10 moves the knob only once the editor ticks, and
// writing 80 back clears the "*" again. The mark therefore compares content rather than counting
// edits.
TEST_F(EditorTick, AutomationMovesTheKnobOnTheNextTick) {
    EXPECT_TRUE(ledLit(master(), 16)) << "80 % lights LED 16";
    setFromHost(param::kMaster, 10);
    EXPECT_FALSE(redrawsBesidesTheIcon()) << "the knob waits for the tick";
    editor->tick();
    EXPECT_TRUE(editor->needsRedraw());
    EXPECT_FALSE(ledLit(master(), 16));
    EXPECT_TRUE(ledLit(master(), 2));
    EXPECT_EQ(editor->topBar().presetName(), "Init*") << "an edit marks the patch";
    setFromHost(param::kMaster, 80);
    editor->tick();
    EXPECT_EQ(editor->topBar().presetName(), "Init") << "undone";
}

// The state is saved at master 0 and voice mode 2, then changed to 100 and 0 and ticked, so the
// editor shows the other values. Loading the chunk must bring both the knob and the choice dots
// back.
TEST_F(EditorTick, AStateLoadRedrawsEveryControlAndTheChoiceDots) {
    o.rig.setValue(param::kMaster, 0);
    o.rig.setValue(param::kVoiceMode, 2);
    const auto chunk = o.rig.saveStateToBytes();
    o.rig.setValue(param::kMaster, 100);
    o.rig.setValue(param::kVoiceMode, 0);
    editor->tick();
    ASSERT_TRUE(o.rig.loadStateFromBytes(chunk));
    editor->tick();
    // At 0 % the knob sits on LED 0, and LED 1 (the fraction 0.05) stays dark.
    EXPECT_FALSE(ledLit(master(), 1)) << "0 %: only LED 0";
    EXPECT_TRUE(ledLit(master(), 0));
    EXPECT_EQ(editor->macroPanel().voiceGroup().selected(), 2);
}

// The session is updated after the master change, so 33 is part of the saved body. Bumping
// hostLoadCount has the next tick show the new name without a mark, and only the later tune change
// adds "*".
TEST_F(EditorTick, AHostPresetLoadShowsTheNewNameUnmarked) {
    o.rig.setValue(param::kMaster, 33);
    o.session.update(o.rig, o.gestures, "Bright Pad", {});
    ++o.session.hostLoadCount;
    editor->tick();
    EXPECT_EQ(editor->topBar().presetName(), "Bright Pad");
    // The session was given an empty file argument, so the top bar has no file to star.
    EXPECT_FALSE(editor->topBar().favoriteAvailable()) << "no file, no star";
    o.rig.setValue(param::kTune, 5);
    editor->tick();
    EXPECT_EQ(editor->topBar().presetName(), "Bright Pad*");
}

// Each step either changes something a preset body holds or undoes it. The editor's "*" must agree
// with a full comparison of a freshly written body against the session's saved XML.
TEST_F(EditorTick, TheModifiedMarkAgreesWithAFullComparisonAfterEveryKindOfEdit) {
    // Each thing a preset body is made of, changed and changed back; the audio side's gesture
    // loop is stepped by hand.
    const auto runLoop = [this](int blocks) {
        for (int i = 0; i < blocks; ++i)
            o.gestures.process(512, 48000.0, 120.0, false, 0.0, 0.0, 4.0);
    };
    const struct {
        const char* what;
        std::function<void()> edit;
        bool modified;
    } steps[] = {
        {"a value from the host", [&] { o.rig.find(param::kMaster)->setPlain(10); }, true},
        {"and back", [&] { o.rig.find(param::kMaster)->setPlain(80); }, false},
        {"a routing", [&] { o.rig.addRouting(3, param::kLevel1); }, true},
        {"its depth", [&] { o.rig.setRoutingDepth(3, param::kLevel1, 0.5); }, true},
        {"removed", [&] { o.rig.removeRouting(3, param::kLevel1); }, false},
        {"a custom name", [&] { o.rig.setDisplayName(param::kMacro1, "Grit"); }, true},
        {"removed", [&] { o.rig.setDisplayName(param::kMacro1, ""); }, false},
        {"the effect order",
         [&] {
             o.rig.setEffectOrder({5, 4, 3, 2, 1, 0});
         },
         true},
        {"and back",
         [&] {
             o.rig.setEffectOrder({0, 1, 2, 3, 4, 5});
         },
         false},
        {"the custom graph", [&] { o.rig.customEdges.store(3); }, true},
        {"and back", [&] { o.rig.customEdges.store(0); }, false},
        {"its audible operators", [&] { o.rig.customAudible.store(1); }, true},
        {"and back", [&] { o.rig.customAudible.store(15); }, false},
        {"modules opened on a sound that sets none", [&] { o.rig.modulesOpen = 3; }, false},
        {"a perform target", [&] { o.gestures.chooseTarget(0, param::kMaster); }, true},
        {"none again", [&] { o.gestures.chooseTarget(0, 0); }, false},
        {"a lane recording",
         [&] {
             // Holding node 0 at 0.7 and pressing record, then four 512-sample blocks at 48 kHz,
             // put data into the lane.
             o.gestures.holdNode(0);
             o.gestures.setTouchValue(0, 0.7f);
             o.gestures.pressRecord();
             runLoop(4);
         },
         true},
        {"saved meanwhile", [&] { o.session.update(o.rig, o.gestures, "Init", {}); }, false},
        {"the lane grows", [&] { runLoop(4); }, true},
        {"the lanes cleared",
         [&] {
             // After release and clear, one block lets the clear take effect. Saving again then
             // makes the cleared loop the reference.
             o.gestures.releaseNode(0);
             o.gestures.pressClear();
             runLoop(1);
             o.session.update(o.rig, o.gestures, "Init", {});
         },
         false},
        {"an edit", [&] { o.rig.setValue(param::kMaster, 33); }, true},
        {"then saved", [&] { o.session.update(o.rig, o.gestures, "Init", {}); }, false},
    };
    for (const auto& step : steps) {
        step.edit();
        editor->tick();
        // The loop snapshot is taken after the tick and written into the body, so recorded lanes
        // count in the comparison.
        const zorvalinth::GestureSnapshot loop = o.gestures.snapshot();
        const bool differs = !zorvalinth::presetBodiesMatch(
            zorvalinth::writePresetBody(o.rig, &loop), o.session.savedXml);
        EXPECT_EQ(differs, step.modified) << step.what;
        EXPECT_EQ(editor->topBar().presetName(), step.modified ? "Init*" : "Init") << step.what;
    }
}

// A press at the knob's centre makes master the touched parameter. Dragging 50 px up changes its
// value, which the top bar shows after the tick, and the release sets the touched parameter back
// to 0.
TEST_F(EditorTick, ATouchedKnobShowsItsValueWhileItIsDragged) {
    const kit::Point at = centreOf(master());
    editor->handleMouseDown(at);
    EXPECT_EQ(editor->touchedParameter(), param::kMaster);
    EXPECT_TRUE(editor->topBar().isShowingTouched());
    EXPECT_EQ(editor->topBar().touchedName(), "Master");
    const std::string before = editor->topBar().touchedValue();
    editor->handleMouseMove({at.x, at.y - 50});
    editor->tick();
    EXPECT_NE(editor->topBar().touchedValue(), before);
    editor->handleMouseUp({at.x, at.y - 50});
    EXPECT_EQ(editor->touchedParameter(), 0u);
    EXPECT_FALSE(editor->topBar().isShowingTouched());
}

// The hover delay counts from the tick that finds the help: 699 ms later the box is still hidden
// and at 700 ms it shows. Moving straight to other help closes the box and reopens it after only
// 120 ms.
TEST_F(EditorTick, TooltipAppearsAfterTheHoverDelayAndSoonerRightAfterAnother) {
    zorvalinth::TooltipView& tip = editor->tooltip();
    editor->handleMouseMove(centreOf(master()));
    editor->tick();
    // One millisecond short of the 700 ms hover delay.
    clock.advanceMs(699);
    editor->tick();
    EXPECT_FALSE(tip.isVisible());
    clock.advanceMs(1);
    editor->tick();
    ASSERT_TRUE(tip.isVisible());
    EXPECT_STREQ(tip.entry().title, "Master");

    // Straight to other help: the box closes and the next opens after 120 ms.
    editor->handleMouseMove(centreOf(editor->macroPanel().tuneKnob()));
    editor->tick();
    EXPECT_FALSE(tip.isVisible());
    // One millisecond short of the 120 ms follow-on delay.
    clock.advanceMs(119);
    editor->tick();
    EXPECT_FALSE(tip.isVisible());
    clock.advanceMs(1);
    editor->tick();
    ASSERT_TRUE(tip.isVisible());
    EXPECT_STREQ(tip.entry().title, zorvalinth::parameterHelp(param::kTune).title);

    // Away from any help: closed; back after a long pause: the full delay again.
    editor->handleMouseMove({540, 300});
    editor->tick();
    EXPECT_FALSE(tip.isVisible());
    // After a 2000 ms pause away from help, 300 ms is neither delay, so the full 700 ms applies
    // again.
    clock.advanceMs(2000);
    editor->handleMouseMove(centreOf(master()));
    editor->tick();
    clock.advanceMs(300);
    editor->tick();
    EXPECT_FALSE(tip.isVisible());
}

// A press hides the tooltip at once, and it stays hidden while the button is held and after the
// release. It returns only once the pointer reaches the tune knob's help and waits the full 700 ms
// there.
TEST_F(EditorTick, APressHidesTheTooltipUntilThePointerReachesOtherHelp) {
    zorvalinth::TooltipView& tip = editor->tooltip();
    const kit::Point at = centreOf(master());
    editor->handleMouseMove(at);
    editor->tick(); // the tick that finds the help starts its delay
    // 800 ms is past the 700 ms delay.
    clock.advanceMs(800);
    editor->tick();
    ASSERT_TRUE(tip.isVisible());
    editor->handleMouseDown(at);
    EXPECT_FALSE(tip.isVisible());
    clock.advanceMs(2000);
    editor->tick();
    EXPECT_FALSE(tip.isVisible()) << "never while the button is held";
    editor->handleMouseUp(at);
    clock.advanceMs(2000);
    editor->tick();
    EXPECT_FALSE(tip.isVisible()) << "suppressed until other help";
    editor->handleMouseMove(centreOf(editor->macroPanel().tuneKnob()));
    editor->tick();
    clock.advanceMs(700);
    editor->tick();
    EXPECT_TRUE(tip.isVisible());

    // The setting is a global flag that the next tick obeys, closing a box that is already open.
    zorvalinth::tooltipsEnabled.store(0);
    editor->tick();
    EXPECT_FALSE(tip.isVisible()) << "switched off in the settings";
}

} // namespace
