// A knob of the open editor turned with the mouse, end to end: the host sees the gesture in the
// next block's output events and the sound follows within that block.

#include "controls/Knob.h"
#include "core/ParameterIds.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/MacroPanel.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// A held note, sounding for a while.
void playNote(zvtest::PluginHarness& p) {
    zvtest::PluginHarness::Events notes;
    notes.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 60, 1.0));
    p.run(256, notes);
    for (int i = 0; i < 20; ++i)
        p.run(256);
}

TEST(EditorKnob, AMouseDragReachesTheHostAndTheSoundWithinOneBlock) {
    zvtest::ScopedDataHome home;
    unsetenv("DISPLAY");
    zvtest::HostOffer offer;
    offer.gui = offer.timerSupport = offer.posixFdSupport = true;
    zvtest::PluginHarness p(256, 48000.0, offer);
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));
    ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_NE(p.object().editor(), nullptr);
    zorvalinth::ZorvalinthEditor& editor = *p.object().editor();

    playNote(p);

    // Master from 80 % down to 0: 400 units of drag at scale 1 (relative mode: each move is one
    // step from the press).
    const kit::Bounds knob = editor.macroPanel().masterKnob().boundsInWindow();
    const kit::Point centre{knob.x + 30, knob.y + 30};
    editor.handleMouseDown(centre);
    for (int i = 0; i < 45; ++i) // past the lower end
        editor.handleMouseMove({centre.x, centre.y + 10});
    editor.handleMouseUp(centre);
    EXPECT_EQ(p.object().rig().find(zorvalinth::param::kMaster)->plain(), 0.0);

    p.run(256);
    std::string events;
    for (size_t i = 0; i < p.out.size(); ++i) {
        const auto* e = p.out.at(i);
        if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN) events += 'B';
        if (e->type == CLAP_EVENT_PARAM_GESTURE_END) events += 'E';
        if (e->type == CLAP_EVENT_PARAM_VALUE) {
            events += 'V';
            EXPECT_EQ(reinterpret_cast<const clap_event_param_value_t*>(e)->param_id,
                      zorvalinth::param::kMaster);
        }
    }
    EXPECT_EQ(events, "B" + std::string(45, 'V') + "E");

    // The same block with the change arriving as a host event at its start sounds the same.
    zvtest::PluginHarness reference(256, 48000.0);
    playNote(reference);
    zvtest::PluginHarness::Events automation;
    automation.add(clap::helpers::paramValueEvent(zorvalinth::param::kMaster, 0.0));
    reference.run(256, automation);
    EXPECT_EQ(p.buffers[0], reference.buffers[0]);
    EXPECT_NE(p.buffers[0], std::vector<float>(256, 0.0f)) << "the effects' tails go on";

    gui->destroy(p.plugin);
}

} // namespace
