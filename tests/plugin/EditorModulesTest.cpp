// The modulator modules of the open editor, end to end: the on-screen keyboard sounds within one
// block and a latched note stops when the editor closes; an envelope handle dragged on screen
// changes what the plug-in renders as the same value sent by the host does.

#include "core/ParameterIds.h"
#include "core/ParameterState.h"
#include "editor/PanelId.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/EnvelopeModule.h"
#include "panels/KeyboardModule.h"
#include "panels/ModStrip.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginHarness.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using zorvalinth::EnvelopeModule;
using zorvalinth::KeyboardModule;
using zorvalinth::ModModule;
namespace param = zorvalinth::param;

constexpr uint32_t kBlock = 256;

float peak(const zvtest::PluginHarness& p) {
    float m = 0;
    for (const auto& channel : p.buffers)
        for (float v : channel)
            m = std::max(m, std::abs(v));
    return m;
}

struct EditorModules : ::testing::Test {
    zvtest::ScopedDataHome home;
    zvtest::HostOffer offer = [] {
        unsetenv("DISPLAY");
        zvtest::HostOffer o;
        o.gui = o.timerSupport = o.posixFdSupport = true;
        return o;
    }();
    zvtest::PluginHarness p{kBlock, 48000.0, offer};
    const clap_plugin_gui_t* gui =
        static_cast<const clap_plugin_gui_t*>(p.plugin->get_extension(p.plugin, CLAP_EXT_GUI));

    void SetUp() override {
        ASSERT_TRUE(gui->create(p.plugin, CLAP_WINDOW_API_X11, false));
        editor().setPage(zorvalinth::PanelId::Synthesizer); // a page that shows the strip
    }
    void TearDown() override {
        if (p.object().editor()) gui->destroy(p.plugin);
    }
    zorvalinth::ZorvalinthEditor& editor() { return *p.object().editor(); }
    // The window point of key `note` on the on-screen keyboard, scrolled into view.
    kit::Point keyPoint(int note) {
        KeyboardModule& keys = *editor().keyboardModule();
        keys.setScroll(float(note - 6) * keys.keyPitch());
        const kit::Bounds k = keys.keyArea();
        const kit::Point local{k.x + (float(note) + 0.5f) * keys.keyPitch() - keys.scrollOffset(),
                               k.y + k.height / 4};
        return local + keys.positionInWindow();
    }
    void runFor(int blocks) {
        for (int i = 0; i < blocks; ++i)
            p.run(kBlock);
    }
};

TEST_F(EditorModules, TheScreenKeyboardSoundsInTheNextBlockAndStopsWithTheEditor) {
    runFor(4);
    ASSERT_EQ(peak(p), 0.0f);
    const kit::Point key = keyPoint(60);
    editor().handleMouseDown(key);
    p.run(kBlock);
    EXPECT_GT(peak(p), 1e-3f) << "the note sounds in the first block after the press";
    editor().handleMouseUp(key);

    // Latched, the note outlives the pointer; closing the editor releases it.
    KeyboardModule& keys = *editor().keyboardModule();
    const kit::Point latch =
        kit::Point{keys.latchBounds().x + 4, keys.latchBounds().y + 4} + keys.positionInWindow();
    editor().handleMouseDown(latch);
    editor().handleMouseUp(latch);
    editor().handleMouseDown(key);
    editor().handleMouseUp(key);
    runFor(400); // a few seconds: an unlatched note would have faded
    EXPECT_GT(peak(p), 1e-3f);
    gui->destroy(p.plugin);
    runFor(600);
    EXPECT_LT(peak(p), 1e-4f) << "no stuck note once the editor is gone";
}

// A device that stops and comes back (the plug-in deactivated and activated again) or a host's
// reset drops every voice: the keys the keyboard shows held must sound again, those held by MIDI
// notes that are gone must show released.
TEST_F(EditorModules, KeysShownHeldSoundAgainAfterTheEngineRestarts) {
    KeyboardModule& keys = *editor().keyboardModule();
    const kit::Point latch =
        kit::Point{keys.latchBounds().x + 4, keys.latchBounds().y + 4} + keys.positionInWindow();
    const kit::Point key = keyPoint(60);
    const auto click = [&](kit::Point at) {
        editor().handleMouseDown(at);
        editor().handleMouseUp(at);
    };
    const auto record = [&] {
        std::vector<float> out;
        for (int i = 0; i < 8; ++i) {
            p.run(kBlock);
            out.insert(out.end(), p.buffers[0].begin(), p.buffers[0].end());
        }
        return out;
    };
    click(latch);
    click(key);
    const std::vector<float> struck = record();
    ASSERT_GT(*std::max_element(struck.begin(), struck.end()), 1e-3f);

    p.reactivate(48000.0, kBlock);
    EXPECT_EQ(record(), struck) << "struck again, once, as it was struck at first";
    p.plugin->reset(p.plugin);
    runFor(2);
    EXPECT_GT(peak(p), 1e-3f) << "and after a reset";
    EXPECT_TRUE(keys.keyLit(60));

    zvtest::PluginHarness::Events midiNote;
    midiNote.add(clap::helpers::midiEvent(0, 0x90, 64, 100));
    p.run(kBlock, midiNote);
    editor().timerCallback();
    EXPECT_TRUE(keys.keyLit(64));
    p.reactivate(48000.0, kBlock);
    editor().timerCallback();
    EXPECT_FALSE(keys.keyLit(64)) << "the engine holds it no more";
    EXPECT_TRUE(keys.keyLit(60));

    click(key); // latched: struck again, it stops
    runFor(600);
    EXPECT_LT(peak(p), 1e-4f) << "no voice left behind";
}

TEST_F(EditorModules, AnAttackDraggedOnScreenRendersAsTheSameValueFromTheHost) {
    EnvelopeModule* env = nullptr;
    for (const auto& m : editor().strip().modules())
        if (m->icon() == ModModule::Envelope && m->index() == 1)
            env = static_cast<EnvelopeModule*>(m.get());
    ASSERT_NE(env, nullptr);
    kit::MouseEvent e;
    e.button = kit::kMouseButtonLeft;
    e.clickCount = 1;
    e.position = env->curve().peak();
    env->mouseDown(e);
    e.position.x += env->curveBounds().width * 0.3f; // the whole attack span
    env->mouseDrag(e);
    env->mouseUp(e);
    zorvalinth::ParameterState& attack = *p.object().rig().find(param::kEgAttack1);
    EXPECT_EQ(attack.plain(), attack.descriptor->maxValue);

    zvtest::PluginHarness::Events note;
    note.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, -1, 0, 0, 60, 1.0));
    p.run(kBlock); // the block that hands the gesture to the host
    p.run(kBlock, note);
    const std::vector<float> dragged = p.buffers[0];

    zvtest::PluginHarness reference(kBlock, 48000.0);
    zvtest::PluginHarness::Events hostSide;
    hostSide.add(clap::helpers::paramValueEvent(
        param::kEgAttack1, attack.descriptor->toHostValue(attack.descriptor->maxValue)));
    reference.run(kBlock, hostSide);
    reference.run(kBlock, note);
    EXPECT_EQ(dragged, reference.buffers[0]);

    zvtest::PluginHarness untouched(kBlock, 48000.0);
    untouched.run(kBlock);
    untouched.run(kBlock, note);
    EXPECT_NE(dragged, untouched.buffers[0]) << "the slower attack changes the onset";
}

} // namespace
