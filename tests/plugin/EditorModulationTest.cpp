// Modulation made by hand in the open editor, end to end: a macro token, or an LFO token of the
// strip, dragged onto an operator's level knob makes a routing that the sound follows, and the
// routing is kept in the saved state.

#include "controls/Knob.h"
#include "controls/Panel.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "editor/ModPopup.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/MacroControl.h"
#include "panels/MacroPanel.h"
#include "panels/ModModule.h"
#include "panels/ModStrip.h"
#include "panels/SynthPanel.h"
#include "platform/clap/EventBuilders.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/event_timer.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::Knob;

// Level of the left channel over a few blocks of a held note; `in` goes with the first block.
double rms(zvtest::PluginHarness& p, const zvtest::PluginHarness::Events& in) {
    double sum = 0;
    std::size_t n = 0;
    const zvtest::PluginHarness::Events none;
    for (int b = 0; b < 8; ++b) {
        p.run(256, b == 0 ? in : none);
        for (float x : p.buffers[0])
            sum += double(x) * x, ++n;
    }
    return std::sqrt(sum / double(n));
}

zvtest::HostOffer guiOffer() {
    unsetenv("DISPLAY");
    zvtest::HostOffer o;
    o.gui = o.timerSupport = o.posixFdSupport = true;
    return o;
}

// The carrier level at half, so that a routing can move it, and a note held for a while.
void prepare(zvtest::PluginHarness& p) {
    zorvalinth::ParameterRig& rig = p.object().rig();
    rig.setValue(param::kLevel1, rig.find(param::kLevel1)->descriptor->fromNormalized(0.5));
    zvtest::PluginHarness::Events notes;
    notes.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 57, 1.0));
    p.run(256, notes);
    for (int i = 0; i < 20; ++i)
        p.run(256);
}

TEST(EditorModulation, MacroRoutedToAnOperatorLevelChangesTheRenderedNote) {
    zvtest::ScopedDataHome home;
    zvtest::PluginHarness p(256, 48000.0, guiOffer());
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));
    ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
    zorvalinth::ZorvalinthEditor& editor = *p.object().editor();
    zorvalinth::ParameterRig& rig = p.object().rig();
    // The same sound without the routing, rendered in step.
    zvtest::PluginHarness reference(256, 48000.0);
    prepare(p);
    prepare(reference);

    // An operator level knob on the synthesizer page, found by the editor's general look-up.
    Knob level(rig, param::kLevel1);
    level.setBounds(500, 100, 60, 70);
    editor.page(zorvalinth::PanelId::Synthesizer).addChild(&level);
    editor.setPage(zorvalinth::PanelId::Synthesizer);

    const kit::Point token = editor.macroPanel().tokenCentre(0);
    const kit::Bounds knob = level.boundsInWindow();
    const kit::Point onKnob{knob.x + 30, knob.y + 30};
    editor.handleMouseDown(token);
    editor.handleMouseMove(onKnob);
    editor.handleMouseUp(onKnob);
    ASSERT_EQ(rig.routings().size(), 1u);
    EXPECT_EQ(rig.routings()[0].source, 8);
    EXPECT_EQ(rig.routings()[0].targetId, param::kLevel1);
    const zvtest::PluginHarness::Events none;
    const double resting = rms(p, none);
    EXPECT_NEAR(resting, rms(reference, none), resting * 1e-4) << "a macro at rest moves nothing";
    ASSERT_GT(resting, 1e-4) << "the note sounds";

    // Macro 1 turned all the way up with the mouse; the reference gets the same from its host.
    Knob& macro = editor.macroPanel().macro(0).knob();
    const kit::Bounds mb = macro.boundsInWindow();
    const kit::Point centre{mb.x + 30, mb.y + 30};
    // The drop opened the routing's popup; a press away from it closes it first.
    EXPECT_TRUE(editor.modPopup().isVisible());
    editor.handleMouseDown({5, 5});
    editor.handleMouseUp({5, 5});
    EXPECT_FALSE(editor.modPopup().isVisible());
    editor.handleMouseDown(centre);
    for (int i = 0; i < 80; ++i)
        editor.handleMouseMove({centre.x, centre.y - 10});
    editor.handleMouseUp(centre);
    const zorvalinth::ParameterState& macroState = *rig.find(6000);
    ASSERT_EQ(macroState.plain(), macroState.descriptor->maxValue);
    zvtest::PluginHarness::Events automation;
    automation.add(clap::helpers::paramValueEvent(6000, macroState.descriptor->maxValue));
    const double routed = rms(p, none);
    const double plain = rms(reference, automation);
    EXPECT_GT(std::abs(routed - plain), plain * 0.05) << plain << " -> " << routed;

    // The routing travels with the saved state.
    zorvalinth::ParameterRig restored;
    ASSERT_TRUE(restored.loadStateFromBytes(rig.saveStateToBytes()));
    ASSERT_EQ(restored.routings().size(), 1u);
    EXPECT_EQ(restored.routings()[0].source, 8);
    EXPECT_EQ(restored.routings()[0].targetId, param::kLevel1);
    editor.page(zorvalinth::PanelId::Synthesizer).removeChild(&level);
    gui->destroy(p.plugin);
}

