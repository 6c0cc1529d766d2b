// The modulator modules in the editor: their places on the strip, the keyboard's notes released
// when the sound is replaced, and nothing left hanging when the editor closes mid-gesture.

#include "../panels/ModuleTestSupport.h"
#include "EditorFixture.h"
#include "core/ParameterIds.h"
#include "panels/EnvelopeModule.h"
#include "panels/KeyboardModule.h"
#include "panels/ModStrip.h"
#include "panels/SeqModule.h"
#include "platform/gui/graphics/clock.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using zorvalinth::EnvelopeModule;
using zorvalinth::KeyboardModule;
using zorvalinth::ModModule;
using zvtest::hostEvents;
using zvtest::noteMessages;

// The clock guard is declared before the editor, so the manual clock is installed when the editor
// is built. Members are destroyed in reverse order, so the editor goes first while the clock and
// the editor objects still exist.
struct ModulatorModules : ::testing::Test {
    kit::ManualClock clock;
    kit::ScopedClock clockGuard{clock};
    zvtest::EditorObjects o;
    std::unique_ptr<zorvalinth::ZorvalinthEditor> editor = o.makeEditor();

    // Finds the strip module with this icon and per-icon index by a linear scan, then casts it to
    // M unchecked, so the caller must name the matching type. With no match it throws logic_error,
    // and a wrong lookup fails the test instead of handing back a bad reference.
    template <class M> M& module(ModModule::Icon icon, int index = 0) {
        for (const auto& m : editor->strip().modules())
            if (m->icon() == icon && m->index() == index) return static_cast<M&>(*m);
        throw std::logic_error("no such module");
    }
    // Gives a single left-button click at p, used for both the press and the release.
    kit::MouseEvent pressAt(kit::Point p) {
        kit::MouseEvent e;
        e.position = p;
        e.button = kit::kMouseButtonLeft;
        e.clickCount = 1;
        return e;
    }
    // Latch on, one key struck and let go: it keeps sounding.
    void latchKey(int note) {
        // Presses inside the latch control, 5 units in from its corner, then strikes the note's
        // key at its centre. The x is keyArea.x + (note + 0.5) * keyPitch - scrollOffset: for note
        // 3 with a pitch of 20 and no scroll, that is 70 right of the key area's left edge.
        KeyboardModule& keys = *editor->keyboardModule();
        keys.mouseDown(pressAt({keys.latchBounds().x + 5, keys.latchBounds().y + 5}));
        const kit::Bounds k = keys.keyArea();
        const kit::Point at{k.x + (float(note) + 0.5f) * keys.keyPitch() - keys.scrollOffset(),
                            k.y + k.height / 2};
        keys.mouseDown(pressAt(at));
        keys.mouseUp(pressAt(at));
    }
};

// Modules are listed in strip order. The keyboard comes first on the strip but takes the last
// running index, 8, while the others are numbered 0 to 7 in the order they appear.
TEST_F(ModulatorModules, RunningIndicesFollowCreationAndTheKeyboardLeads) {
    std::vector<int> icons, indices;
    for (const auto& m : editor->strip().modules()) {
        icons.push_back(m->icon());
        indices.push_back(m->runningIndex());
    }
    EXPECT_EQ(icons, (std::vector<int>{5, 0, 1, 1, 3, 3, 2, 2, 4}));
    EXPECT_EQ(indices, (std::vector<int>{8, 0, 1, 2, 3, 4, 5, 6, 7}));
    // keyboardModule() must hand back the very object the strip holds, not a second keyboard.
    EXPECT_EQ(editor->keyboardModule(), &module<KeyboardModule>(ModModule::Keyboard));
}

TEST_F(ModulatorModules, ClosingTheEditorReleasesLatchedNotesAndEndsOpenGestures) {
    latchKey(3);
    EnvelopeModule& env = module<EnvelopeModule>(ModModule::Envelope, 2);
    const kit::Point corner = env.curve().decayCorner();
    env.mouseDown(pressAt(corner));
    // The drag leaves the gesture open, so the host sees begins and values for two ids but no ends
    // yet.
    env.mouseDrag(pressAt(corner + kit::Point{4, 4}));
    EXPECT_EQ(noteMessages(o.notes), "on3:0.50");
    EXPECT_EQ(hostEvents(o.rig), "B4017 B4018 V4017 V4018");

    // Destroying the editor must produce the note-off and the two missing ends, and nothing else.
    editor.reset();
    EXPECT_EQ(noteMessages(o.notes), "off3:0");
    EXPECT_EQ(hostEvents(o.rig), "E4017 E4018");
}

TEST_F(ModulatorModules, ASoundReplacedByTheHostReleasesTheScreensNotes) {
    latchKey(7);
    // Reading the note messages also drains them, so the later check sees only what the tick
    // produces.
    noteMessages(o.notes);
    // Bumping the session's load count stands for the host loading a sound, and the tick is where
    // the editor notices it.
    ++o.session.hostLoadCount;
    editor->tick();
    EXPECT_EQ(noteMessages(o.notes), "off7:0");
    EXPECT_FALSE(editor->keyboardModule()->keyLit(7));
}

TEST_F(ModulatorModules, KeysHeldByMidiLightOnTheTick) {
    // A key held from outside the screen lights only once a tick has run, and goes dark at the
    // tick after it is released.
    o.activity.holdKey(64, 2);
    editor->tick();
    EXPECT_TRUE(editor->keyboardModule()->keyLit(64));
    o.activity.releaseHeldKey(64, 2);
    editor->tick();
    EXPECT_FALSE(editor->keyboardModule()->keyLit(64));
}

} // namespace
