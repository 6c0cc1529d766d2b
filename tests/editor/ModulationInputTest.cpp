// The editor's input, headless: source tokens of the macro column and the strip dragged onto
// knobs and module targets (the routings that result and those refused), the open mask kept in
// the rig, the pointer given back when a drag is lost, and computer-keyboard notes through the
// note queue.

#include "EditorFixture.h"
#include "controls/Knob.h"
#include "controls/Panel.h"
#include "core/ModRouting.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "panels/MacroControl.h"
#include "panels/MacroDot.h"
#include "panels/MacroPanel.h"
#include "panels/ModModule.h"
#include "panels/ModStrip.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::Knob;
using zorvalinth::ModModule;
using Src = zorvalinth::dsp::ModSource;

// An LFO module whose lower body is one modulation target, as a module's drawn handles are.
class TargetModule : public ModModule {
public:
    TargetModule(Src own, unsigned target) : ModModule(Lfo, 1, own, 276), target_(target) {}
    [[nodiscard]] unsigned targetAt(kit::Point windowPoint) const override {
        const kit::Bounds b = boundsInWindow();
        return b.contains(windowPoint) && windowPoint.y > b.y + 60 ? target_ : 0;
    }
    [[nodiscard]] kit::Point targetPoint() const {
        const kit::Bounds b = boundsInWindow();
        return {b.x + b.width / 2, b.y + 120};
    }

private:
    unsigned target_;
};

struct PopupCall {
    unsigned target;
    unsigned knobParam;
};

struct ModulationInput : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor;
    // An operator level knob on the synthesizer page, which keeps no knob look-up of its own.
    std::unique_ptr<Knob> levelKnob;
    std::vector<PopupCall> popups;
    int stateEdits = 0;

    void SetUp() override {
        editor = o.makeEditor();
        editor->setPage(zorvalinth::PanelId::Synthesizer);
        levelKnob = std::make_unique<Knob>(o.rig, param::kLevel1);
        levelKnob->setBounds(500, 100, 60, 70);
        editor->page(zorvalinth::PanelId::Synthesizer).addChild(levelKnob.get());
        editor->modPopupForParameter = [this](unsigned target, kit::Point, unsigned knob) {
            popups.push_back({target, knob});
        };
        o.rig.onStateEdited = [this] { ++stateEdits; };
    }
    void TearDown() override {
        levelKnob.reset();
        editor.reset();
    }

    void settle() {
        for (int i = 0; i < 20; ++i) {
            clock.advanceMs(16);
            kit::runDueTimers();
        }
    }
    static unsigned bit(const ModModule& m) { return 1u << m.runningIndex(); }
    ModModule& midiModule() const { return *editor->strip().moduleForSource(Src::Velocity); }
    // The test module at the end of the strip, with every module but it and the MIDI input
    // collapsed, so that both stand in view whatever other modules the editor has.
    TargetModule& addTargetModule(Src own, unsigned target) {
        zorvalinth::ModStrip& strip = editor->strip();
        auto& m = static_cast<TargetModule&>(
            *strip.addModule(std::make_unique<TargetModule>(own, target)));
        strip.setOpenMask(bit(m) | bit(midiModule()));
        settle();
        return m;
    }
    static kit::Point centreOf(const kit::Frame& frame) {
        const kit::Bounds b = frame.boundsInWindow();
        return {b.x + b.width / 2, b.y + b.width / 2};
    }
    kit::Point macroToken(int i) const { return editor->macroPanel().tokenCentre(i); }
    kit::Point stripToken(Src s) const { return editor->strip().tokenCentre(s); }
    void drag(kit::Point from, kit::Point to) {
        editor->handleMouseDown(from);
        editor->handleMouseMove(to);
        editor->handleMouseUp(to);
    }
    bool routed(Src s, unsigned target) const {
        for (const auto& r : o.rig.routings())
            if (r.source == std::uint8_t(s) && r.targetId == target) return true;
        return false;
    }
};

enum class Drop { LevelKnob, PortamentoKnob, MasterKnob, MacroKnob, ModuleTarget };