// The strip's first LFO token onto operator 1's Level knob of the Synthesizer page, as a user
// does it: the LFO then moves the note's level, and the routing stays in the saved state.
TEST(EditorModulation, LfoTokenOnTheSynthPagesLevelKnobIsHeardAndSaved) {
    zvtest::ScopedDataHome home;
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    zvtest::PluginHarness p(256, 48000.0, guiOffer());
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));
    ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
    zorvalinth::ZorvalinthEditor& editor = *p.object().editor();
    zorvalinth::ParameterRig& rig = p.object().rig();
    zvtest::PluginHarness reference(256, 48000.0);
    prepare(p);
    prepare(reference);

    // Only the first LFO open on the strip, so it stands in view.
    editor.setPage(zorvalinth::PanelId::Synthesizer);
    zorvalinth::ModStrip& strip = editor.strip();
    const zorvalinth::ModModule* lfo = strip.moduleForSource(zorvalinth::dsp::ModSource::Lfo1);
    ASSERT_NE(lfo, nullptr);
    strip.setOpenMask(1u << lfo->runningIndex());
    for (int i = 0; i < 40; ++i) {
        clock.advanceMs(16);
        kit::runDueTimers();
    }

    auto& synth =
        static_cast<zorvalinth::SynthPanel&>(editor.page(zorvalinth::PanelId::Synthesizer));
    const kit::Bounds knob = synth.levelKnob(0)->boundsInWindow();
    const kit::Point onKnob{knob.x + knob.width / 2, knob.y + knob.height / 2};
    const kit::Point token = strip.tokenCentre(zorvalinth::dsp::ModSource::Lfo1);
    editor.handleMouseDown(token);
    editor.handleMouseMove(onKnob);
    editor.handleMouseUp(onKnob);
    ASSERT_EQ(rig.routings().size(), 1u);
    EXPECT_EQ(rig.routings()[0].source, std::uint8_t(zorvalinth::dsp::ModSource::Lfo1));
    EXPECT_EQ(rig.routings()[0].targetId, param::kLevel1);
    EXPECT_TRUE(editor.modPopup().isVisible()) << "the drop opens the routing's popup";

    // Over a second the LFO swings the level away from the unrouted note's.
    const zvtest::PluginHarness::Events none;
    double largest = 0.0;
    for (int stretch = 0; stretch < 24; ++stretch) {
        const double routed = rms(p, none), plain = rms(reference, none);
        largest = std::max(largest, std::abs(routed - plain) / plain);
    }
    EXPECT_GT(largest, 0.05);

    zorvalinth::ParameterRig restored;
    ASSERT_TRUE(restored.loadStateFromBytes(rig.saveStateToBytes()));
    ASSERT_EQ(restored.routings().size(), 1u);
    EXPECT_EQ(restored.routings()[0].targetId, param::kLevel1);
    gui->destroy(p.plugin);
}

} // namespace
