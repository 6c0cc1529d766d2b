// The on-screen keyboard through window events: velocity from the strike height, slides into Y
// and bends, latch from the header, octave and key-size buttons, and keys lit from MIDI.

#include "panels/KeyboardModule.h"
#include "ModuleFixture.h"
#include "ModuleTestSupport.h"
#include "core/MidiActivity.h"
#include "core/UiNoteQueue.h"

#include <gtest/gtest.h>

namespace {

using zorvalinth::KeyboardModule;
using zvtest::centreOf;
using zvtest::noteMessages;

struct KeyboardModuleTest : zvtest::ModuleFixture<KeyboardModule> {
    zorvalinth::UiNoteQueue queue;
    void SetUp() override { place(std::make_unique<KeyboardModule>(rig, queue)); }
    // A point on key `note` at height share `down` (0 top .. 1 bottom) of the key area.
    kit::Point onKey(int note, float down = 0.5f) {
        const kit::Bounds k = module->keyArea();
        return {k.x + (float(note) + 0.5f) * module->keyPitch() - module->scrollOffset(),
                k.y + down * k.height};
    }
};

TEST_F(KeyboardModuleTest, TheStrikeHeightSetsTheVelocity) {
    click(onKey(5, 0));
    click(onKey(6, 1)); // the bottom edge still plays
    click(onKey(7, 0.5f));
    EXPECT_EQ(noteMessages(queue), "on5:1.00 off5:0 on6:0.10 off6:0 on7:0.50 off7:0");
}

TEST_F(KeyboardModuleTest, SlidesSendYAndBendsBeyondTheDeadZone) {
    const float P = module->keyPitch();
    const kit::Point start = onKey(10);
    press(start);
    move(start + kit::Point{4, 0}); // inside the dead zone
    move(start + kit::Point{4 + P, 0});
    move(start + kit::Point{-400, 0}); // limited to two semitones
    move(start + kit::Point{-400, -module->keyArea().height / 4});
    release(start);
    EXPECT_EQ(noteMessages(queue), "on10:0.50 x10:1.00 x10:-2.00 y10:0.75 off10:1 x10:0.00");
}

TEST_F(KeyboardModuleTest, LatchFromTheHeaderHoldsNotesUntilItIsSwitchedOff) {
    click(centreOf(module->latchBounds()));
    EXPECT_TRUE(module->latch());
    click(onKey(20));
    click(onKey(24));
    EXPECT_TRUE(module->keyLit(20));
    click(onKey(20)); // struck again: released
    click(centreOf(module->latchBounds()));
    EXPECT_EQ(noteMessages(queue), "on20:0.50 on24:0.50 off20:1 off24:0");
    EXPECT_FALSE(module->keyLit(24));
}

TEST_F(KeyboardModuleTest, OctaveButtonsMoveTwelveKeysWithinTheEnds) {
    const float P = module->keyPitch();
    click(centreOf(module->buttonBounds(KeyboardModule::OctaveUp)));
    EXPECT_FLOAT_EQ(module->scrollOffset(), 12 * P);
    click(centreOf(module->buttonBounds(KeyboardModule::OctaveDown)));
    click(centreOf(module->buttonBounds(KeyboardModule::OctaveDown)));
    EXPECT_FLOAT_EQ(module->scrollOffset(), 0);
    for (int i = 0; i < 12; ++i)
        click(centreOf(module->buttonBounds(KeyboardModule::OctaveUp)));
    EXPECT_FLOAT_EQ(module->scrollOffset(), module->maxScroll());
}

TEST_F(KeyboardModuleTest, KeySizeButtonsZoomAroundTheCentre) {
    module->setScroll(30 * module->keyPitch());
    const kit::Bounds k = module->keyArea();
    const float centre = k.x + k.width / 2;
    const float noteAtCentre = (centre - k.x + module->scrollOffset()) / module->keyPitch();
    click(centreOf(module->buttonBounds(KeyboardModule::Bigger)));
    EXPECT_FLOAT_EQ(module->keyWidth(), 40 * 1.14f);
    EXPECT_NEAR((centre - k.x + module->scrollOffset()) / module->keyPitch(), noteAtCentre, 1e-3);
    for (int i = 0; i < 20; ++i)
        click(centreOf(module->buttonBounds(KeyboardModule::Smaller)));
    EXPECT_FLOAT_EQ(module->keyWidth(), KeyboardModule::kMinKeyWidth);
}

TEST_F(KeyboardModuleTest, KeysHeldElsewhereLightButCannotBeReleasedFromTheScreen) {
    zorvalinth::MidiActivity activity;
    activity.holdKey(60, 0);
    module->syncHeldKeys(activity);
    module->setKeyHeld(62, true);
    module->setKeyHeld(300, true); // ignored
    EXPECT_TRUE(module->keyLit(60));
    EXPECT_TRUE(module->keyLit(62));
    click(centreOf(module->latchBounds()));
    click(centreOf(module->latchBounds()));
    EXPECT_EQ(noteMessages(queue), "");

    render("keyboard_module"); // the first draw shows key 48 at the left edge
    const kit::Bitmap shot = render("keyboard_module");
    const kit::Point lit = onKey(60, 0.5f);
    const kit::Color line = shot.colorAt(int(lit.x), int(lit.y));
    EXPECT_GT(line.green(), 0.7f); // the held key's centre line
    EXPECT_LT(line.red(), 0.2f);
}

} // namespace