struct DropCase {
    const char* name;
    Src source;
    bool fromMacro; // the source is a macro token of the macro column
    Drop onto;
    unsigned moduleTarget; // the test module's target, for ModuleTarget
    bool routes;
};

class DropTable : public ModulationInput, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropTable, DropMakesTheRoutingOrNothing) {
    const DropCase c = GetParam();
    TargetModule& module = addTargetModule(Src::Lfo1, c.moduleTarget);
    const kit::Point from = c.fromMacro                      ? macroToken(int(c.source) - 8)
                            : c.source == module.ownSource() ? module.tokenCentre(c.source)
                                                             : stripToken(c.source);
    ASSERT_NE(from.x, 0) << "no token for the source";

    zorvalinth::MacroPanel& macros = editor->macroPanel();
    unsigned target = 0;
    unsigned knobParam = 0;
    kit::Point to;
    switch (c.onto) {
    case Drop::LevelKnob:
        to = centreOf(*levelKnob), target = knobParam = param::kLevel1;
        break;
    case Drop::PortamentoKnob:
        to = centreOf(macros.portamentoKnob()), target = knobParam = param::kPortamento;
        break;
    case Drop::MasterKnob:
        to = centreOf(macros.masterKnob()), target = knobParam = param::kMaster;
        break;
    case Drop::MacroKnob:
        to = centreOf(macros.macro(1).knob()), target = knobParam = 6001;
        break;
    case Drop::ModuleTarget:
        to = module.targetPoint(), target = c.moduleTarget;
        break;
    }

    editor->handleMouseDown(from);
    EXPECT_EQ(editor->draggedSource(), c.source);
    editor->handleMouseMove(to);
    const bool lit = c.onto == Drop::ModuleTarget ? editor->highlightedTarget() == target
                                                  : editor->highlightedKnob() != nullptr;
    EXPECT_EQ(lit, c.routes) << "the target under the pointer is lit only when it can be routed";
    editor->handleMouseUp(to);

