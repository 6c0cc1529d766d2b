// The modulator modules on the strip: two envelopes, two function generators, two LFOs, the
// sequencer, and the on-screen keyboard at the front, with what the editor feeds them.

#include "core/MidiActivity.h"
#include "core/ModSource.h"
#include "core/ParameterIds.h"
#include "editor/ZorvalinthEditor.h"
#include "panels/EnvelopeModule.h"
#include "panels/FunctionModule.h"
#include "panels/KeyboardModule.h"
#include "panels/LfoModule.h"
#include "panels/ModStrip.h"
#include "panels/SeqModule.h"

#include <memory>

namespace zorvalinth {

// Added after the MIDI-input module, so that the running indices (the bits of the patch's open
// mask) come out as MIDI 0, envelopes 1-2, function generators 3-4, LFOs 5-6, sequencer 7 and
// keyboard 8, while the keyboard is shown first.
void ZorvalinthEditor::addModulators() {
    using Src = dsp::ModSource;
    ModStrip& strip = *strip_;
    strip.addModule(std::make_unique<EnvelopeModule>(rig_, 1, Src::Env1, param::kEgAttack1));
    strip.addModule(std::make_unique<EnvelopeModule>(rig_, 2, Src::Env2, param::kEgAttack2));
    strip.addModule(std::make_unique<FunctionModule>(rig_, 0, Src::Function1))
        ->addSourceRow(Src::Function1Eor, "EOR");
    strip.addModule(std::make_unique<FunctionModule>(rig_, 1, Src::Function2))
        ->addSourceRow(Src::Function2Eor, "EOR");
    strip.addModule(std::make_unique<LfoModule>(rig_, 0, Src::Lfo1));
    strip.addModule(std::make_unique<LfoModule>(rig_, 1, Src::Lfo2));
    auto seq = std::make_unique<SeqModule>(rig_);
    seq->setMeterSource(&meters_);
    strip.addModule(std::move(seq))->addSourceRow(Src::SeqGate, "Gate");
    keyboardModule_ = static_cast<KeyboardModule*>(
        strip.addModule(std::make_unique<KeyboardModule>(rig_, noteQueue_), true));

    // Keys played on the computer keyboard light on the screen's.
    keyboard_.noteOn = [this, play = keyboard_.noteOn](short key, float velocity) {
        if (play) play(key, velocity);
        keyboardModule_->setKeyHeld(key, true);
    };
    keyboard_.noteOff = [this, stop = keyboard_.noteOff](short key) {
        if (stop) stop(key);
        keyboardModule_->setKeyHeld(key, false);
    };
}

void ZorvalinthEditor::refreshModulators() {
    keyboardModule_->syncHeldKeys(activity_);
}

void ZorvalinthEditor::releaseScreenNotes() {
    keyboardModule_->releaseAllNotes();
}

} // namespace zorvalinth
