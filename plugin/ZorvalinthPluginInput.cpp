// ZorvalinthPlugin: host events, MIDI 1.0 (with MPE) and the editor's queued notes, turned into
// calls on the voice engine, the engine controller and the parameter store. Audio thread.

#include "core/MidiValues.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"

#include <cmath>

namespace zorvalinth {
namespace {

using clap::helpers::eventAs;
using dsp::ExpressionKind;

// Passed as the note id, and in all-notes messages also as port, channel and key, wherever an
// event names none: MIDI 1.0 carries no note id, and the editor's notes and the channel-wide
// expressions name no single key.
constexpr int kWildcard = -1;

// The voice engine takes the expression kind as an int.
int kindOf(ExpressionKind k) {
    return static_cast<int>(k);
}

} // namespace

// Channel 0 is never a member channel, nor is CLAP's -1; every other channel is one only while the
// controller has MPE enabled.
bool ZorvalinthPlugin::isMpeChannel(int channel) const noexcept {
    return channel > 0 && controller_.mpeEnabled();
}

// Gives a note just started on a member channel the slide and wheel that channel last received. A
// stored value (0 to 1) is sent as a relative expression; the -1 left by forgetChannelExpressions
// sends an absolute 0 instead. For example, a slide CC at 64 stores 64/127 ≈ 0.504, so the next
// note on that channel starts with SlideRelative 0.504. Channels outside 0 to 15, such as CLAP's
// -1, get nothing.
void ZorvalinthPlugin::sendChannelExpressions(int noteId, int port, int channel, int key) noexcept {
    if (channel < 0 || channel > 15) return;
    const float slide = channelSlide_[static_cast<size_t>(channel)];
    const float wheel = channelWheel_[static_cast<size_t>(channel)];
    if (slide >= 0.0f)
        engine_.noteExpression(noteId, port, channel, key, kindOf(ExpressionKind::SlideRelative),
                               slide);
    else
        engine_.noteExpression(noteId, port, channel, key, kindOf(ExpressionKind::Slide), 0.0f);
    if (wheel >= 0.0f)
        engine_.noteExpression(noteId, port, channel, key, kindOf(ExpressionKind::WheelRelative),
                               wheel);
    else
        engine_.noteExpression(noteId, port, channel, key, kindOf(ExpressionKind::Wheel), 0.0f);
}

// Any note-off on the channel drops its remembered slide and wheel, even while other notes still
// sound there, so the channel's next note starts from an absolute 0.
void ZorvalinthPlugin::forgetChannelExpressions(int channel) noexcept {
    if (channel < 0 || channel > 15) return;
    channelSlide_[static_cast<size_t>(channel)] = -1.0f;
    channelWheel_[static_cast<size_t>(channel)] = -1.0f;
}

// Routes one host event, already placed at its sample position by walkBlock in process, to the
// engine, controller or parameter store. Events outside the core space are ignored, and each case
// does nothing when eventAs gives null.
void ZorvalinthPlugin::handleInputEvent(const clap_event_header_t& event) noexcept {
    if (event.space_id != CLAP_CORE_EVENT_SPACE_ID) return;
    switch (event.type) {
    case CLAP_EVENT_NOTE_ON:
        if (const auto* e = eventAs<clap_event_note_t>(event)) {
            engine_.noteOn(e->note_id, e->port_index, e->channel, e->key, e->velocity);
            // Sent after noteOn, once the voice they address has started.
            if (isMpeChannel(e->channel))
                sendChannelExpressions(e->note_id, e->port_index, e->channel, e->key);
            MidiActivity::count(midiActivity_.noteOnCount);
            midiActivity_.holdKey(e->key, e->channel);
        }
        break;
    case CLAP_EVENT_NOTE_OFF:
        if (const auto* e = eventAs<clap_event_note_t>(event)) {
            // Host note-offs release with a pitch offset of 0; only the editor's notes pass
            // another.
            engine_.noteOff(e->note_id, e->port_index, e->channel, e->key, 0.0);
            midiActivity_.releaseHeldKey(e->key, e->channel);
            forgetChannelExpressions(e->channel);
        }
        break;
    case CLAP_EVENT_NOTE_CHOKE:
        if (const auto* e = eventAs<clap_event_note_t>(event)) {
            engine_.choke(e->note_id, e->port_index, e->channel, e->key);
            midiActivity_.releaseHeldKey(e->key, e->channel);
        }
        break;
    case CLAP_EVENT_NOTE_EXPRESSION:
        if (const auto* e = eventAs<clap_event_note_expression_t>(event)) handleNoteExpression(*e);
        break;
    case CLAP_EVENT_PARAM_VALUE:
        rig_.applyHostEvent(&event);
        break;
    case CLAP_EVENT_PARAM_MOD:
        if (const auto* e = eventAs<clap_event_param_mod_t>(event)) {
            // A modulation aimed at a note id or key goes to the controller, and is dropped when
            // its amount is not finite; one aimed at neither goes to the parameter store like a
            // value change.
            if (e->note_id >= 0 || e->key >= 0) {
                if (std::isfinite(e->amount)) controller_.applyNoteModulation(*e);
            } else {
                rig_.applyHostEvent(&event);
            }
        }
        break;
    case CLAP_EVENT_TRANSPORT:
        // saneTransport strips a non-positive or non-finite tempo before the controller and
        // effects see it.
        if (const auto* e = eventAs<clap_event_transport_t>(event)) setTransport(saneTransport(e));
        break;
    case CLAP_EVENT_MIDI:
        if (const auto* e = eventAs<clap_event_midi_t>(event)) handleMidi(*e);
        break;
    case CLAP_EVENT_MIDI_SYSEX:
        if (const auto* e = eventAs<clap_event_midi_sysex_t>(event))
            mtsTuning_.parseSysex(e->buffer, e->size);
        break;
    default: // note end, gestures, MIDI 2: nothing to do
        break;
    }
}

// Only tuning, brightness and pressure reach the engine; brightness is a relative slide when MPE
// is on and an absolute one otherwise. The activity count is taken before the finiteness test, so
// a non-finite value is counted but not sent.
void ZorvalinthPlugin::handleNoteExpression(const clap_event_note_expression_t& e) noexcept {
    ExpressionKind kind;
    switch (e.expression_id) {
    case CLAP_NOTE_EXPRESSION_TUNING:
        kind = ExpressionKind::Tuning;
        MidiActivity::count(midiActivity_.bendCount);
        break;
    case CLAP_NOTE_EXPRESSION_BRIGHTNESS:
        kind = controller_.mpeEnabled() ? ExpressionKind::SlideRelative : ExpressionKind::Slide;
        MidiActivity::count(midiActivity_.ccCounts[midicc::kSlide]);
        break;
    case CLAP_NOTE_EXPRESSION_PRESSURE:
        kind = ExpressionKind::Pressure;
        MidiActivity::count(midiActivity_.pressureCount);
        break;
    default: // volume, pan, vibrato, expression
        return;
    }
    if (std::isfinite(e.value))
        engine_.noteExpression(e.note_id, e.port_index, e.channel, e.key, kindOf(kind),
                               static_cast<float>(e.value));
}

void ZorvalinthPlugin::handleMidi(const clap_event_midi_t& event) noexcept {
    // The data bytes are masked to 7 bits, so d1 and d2 are 0 to 127; status keeps its channel in
    // the low nibble.
    const int status = event.data[0];
    const int d1 = event.data[1] & 0x7F;
    const int d2 = event.data[2] & 0x7F;
    const int ch = status & 0x0F;
    const int port = event.port_index;
    const int filter = midiFilter_.channel.load(std::memory_order_relaxed);
    const bool mpe = controller_.mpeEnabled();
    // The filter is one-based and applies only with MPE off: a filter of 1 passes channel 0 alone,
    // and any value outside 1 to 16 passes every channel. Running-status data bytes (below 0x80)
    // and system messages (0xF0 and up) are then dropped.
    if (filter >= 1 && filter <= 16 && !mpe && ch + 1 != filter) return;
    if (status < 0x80 || status >= 0xF0) return;
    switch (status & 0xF0) {
    case 0x90:
        if (d2 > 0) {
            // Velocity scales from 0..127 to 0..1; for example, 100 gives about 0.787.
            engine_.noteOn(kWildcard, port, ch, d1, d2 / 127.0);
            if (isMpeChannel(ch)) sendChannelExpressions(kWildcard, port, ch, d1);
            MidiActivity::count(midiActivity_.noteOnCount);
            midiActivity_.holdKey(d1, ch);
            break;
        }
        [[fallthrough]]; // a note-on with velocity 0 is a note-off
    case 0x80:
        // The release velocity byte is ignored.
        engine_.noteOff(kWildcard, port, ch, d1, 0.0);
        midiActivity_.releaseHeldKey(d1, ch);
        forgetChannelExpressions(ch);
        break;
    case 0xA0: // poly pressure: per note with MPE, else the channel's
        // perNote is the MPE switch itself, so with MPE on even channel 0's poly pressure goes to
        // its key; without MPE it drives the global channel pressure.
        handlePressure(port, ch, d1, d2 / 127.0f, mpe);
        break;
    case 0xB0:
        handleControlChange(port, ch, d1, d2);
        break;
    case 0xD0: // channel pressure: a member channel's notes, else global
        // Channel pressure has one data byte, so the value is d1.
        handlePressure(port, ch, kWildcard, d1 / 127.0f, isMpeChannel(ch));
        break;
    case 0xE0: {
        // Bend on a member channel moves every note on that channel; elsewhere it is the global
        // bend.
        const double bend = pitchBendValue(d1, d2);
        if (isMpeChannel(ch))
            engine_.noteExpression(kWildcard, port, ch, kWildcard, kindOf(ExpressionKind::Bend),
                                   static_cast<float>(bend));
        else
            controller_.setPitchBend(bend);
        MidiActivity::count(midiActivity_.bendCount);
        break;
    }
    default: // program change
        break;
    }
}

// Counts the pressure whichever way it is routed.
void ZorvalinthPlugin::handlePressure(int port, int channel, int key, float value,
                                      bool perNote) noexcept {
    if (perNote)
        engine_.noteExpression(kWildcard, port, channel, key, kindOf(ExpressionKind::Pressure),
                               value);
    else
        controller_.setChannelPressure(value);
    MidiActivity::count(midiActivity_.pressureCount);
}

void ZorvalinthPlugin::handleControlChange(int port, int ch, int cc, int data) noexcept {
    using namespace midicc;
    // v is the 7-bit value scaled to 0..1; ccCounts is indexed by cc, which handleMidi has masked
    // to 0..127.
    const double v = data / 127.0;
    const bool member = isMpeChannel(ch);
    // On MPE member channels the wheel and slide belong to that channel's notes alone.
    if (!(member && (cc == kModWheel || cc == kSlide))) controller_.setControlChange(cc, v);
    MidiActivity::count(midiActivity_.ccCounts[cc]);
    // A member channel remembers the value for its next notes and moves its sounding notes;
    // elsewhere the value is global.
    const auto perChannelOrGlobal = [&](std::array<float, 16>& memory, ExpressionKind relative,
                                        void (dsp::EngineController::*global)(double) noexcept) {
        if (member) {
            memory[static_cast<size_t>(ch)] = static_cast<float>(v);
            engine_.noteExpression(kWildcard, port, ch, kWildcard, kindOf(relative),
                                   static_cast<float>(v));
        } else {
            (controller_.*global)(v);
        }
    };
    switch (cc) {
    case kModWheel:
        perChannelOrGlobal(channelWheel_, ExpressionKind::WheelRelative,
                           &dsp::EngineController::setModWheel);
        MidiActivity::count(midiActivity_.wheelCount);
        break;
    case kSlide:
        perChannelOrGlobal(channelSlide_, ExpressionKind::SlideRelative,
                           &dsp::EngineController::setSlide);
        break;
    case kAllSoundOff:
        // All-sound-off chokes every voice and all-notes-off releases them; both clear the held
        // keys, and neither forgets the channels' remembered slide and wheel.
        engine_.choke(kWildcard, kWildcard, kWildcard, kWildcard);
        midiActivity_.clearHeldKeys();
        break;
    case kAllNotesOff:
        engine_.noteOff(kWildcard, kWildcard, kWildcard, kWildcard, 0.0);
        midiActivity_.clearHeldKeys();
        break;
    default:
        break;
    }
}

// Editor notes play on port 0, channel 0, with no note id.
void ZorvalinthPlugin::startUiNote(int key, float velocity, bool mpe) noexcept {
    engine_.noteOn(kWildcard, 0, 0, key, velocity);
    if (mpe) // the new note starts with a centred slide
        engine_.noteExpression(kWildcard, 0, 0, key, kindOf(ExpressionKind::Slide), 0.0f);
}

// When restrikeUiNotes_ is set, replays each held editor key at its stored velocity, then empties
// the editor's queue in order. Keys at or beyond uiHeld_'s size still sound but are not
// remembered, so a restrike skips them.
void ZorvalinthPlugin::drainUiNotes() noexcept {
    const bool mpe = controller_.mpeEnabled();
    if (restrikeUiNotes_) {
        restrikeUiNotes_ = false;
        for (int key = 0; key < int(uiHeld_.size()); ++key)
            if (uiHeld_[size_t(key)]) startUiNote(key, uiVelocity_[size_t(key)], mpe);
    }
    UiNoteQueue::Message m;
    while (noteQueue_.pop(m)) {
        const int key = m.key;
        const bool tracked = key < int(uiHeld_.size());
        switch (m.kind) {
        case UiNoteQueue::NoteOn:
            startUiNote(key, m.value, mpe);
            MidiActivity::count(midiActivity_.noteOnCount);
            if (tracked) {
                uiHeld_[size_t(key)] = true;
                uiVelocity_[size_t(key)] = m.value;
            }
            break;
        case UiNoteQueue::NoteOff: {
            if (tracked) uiHeld_[size_t(key)] = false;
            // A touch that bent the pitch releases its voice at the pitch it had.
            const bool carriedX = m.value != 0.0f; // NaN counts as carried
            // Without MPE, an X touch moved the global bend, which XValue set to half the touch's
            // value, so doubling the controller's bend undoes that halving: X 0.6 sets a bend of
            // 0.3, and the release carries 0.6. With MPE, the bend was per-note tuning, so the
            // offset is 0.
            const double pitchOffset = carriedX && !mpe ? 2.0 * controller_.pitchBend() : 0.0;
            engine_.noteOff(kWildcard, 0, 0, key, pitchOffset);
            break;
        }
        case UiNoteQueue::YValue:
            if (mpe) {
                // Y runs 0..1 and becomes a slide of -1..1 under MPE (0.75 gives 0.5); without
                // MPE, the raw value goes to both the slide CC and the global slide.
                engine_.noteExpression(kWildcard, 0, 0, key, kindOf(ExpressionKind::Slide),
                                       2.0f * m.value - 1.0f);
            } else {
                controller_.setControlChange(midicc::kSlide, m.value);
                controller_.setSlide(m.value);
            }
            MidiActivity::count(midiActivity_.ccCounts[midicc::kSlide]);
            break;
        case UiNoteQueue::XValue:
            if (mpe)
                engine_.noteExpression(kWildcard, 0, 0, key, kindOf(ExpressionKind::Tuning),
                                       m.value);
            else
                controller_.setPitchBend(m.value * 0.5);
            MidiActivity::count(midiActivity_.bendCount);
            break;
        default:
            break;
        }
    }
}

} // namespace zorvalinth