    EXPECT_EQ(editor->draggedSource(), Src{});
    EXPECT_EQ(editor->highlightedKnob(), nullptr);
    EXPECT_EQ(module.dropHighlight(), 0u);
    EXPECT_EQ(routed(c.source, target), c.routes);
    EXPECT_EQ(o.rig.routings().size(), c.routes ? 1u : 0u);
    ASSERT_EQ(popups.size(), c.routes ? 1u : 0u);
    if (c.routes) {
        EXPECT_EQ(popups[0].target, target);
        EXPECT_EQ(popups[0].knobParam, c.onto == Drop::ModuleTarget ? 0u : knobParam);
        EXPECT_EQ(stateEdits, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sources, DropTable,
    ::testing::Values(
        DropCase{"MacroOnOperatorLevel", Src::Macro1, true, Drop::LevelKnob, 4020, true},
        DropCase{"MidiRowOnPortamento", Src::Velocity, false, Drop::PortamentoKnob, 4020, true},
        DropCase{"ModuleTokenOnLevel", Src::Lfo1, false, Drop::LevelKnob, 4020, true},
        DropCase{"ModuleTokenOnTarget", Src::Lfo1, false, Drop::ModuleTarget, param::kEgLevel2,
                 true},
        DropCase{"MacroOnTarget", Src::Macro4, true, Drop::ModuleTarget, param::kEgLevel2, true},
        DropCase{"OntoUnmodulatableKnob", Src::Velocity, false, Drop::MasterKnob, 4020, false},
        DropCase{"OntoMacroKnob", Src::Macro1, true, Drop::MacroKnob, 4020, false},
        // An LFO cannot modulate its own module: canRoute refuses the pair.
        DropCase{"LfoOntoItsOwnLevel", Src::Lfo1, false, Drop::ModuleTarget, param::kLfoLevel1,
                 false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModulationInput, DroppingOnAnExistingRoutingOpensItsPopupWithoutASecond) {
    for (int i = 0; i < 2; ++i)
        drag(macroToken(0), centreOf(*levelKnob));
    EXPECT_EQ(o.rig.routings().size(), 1u);
    EXPECT_EQ(popups.size(), 2u);
    EXPECT_EQ(stateEdits, 1) << "only the new routing changed the state";
}

TEST_F(ModulationInput, DropOverNothingOnlyEndsTheDrag) {
    drag(macroToken(2), {900, 300});
    EXPECT_TRUE(o.rig.routings().empty());
    EXPECT_TRUE(popups.empty());
}

TEST_F(ModulationInput, DragShowsLineAndGhostAndHidesThePointer) {
    const kit::Point from = macroToken(0);
    editor->handleMouseDown(from);
    editor->handleMouseMove({700, 200});
    EXPECT_FALSE(editor->isCursorVisible());
    const kit::Bitmap frame = editor->renderToBitmap();
    // Around the half-way point of the line from the token to the pointer lies its amber.
    const int midX = int((from.x + 700) / 2);
    const int midY = int((from.y + 200) / 2);
    std::uint32_t red = 0;
    for (int dy = -2; dy <= 2; ++dy)
        for (int dx = -2; dx <= 2; ++dx)
            red = std::max(red, (frame.pixel(midX + dx, midY + dy) >> 16) & 0xff);
    EXPECT_GT(red, 0x80u);
    editor->handleMouseUp({700, 200});
    EXPECT_TRUE(editor->isCursorVisible());
}

TEST_F(ModulationInput, LosingTheFocusMidDragGivesThePointerBackAndEndsTheDrag) {
    editor->handleMouseDown(macroToken(0));
    editor->handleMouseMove(centreOf(*levelKnob));
    ASSERT_FALSE(editor->isCursorVisible());
    ASSERT_NE(editor->highlightedKnob(), nullptr);
    editor->handleFocusLost();
    EXPECT_TRUE(editor->isCursorVisible());
    EXPECT_EQ(editor->draggedSource(), Src{});
    EXPECT_FALSE(levelKnob->dropHighlight());
    EXPECT_FALSE(editor->macroPanel().macro(0).token().isDragging());
    editor->handleMouseUp(centreOf(*levelKnob));
    EXPECT_TRUE(o.rig.routings().empty());

    drag(macroToken(0), centreOf(*levelKnob)); // the token drags again
    EXPECT_EQ(o.rig.routings().size(), 1u);
}

TEST_F(ModulationInput, OpenMaskRoundTripsThroughTheSavedState) {
    zorvalinth::ModStrip& strip = editor->strip();
    const unsigned all = (1u << strip.modules().size()) - 1;
    ASSERT_EQ(strip.openMask(), all) << "without a stored mask every module opens";
    midiModule().setCollapsed(true); // as a double click on its header does
    settle();
    EXPECT_EQ(o.rig.modulesOpen, int(all & ~bit(midiModule())));

    zvtest::EditorObjects other;
    ASSERT_TRUE(other.rig.loadStateFromBytes(o.rig.saveStateToBytes()));
    EXPECT_EQ(other.rig.modulesOpen, o.rig.modulesOpen);
    auto second = other.makeEditor();
    EXPECT_TRUE(second->strip().moduleForSource(Src::Velocity)->isCollapsed());
    EXPECT_EQ(second->strip().openMask(), unsigned(o.rig.modulesOpen));
}

TEST_F(ModulationInput, MacroTokensLightWhileRouted) {
    const auto lit = [&](int macro) {
        return editor->macroPanel().macro(macro).token().isConnected();
    };
    drag(macroToken(1), centreOf(*levelKnob));
    editor->tick();
    EXPECT_TRUE(lit(1));
    EXPECT_FALSE(lit(0));
    const std::vector<std::uint8_t> routed = o.rig.saveStateToBytes();

    // Changes from outside the editor show at the next tick, however many quiet ticks passed.
    editor->tick();
    const zorvalinth::ModRouting row = o.rig.routings().front();
    o.rig.removeRouting(row.source, row.targetId);
    editor->tick();
    EXPECT_FALSE(lit(1)) << "removed";
    ASSERT_TRUE(o.rig.loadStateFromBytes(routed));
    editor->tick();
    EXPECT_TRUE(lit(1)) << "loaded with the state";
}

// ---- computer keyboard ----

struct KeyboardNotes : ::testing::Test {
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor = o.makeEditor(true, true);

    static kit::KeyEvent key(char32_t k, int modifiers = 0, bool repeat = false) {
        kit::KeyEvent e;
        e.key = k;
        e.modifiers = modifiers;
        e.isRepeat = repeat;
        return e;
    }
    // The queue's messages since the last call, as "+60" (on) and "-60" (off).
    std::string notes() {
        std::string out;
        zorvalinth::UiNoteQueue::Message m;
        while (o.notes.pop(m)) {
            out += m.kind == zorvalinth::UiNoteQueue::NoteOn ? '+' : '-';
            out += std::to_string(m.key) + ' ';
        }
        return out;
    }
};

TEST_F(KeyboardNotes, KeysPlayAndReleaseTheNoteTheyStarted) {
    ASSERT_TRUE(editor->isComputerKeyboardOn());
    EXPECT_TRUE(editor->handleKeyPress(key('a')));
    zorvalinth::UiNoteQueue::Message m;
    ASSERT_TRUE(o.notes.pop(m));
    EXPECT_EQ(m.key, 60);
    EXPECT_FLOAT_EQ(m.value, 100.0f / 127.0f);

    EXPECT_TRUE(editor->handleKeyPress(key('x'))); // octave up while "a" is held
    EXPECT_TRUE(editor->handleKeyPress(key('a', 0, true)));
    EXPECT_TRUE(editor->handleKeyPress(key('a')));
    EXPECT_TRUE(editor->handleKeyRelease(key('a')));
    EXPECT_TRUE(editor->handleKeyPress(key(';')));
    EXPECT_EQ(notes(), "-60 +88 ") << "a repeat or a second press starts nothing";
}

TEST_F(KeyboardNotes, CommandModifiersAndOtherKeysAreNotHandled) {
    EXPECT_FALSE(editor->handleKeyPress(key('a', kit::kModifierControl)));
    EXPECT_FALSE(editor->handleKeyPress(key('a', kit::kModifierAlt)));
    EXPECT_FALSE(editor->handleKeyPress(key('q')));
    EXPECT_TRUE(editor->handleKeyPress(key('s', kit::kModifierShift)));
    EXPECT_EQ(notes(), "+62 ");
}

TEST_F(KeyboardNotes, FocusLossAndClosingReleaseHeldNotes) {
    editor->handleKeyPress(key('a'));
    editor->handleKeyPress(key('d'));
    editor->handleFocusLost();
    EXPECT_EQ(notes(), "+60 +64 -60 -64 ");
    editor->requestKeyboardFocus();
    editor->handleKeyPress(key('f'));
    editor.reset();
    EXPECT_EQ(notes(), "+65 -65 ");
}

TEST_F(KeyboardNotes, OctaveAndVelocityStopAtTheirLimits) {
    zorvalinth::ComputerKeyboard& k = editor->computerKeyboard();
    for (int i = 0; i < 8; ++i)
        k.setOctave(1);
    EXPECT_EQ(k.baseNote, 96);
    for (int i = 0; i < 10; ++i)
        k.setOctave(-1);
    EXPECT_EQ(k.baseNote, 0);
    EXPECT_EQ(zorvalinth::ComputerKeyboard::noteName(0), "C-2");
    EXPECT_EQ(zorvalinth::ComputerKeyboard::noteName(61), "C#3");
    std::vector<int> steps;
    for (int i = 0; i < 7; ++i)
        k.setVelocity(-1), steps.push_back(k.velocity);
    EXPECT_EQ(steps, (std::vector<int>{80, 60, 40, 20, 1, 1, 1}));
    k.setVelocity(1);
    EXPECT_EQ(k.velocity, 21);
}

TEST(KeyboardOutsideStandalone, PlaysNothing) {
    zvtest::EditorObjects o;
    auto editor = o.makeEditor();
    kit::KeyEvent a;
    a.key = 'a';
    EXPECT_FALSE(editor->handleKeyPress(a));
    zorvalinth::UiNoteQueue::Message m;
    EXPECT_FALSE(o.notes.pop(m));
}

} // namespace
