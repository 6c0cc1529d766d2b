// The Synthesizer page end to end: an operator's Level knob turned on screen changes what the
// plug-in renders.

#include "controls/Knob.h"
#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "editor/PanelId.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/SynthPanel.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t kBlock = 256;

// Sends a note-on for key 60 at full velocity in the first block, then runs 20 more blocks, 21 ×
// 256 = 5376 samples or about 0.11 s at 48 kHz, so the note is sounding before anything is
// measured.
void playNote(zvtest::PluginHarness& p) {
    zvtest::PluginHarness::Events notes;
    notes.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 60, 1.0));
    p.run(kBlock, notes);
    for (int i = 0; i < 20; ++i)
        p.run(kBlock);
}

// RMS of the left channel over `blocks` further blocks.
double renderRms(zvtest::PluginHarness& p, int blocks) {
    double sum = 0;
    for (int b = 0; b < blocks; ++b) {
        p.run(kBlock);
        for (const float x : p.buffers[0])
            sum += double(x) * x;
    }
    // Divides by blocks × kBlock, so each run is taken to fill buffers[0] with one block of kBlock
    // samples; for 20 blocks that is 5120 samples.
    return std::sqrt(sum / (blocks * kBlock));
}

TEST(SynthPageSound, TurningAnOperatorLevelDownOnScreenQuietensTheSound) {
    zvtest::ScopedDataHome home;
    unsetenv("DISPLAY");
    zvtest::HostOffer offer;
    offer.gui = offer.timerSupport = offer.posixFdSupport = true;
    zvtest::PluginHarness p(kBlock, 48000.0, offer);
    // A second plug-in without the GUI offer plays the same note at the same point and is never
    // touched, so its RMS is the level the knob turn is measured against.
    zvtest::PluginHarness reference(kBlock, 48000.0);
    const auto* gui =
        static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));
    ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
    zorvalinth::ZorvalinthEditor& editor = *p.object().editor();
    editor.setPage(zorvalinth::PanelId::Synthesizer);
    auto& page =
        dynamic_cast<zorvalinth::SynthPanel&>(editor.page(zorvalinth::PanelId::Synthesizer));
    editor.tick();

    // The first operator is a carrier of the default algorithm and sounds at its default level.
    zorvalinth::ParameterState* level = p.object().rig().find(zorvalinth::param::kLevel1);
    ASSERT_GT(level->plain(), 0.0);
    playNote(p);
    playNote(reference);

    zorvalinth::Knob* knob = page.levelKnob(0);
    ASSERT_NE(knob, nullptr);
    const kit::Bounds b = knob->boundsInWindow();
    const kit::Point centre{b.x + b.width / 2, b.y + b.width / 2};
    // Presses the knob's centre, moves 60 times to a point 10 pixels below it, then releases; the
    // parameter must end at its descriptor's minimum.
    editor.handleMouseDown(centre);
    for (int i = 0; i < 60; ++i) // well past the lower end
        editor.handleMouseMove({centre.x, centre.y + 10});
    editor.handleMouseUp(centre);
    EXPECT_EQ(level->plain(), level->descriptor->minValue);

    const double turned = renderRms(p, 20);
    const double untouched = renderRms(reference, 20);
    ASSERT_GT(untouched, 1e-3);
    EXPECT_LT(turned, 0.8 * untouched);

    gui->destroy(p.plugin);
}

} // namespace
