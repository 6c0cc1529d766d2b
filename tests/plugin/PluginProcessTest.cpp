// The audio callback and note input of the plug-in object, driven through its clap_plugin record
// in this process (so that allocations inside process can be counted).

#include "core/ModSource.h"
#include "core/ParameterIds.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"
#include "support/AllocationCounter.h"
#include "support/PluginHarness.h"

#include <cmath>
#include <cstdint>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

namespace {

using zorvalinth::ZorvalinthPlugin;
using Events = clap::helpers::InputEvents;

using clap::helpers::midiEvent;
using clap::helpers::paramValueEvent;

// The note id defaults to -1 (none). The port is 0 and the velocity is fixed at 0.8. Key and
// channel are narrowed to int16 as the CLAP event expects.
clap_event_note_t note(uint16_t type, uint32_t time, int key, int channel = 0, int id = -1) {
    return clap::helpers::noteEvent(type, time, id, 0, static_cast<int16_t>(channel),
                                    static_cast<int16_t>(key), 0.8);
}

clap_event_midi_t midi(uint32_t time, uint8_t status, uint8_t d1, uint8_t d2) {
    return midiEvent(time, status, d1, d2);
}

// The time is the frame offset of the value within the block.
clap_event_param_value_t paramValue(uint32_t id, double value, uint32_t time = 0) {
    return paramValueEvent(id, value, time);
}

using Harness = zvtest::PluginHarness;
namespace param = zorvalinth::param;

TEST(PluginProcess, EmptyBlocksOnlySendTheQueuedParameterEvents) {
    Harness h;
    // This value is set from outside the audio thread, so the plugin reports it to the host as an
    // output event.
    h.object().rig().setValue(1000, 50.0);
    Events in;
    in.add(paramValue(2001, 10.0));
    // A zero-frame block still returns CONTINUE and sends the queued report for 1000, which is the
    // single output event.
    EXPECT_EQ(h.run(0, in), CLAP_PROCESS_CONTINUE);
    ASSERT_EQ(h.out.size(), 1u);
    EXPECT_EQ(h.out.as<clap_event_param_value_t>(0).param_id, 1000u);
    // The third argument gives the port no channels.
    EXPECT_EQ(h.run(64, in, 0), CLAP_PROCESS_CONTINUE) << "no channels: no output port";
    // After both runs, 2001 is still at 100, so neither the zero-frame block nor the channel-less
    // one applied the incoming value.
    EXPECT_EQ(h.object().rig().find(2001)->plain(), 100.0) << "input events not looked at";
}

TEST(PluginProcess, SilenceSleepsAndANoteKeepsItRunningUntilItsEndIsReported) {
    Harness h;
    // A fresh instance with no input returns SLEEP and writes silence.
    EXPECT_EQ(h.run(64), CLAP_PROCESS_SLEEP);
    for (const auto& channel : h.buffers)
        for (float s : channel)
            ASSERT_LT(std::fabs(s), 1e-9f) << "below -180 dBFS";

    Events on;
    // Note id 42 at frame 3; the note-end event must carry the same id, key and channel back.
    on.add(note(CLAP_EVENT_NOTE_ON, 3, 60, 0, 42));
    EXPECT_EQ(h.run(64, on), CLAP_PROCESS_CONTINUE);
    Events off;
    off.add(note(CLAP_EVENT_NOTE_OFF, 0, 60, 0, 42));
    h.run(64, off);
    std::vector<clap_event_note_t> ends;
    // The loop runs at most 1000 blocks of 64 frames waiting for the release to finish, and stops
    // at the first block that reports an end.
    for (int block = 0; block < 1000 && ends.empty(); ++block) {
        h.run(64);
        for (const auto* e : h.noteEnds())
            ends.push_back(*e);
    }
    ASSERT_EQ(ends.size(), 1u);
    // A size of 40 bytes is sizeof(clap_event_note_t), and the velocity is 0 on an end event.
    EXPECT_EQ(ends[0].header.size, 40u);
    EXPECT_EQ(ends[0].header.time % 16, 0u) << "stamped with its sub-block's first frame";
    EXPECT_EQ(ends[0].note_id, 42);
    EXPECT_EQ(ends[0].key, 60);
    EXPECT_EQ(ends[0].channel, 0);
    EXPECT_EQ(ends[0].velocity, 0.0);
    // Once the end has been reported and nothing else sounds, the instance sleeps again.
    EXPECT_EQ(h.run(64), CLAP_PROCESS_SLEEP);
}

// With an effect switched in, the instance runs on while its tail sounds, sleeps once the tail
// has rung out, passing silence, and the next note wakes it.
TEST(PluginProcess, AnEffectsTailKeepsItRunningUntilItHasRungOut) {
    Harness h;
    h.object().rig().setValue(5064, 0.0); // reverb in
    h.object().rig().setValue(5068, 0.5); // its time, s
    Events on;
    on.add(note(CLAP_EVENT_NOTE_ON, 0, 60));
    h.run(256, on);
    Events off;
    off.add(note(CLAP_EVENT_NOTE_OFF, 0, 60));
    h.run(256, off);
    int blocks = 0;
    int lastLoud = 0;
    // The counter only advances while the plugin returns CONTINUE, so blocks ends as the number of
    // running blocks before the first SLEEP, capped at 48000. lastLoud is the last of those blocks
    // with any sample above 1e-6.
    while (h.run(256) == CLAP_PROCESS_CONTINUE && ++blocks < 48000) {
        for (float s : h.buffers[0])
            if (std::fabs(s) > 1e-6f) lastLoud = blocks;
    }
    EXPECT_GT(lastLoud, 50) << "the tail lasts beyond the note's end";
    EXPECT_GT(blocks, lastLoud);
    EXPECT_LT(blocks, 48000) << "and then it sleeps";
    // Once it is asleep, 100 more blocks stay asleep, each with exact zeros.
    for (int block = 0; block < 100; ++block) {
        ASSERT_EQ(h.run(256), CLAP_PROCESS_SLEEP);
        for (float s : h.buffers[0])
            ASSERT_EQ(s, 0.0f);
    }
    EXPECT_EQ(h.run(256, on), CLAP_PROCESS_CONTINUE);
    float peak = 0.0f;
    for (int block = 0; block < 20; ++block) { // the reverb is fully wet: its first 30 ms are quiet
        EXPECT_EQ(h.run(256), CLAP_PROCESS_CONTINUE);
        for (float s : h.buffers[0])
            peak = std::fmax(peak, std::fabs(s));
    }
    EXPECT_GT(peak, 0.01f);
}

// A fresh instance has nothing inside its effects: with the reverb switched in, it sleeps from
// its first silent block instead of running the reverb on silence for as long as a tail could
// last.
TEST(PluginProcess, AFreshInstanceWithAnEffectInSleepsFromItsFirstSilentBlock) {
    Harness h;
    // The bypass is set before reactivate, so the activation starts with the reverb switched in.
    h.object().rig().setValue(param::effectBypass(2), 0.0); // the reverb
    h.reactivate(48000.0, 256);
    EXPECT_EQ(h.run(256), CLAP_PROCESS_SLEEP);
    for (float s : h.buffers[0])
        ASSERT_EQ(s, 0.0f);
    Events on;
    on.add(note(CLAP_EVENT_NOTE_ON, 0, 60));
    EXPECT_EQ(h.run(256, on), CLAP_PROCESS_CONTINUE);
}

// Silence into a compressor is silence out, whatever the LFOs do to its settings: an instance
// with the compressor in, lifting quiet parts, and both LFOs moving its settings sleeps from its
// first silent block and passes exact silence, and a note wakes it.
TEST(PluginProcess, ACompressorAnLfoMovesSleepsOnSilence) {
    Harness h;
    zorvalinth::ParameterRig& rig = h.object().rig();
    rig.setValue(param::effectBypass(0), 0.0);
    rig.setValue(param::kPressaDepth, 80.0);
    rig.setValue(param::kLfoRate1, 5.0);
    rig.setValue(param::kLfoRate2, 3.0);
    // The three routings each take a depth of -0.4. publishRoutings is called once, after all of
    // them are added, and before the reactivation.
    const std::pair<zorvalinth::dsp::ModSource, param::ParamId> routes[] = {
        {zorvalinth::dsp::ModSource::Lfo1, param::kPressaUp},
        {zorvalinth::dsp::ModSource::Lfo2, param::kPressaDepth},
        {zorvalinth::dsp::ModSource::Lfo2, param::kPressaIn}};
    for (const auto& [source, target] : routes) {
        rig.addRouting(static_cast<std::uint8_t>(source), target);
        rig.setRoutingDepth(static_cast<std::uint8_t>(source), target, -0.4);
    }
    rig.publishRoutings();
    h.reactivate(48000.0, 256);
    // The 375 blocks of 256 frames make 96000 frames. Every one of them must sleep and be exactly
    // zero.
    for (int block = 0; block < 375; ++block) { // two seconds
        ASSERT_EQ(h.run(256), CLAP_PROCESS_SLEEP) << "block " << block;
        for (const auto& channel : h.buffers)
            for (float s : channel)
                ASSERT_EQ(s, 0.0f) << "block " << block;
    }
    Events on;
    on.add(note(CLAP_EVENT_NOTE_ON, 0, 60));
    EXPECT_EQ(h.run(256, on), CLAP_PROCESS_CONTINUE);
}

// The tube clip's curve is asymmetric: a held note through it at its middle settings must not
// carry an offset, which would step in and out with the note as a thump.
TEST(PluginProcess, TheTubeClipLeavesNoOffsetOnAHeldNote) {
    Harness h;
    zorvalinth::ParameterRig& rig = h.object().rig();
    rig.setValue(param::effectBypass(4), 0.0);
    rig.setValue(param::kGrelAlgorithm, 12.0); // Tube Clip
    // Each of the three knobs is set to 50.
    for (param::ParamId knob : {param::kGrelKnob1, param::kGrelKnob2, param::kGrelKnob3})
        rig.setValue(knob, 50.0);
    Events on;
    on.add(note(CLAP_EVENT_NOTE_ON, 0, 69));
    // Block 0 carries the note-on for key 69. Blocks 1 to 191 are skipped, and blocks 192 to 383
    // (192 × 250 = 48000 frames) are measured.
    h.run(250, on);
    // The second second of the hold: 440 whole cycles, whose mean is 0 but for an offset.
    double sum[2] = {0.0, 0.0};
    double power = 0.0;
    size_t frames = 0;
    for (int block = 1; block < 384; ++block) {
        h.run(250);
        if (block < 192) continue;
        for (size_t ch = 0; ch < 2; ++ch)
            for (float s : h.buffers[ch]) {
                sum[ch] += s;
                power += double(s) * s;
            }
        frames += 250;
    }
    // The mean square over both channels is above 1e-4 (-40 dBFS), so a silent output cannot pass
    // the offset check.
    ASSERT_GT(power / (2.0 * double(frames)), 1e-4) << "the note sounds";
    // The per-channel mean is the DC offset; it must stay under 1e-4.
    for (size_t ch = 0; ch < 2; ++ch)
        EXPECT_LT(std::fabs(sum[ch] / double(frames)), 1e-4)
            << "mean under -80 dBFS, channel " << ch;
}

// The effects start settled on their parameters' state: the first note after the plug-in is
// made sounds exactly as it does after any later activation (no fade of the bypassed effects).
TEST(PluginProcess, TheFirstNoteAfterCreationSoundsAsAfterEveryActivation) {
    // Plays key 69 in one 480-frame block and returns a copy of the left channel.
    const auto firstMilliseconds = [](Harness& h) {
        Events in;
        in.add(note(CLAP_EVENT_NOTE_ON, 0, 69));
        h.run(480, in);
        return h.buffers[0];
    };
    Harness h;
    const std::vector<float> first = firstMilliseconds(h);
    h.reactivate(48000.0, 256);
    // The comparison is exact element-wise equality, so any fade or unsettled effect state on the
    // first run would differ.
    EXPECT_EQ(first, firstMilliseconds(h));
}

TEST(PluginProcess, APatchLoadEndsEveryVoiceInTheFirstSubBlock) {
    Harness h;
    Events chord;
    // Eight notes, keys 48 to 55, with note ids 0 to 7.
    for (int k = 0; k < 8; ++k)
        chord.add(note(CLAP_EVENT_NOTE_ON, 0, 48 + k, 0, k));
    h.run(64, chord);
    h.object().rig().finishLoad(); // counts the load; the audio side ends every note
    EXPECT_EQ(h.run(64), CLAP_PROCESS_CONTINUE) << "fading back in";
    const auto ends = h.noteEnds();
    // All eight ends are stamped at frame 0, the first sub-block after the load.
    ASSERT_EQ(ends.size(), 8u);
    for (const auto* e : ends)
        EXPECT_EQ(e->header.time, 0u);
}

TEST(PluginProcess, SixtyFourBitHostsGetTheSameAudio) {
    Harness narrow;
    Harness wide;
    for (int block = 0; block < 8; ++block) {
        Events in;
        if (block == 0) {
            in.add(note(CLAP_EVENT_NOTE_ON, 5, 57));
            in.add(note(CLAP_EVENT_NOTE_ON, 40, 64));
        }
        narrow.run(64, in);
        // The 64-bit run uses four channels. Channel 0 must equal the float left channel, and
        // channels 1 to 3 must each equal the float right channel, all exactly after widening to
        // double.
        wide.run64(64, in, 4);
        for (uint32_t i = 0; i < 64; ++i) {
            ASSERT_EQ(wide.wide[0][i], double(narrow.buffers[0][i]));
            for (int c = 1; c < 4; ++c)
                ASSERT_EQ(wide.wide[c][i], double(narrow.buffers[1][i])) << "channel " << c;
        }
    }
}

TEST(PluginProcess, MidiNotesHeldKeysAndTheChannelFilter) {
    Harness h;
    Events in;
    in.add(midi(0, 0x90, 60, 100));
    in.add(midi(1, 0x91, 62, 100));
    h.run(16, in);
    EXPECT_EQ(h.noteOns(), 2);
    // held returns one bit per MIDI channel: status 0x90 (channel 0) sets bit 0, and 0x91 (channel
    // 1) sets bit 1.
    EXPECT_EQ(h.held(60), 0b01);
    EXPECT_EQ(h.held(62), 0b10);

    Events off;
    off.add(midi(0, 0x90, 60, 0)); // velocity 0 is a note-off
    // This is a plain note-off (0x81) on channel 1. Together with the velocity-0 note-on, neither
    // adds to noteOns, which stays at 2.
    off.add(midi(0, 0x81, 62, 64));
    h.run(16, off);
    EXPECT_EQ(h.noteOns(), 2);
    EXPECT_EQ(h.held(60), 0);
    EXPECT_EQ(h.held(62), 0);

    // The filter channel counts from 1: a value of 3 admits status nibble 2 (0x92), which shows as
    // bit 2 (0b100).
    h.object().midiFilter().channel = 3; // MIDI channel 3 only (MPE off)
    Events filtered;
    filtered.add(midi(0, 0x91, 64, 100)); // channel 2
    filtered.add(midi(0, 0x92, 65, 100)); // channel 3
    filtered.add(midi(0, 0x70, 66, 100)); // no status byte
    filtered.add(midi(0, 0xF2, 66, 100)); // system message
    h.run(16, filtered);
    EXPECT_EQ(h.held(64), 0);
    EXPECT_EQ(h.held(65), 0b100);
    // Only the channel-3 note adds a note-on. The filtered channel, the data byte without a status
    // bit and the system message add none.
    EXPECT_EQ(h.noteOns(), 3);
}

TEST(PluginProcess, ControllersCountAndAllNotesOffClearsHeldKeys) {
    Harness h;
    Events in;
    in.add(midi(0, 0x90, 60, 100));
    // A CLAP note on channel 5, held alongside the MIDI note; all-notes-off must clear it too.
    in.add(note(CLAP_EVENT_NOTE_ON, 0, 61, 5));
    in.add(midi(0, 0xB0, 1, 64));
    in.add(midi(0, 0xB0, 7, 64));
    in.add(midi(0, 0xE0, 0, 64));
    in.add(midi(0, 0xD0, 30, 0));
    in.add(midi(0, 0xA0, 60, 30));
    h.run(16, in);
    const auto& a = h.object().midiActivity();
    // CC 1 counts both as wheel movement and in its own CC slot.
    EXPECT_EQ(a.wheelCount.load(), 1);
    EXPECT_EQ(a.ccCounts[1].load(), 1);
    EXPECT_EQ(a.ccCounts[7].load(), 1);
    EXPECT_EQ(a.bendCount.load(), 1);
    // Channel pressure (0xD0) and polyphonic pressure (0xA0) both add to the one pressure count.
    EXPECT_EQ(a.pressureCount.load(), 2);
    EXPECT_NE(h.held(60) | h.held(61), 0);
    Events allOff;
    allOff.add(midi(0, 0xB0, 123, 0));
    h.run(16, allOff);
    EXPECT_EQ(h.held(60) | h.held(61), 0);
    Events again;
    again.add(midi(0, 0x90, 62, 100));
    again.add(midi(1, 0xB3, 120, 0)); // all sound off on any channel
    h.run(16, again);
    EXPECT_EQ(h.held(62), 0);
}

TEST(PluginProcess, MpeSendsMemberChannelsToTheirOwnNotes) {
    Harness h;
    h.object().midiFilter().channel = 3;
    // Sends a pitch bend whose two data bytes are 0, the bottom of the 14-bit range, and returns
    // the controller's global bend afterwards.
    const auto bendOn = [&](uint8_t status) {
        Events in;
        in.add(midi(0, status, 0, 0)); // full bend down
        h.run(16, in);
        return h.object().controller().pitchBend();
    };
    EXPECT_EQ(bendOn(0xE2), -1.0) << "MPE off: channel 3 passes the filter, bends globally";
    // The MPE parameter (1005) is switched on directly in the store, while the filter channel
    // stays at 3.
    h.object().rig().find(1005)->setPlain(1.0); // MPE on
    Events in;
    in.add(midi(0, 0xE0, 0, 64)); // centre the global bend on the master channel
    in.add(midi(0, 0x91, 64, 100));
    h.run(16, in);
    EXPECT_EQ(h.held(64), 0b10) << "with MPE every channel passes";
    // A member-channel bend leaves the global bend at 0, which the centring event above set.
    EXPECT_EQ(bendOn(0xE1), 0.0) << "member channels bend their own notes";
    EXPECT_EQ(bendOn(0xE0), -1.0) << "the master channel bends globally";
}

TEST(PluginProcess, OversamplingChangeAsksForARestartEveryBlockUntilReactivated) {
    Harness h;
    h.run(16);
    // With the oversampling unchanged, no restart is requested.
    EXPECT_EQ(h.host.count("request_restart"), 0);
    Events in;
    in.add(paramValue(1001, 2.0));
    h.run(16, in);
    h.run(16);
    // Setting 1001 to 2 makes each later block ask for a restart, so two blocks give two requests.
    EXPECT_EQ(h.host.count("request_restart"), 2);
    h.plugin->stop_processing(h.plugin);
    // The flag is cleared around the deactivate/activate pair and set again before processing
    // restarts.
    h.host.onAudioThread = false;
    h.plugin->deactivate(h.plugin);
    ASSERT_TRUE(h.plugin->activate(h.plugin, 48000.0, 1, 256));
    // The reactivation reports one latency change and ends the restart requests: the next block
    // adds none.
    EXPECT_EQ(h.host.count("latency.changed"), 1);
    h.host.onAudioThread = true;
    h.plugin->start_processing(h.plugin);
    h.run(16);
    EXPECT_EQ(h.host.count("request_restart"), 2);
}

TEST(PluginProcess, TailChangesAreReportedWhenTheOutputStageFlips) {
    Harness h;
    Events gate;
    gate.add(paramValue(3000, 1.0)); // LPG Gate
    h.run(16, gate);
    h.run(16);
    // Leaving VCA (0) for Gate (1) reports one tail change.
    EXPECT_EQ(h.host.count("tail.changed"), 1);
    Events both;
    // Moving from 1 to 2 stays outside VCA, so no new report is made.
    both.add(paramValue(3000, 2.0)); // still not VCA
    h.run(16, both);
    EXPECT_EQ(h.host.count("tail.changed"), 1);
    Events vca;
    vca.add(paramValue(3000, 0.0));
    h.run(16, vca);
    // Returning to 0 flips the stage back, which is the second report.
    EXPECT_EQ(h.host.count("tail.changed"), 2);
}

TEST(PluginProcess, ClapNotesMarkHeldKeysOnlyForRealKeys) {
    Harness h;
    Events in;
    // Key -1 still counts as a note-on but marks no held key.
    in.add(note(CLAP_EVENT_NOTE_ON, 0, -1));
    in.add(note(CLAP_EVENT_NOTE_ON, 0, 70, 20)); // channel 20 counts as channel 0
    in.add(note(CLAP_EVENT_NOTE_ON, 0, 71, 4));
    h.run(16, in);
    EXPECT_EQ(h.noteOns(), 3);
    EXPECT_EQ(h.held(70), 0b1);
    // Channel 4 sets bit 4, 0b10000.
    EXPECT_EQ(h.held(71), 0b10000);
    Events choke;
    // A choke releases the held key just as a note-off does.
    choke.add(note(CLAP_EVENT_NOTE_CHOKE, 0, 71, 4));
    h.run(16, choke);
    EXPECT_EQ(h.held(71), 0);
}

TEST(PluginProcess, NoteExpressionsCountByKind) {
    Harness h;
    // The note id is -1, so each expression targets key 60 by key alone.
    const auto expression = [](int32_t id, double value) {
        clap_event_note_expression_t e{};
        e.header = clap::helpers::eventHeader(sizeof e, CLAP_EVENT_NOTE_EXPRESSION, 0);
        e.expression_id = id;
        e.note_id = -1;
        e.key = 60;
        e.value = value;
        return e;
    };
    Events in;
    in.add(expression(CLAP_NOTE_EXPRESSION_TUNING, 1.0));
    in.add(expression(CLAP_NOTE_EXPRESSION_BRIGHTNESS, 0.5));
    in.add(expression(CLAP_NOTE_EXPRESSION_PRESSURE, 0.5));
    in.add(expression(CLAP_NOTE_EXPRESSION_VIBRATO, 0.5));
    in.add(expression(CLAP_NOTE_EXPRESSION_PRESSURE, std::nan("")));
    h.run(16, in);
    const auto& a = h.object().midiActivity();
    // Tuning counts as a bend, and brightness counts under CC 74.
    EXPECT_EQ(a.bendCount.load(), 1);
    EXPECT_EQ(a.ccCounts[74].load(), 1);
    // The count is 2, which includes the pressure expression whose value is NaN. Vibrato is not
    // checked by any of these counts.
    EXPECT_EQ(a.pressureCount.load(), 2);
}

TEST(PluginProcess, ParameterModulationGoesPerNoteOrGlobal) {
    Harness h;
    const auto mod = [](int32_t noteId, int16_t key, double amount) {
        return clap::helpers::paramModEvent(2001, amount, noteId, key);
    };
    Events perNote;
    perNote.add(mod(5, -1, 0.3));
    // A modulation with a note id, or with a key, is per-note and leaves the global amount at 0.
    // The key and note id must both be -1 for the amount to become global.
    perNote.add(mod(-1, 60, 0.3));
    h.run(16, perNote);
    EXPECT_EQ(h.object().rig().find(2001)->modulation.load(), 0.0);
    Events global;
    global.add(mod(-1, -1, 0.3));
    h.run(16, global);
    EXPECT_EQ(h.object().rig().find(2001)->modulation.load(), 0.3);
}

TEST(PluginProcess, EditorNotesArePlayedAndAskForProcessing) {
    Harness h;
    ASSERT_TRUE(h.object().noteQueue().pushNoteOn(60, 0.7f));
    ASSERT_TRUE(h.object().noteQueue().pushY(60, 0.5f));
    ASSERT_TRUE(h.object().noteQueue().pushX(60, 2.0f));
    // Each push asks the host for processing, giving three requests before any block runs.
    EXPECT_EQ(h.host.count("request_process"), 3);
    EXPECT_EQ(h.run(16), CLAP_PROCESS_CONTINUE);
    const auto& a = h.object().midiActivity();
    EXPECT_EQ(a.noteOnCount.load(), 1);
    // The editor's Y value shows up as CC 74, and its X value as a bend.
    EXPECT_EQ(a.ccCounts[74].load(), 1);
    EXPECT_EQ(a.bendCount.load(), 1);
}

TEST(PluginProcess, HostMistakesAreContainedAndLoggedOnce) {
    // The harness promises the host at most 32 frames per block; the run below asks for 64.
    Harness h(32);
    // Both rounds make the same five mistakes: too many frames, out-of-order times, an event past
    // the end, an output port with null channel pointers, and a NaN tempo. A total of five logs
    // means the second round logs nothing new.
    for (int i = 0; i < 2; ++i) {
        Events in;
        in.add(note(CLAP_EVENT_NOTE_ON, 20, 60));
        in.add(note(CLAP_EVENT_NOTE_ON, 10, 62));  // out of order
        in.add(note(CLAP_EVENT_NOTE_ON, 500, 64)); // past the end
        EXPECT_NE(h.run(64, in), CLAP_PROCESS_ERROR) << "64 frames after promising 32";
        for (const auto& channel : h.buffers)
            for (uint32_t f = 32; f < 64; ++f)
                ASSERT_EQ(channel[f], 0.0f) << "silence past the promised maximum";
        clap_audio_buffer_t noChannels{nullptr, nullptr, 2, 0, 0};
        // The output port claims two channels but has null data pointers, and both event lists are
        // null. The call must still return CONTINUE.
        clap_process_t p{0, 16, nullptr, nullptr, &noChannels, 0, 1, nullptr, nullptr};
        EXPECT_EQ(h.plugin->process(h.plugin, &p), CLAP_PROCESS_CONTINUE);
        clap_event_transport_t t{};
        t.header = clap::helpers::eventHeader(sizeof t, CLAP_EVENT_TRANSPORT, 0);
        t.flags = CLAP_TRANSPORT_HAS_TEMPO;
        t.tempo = std::nan("");
        Events transport;
        transport.add(t);
        h.run(16, transport);
    }
    EXPECT_EQ(h.host.logs().size(), 5u) << testing::PrintToString(h.host.logs());
    // The note stamped at frame 500 is not held afterwards.
    EXPECT_EQ(h.held(64), 0);
}

TEST(PluginProcess, ProcessAllocatesNothing) {
    // The harness is created with a 256-frame maximum, matching the blocks processed below.
    Harness h(256);
    Events in;
    in.add(note(CLAP_EVENT_NOTE_ON, 0, 60, 0, 1));
    in.add(midi(3, 0x90, 64, 90));
    in.add(midi(9, 0xB0, 74, 30));
    in.add(midi(9, 0xE0, 0, 80));
    in.add(paramValue(3002, 0.4, 17));
    in.add(note(CLAP_EVENT_NOTE_OFF, 200, 60, 0, 1));
    h.out.add(paramValue(0, 0)); // let the host's list grow before the window
    // This warm-up block runs before the counting starts.
    h.run(256, in);
    // Both changes are queued before the counted window, so the first counted block has a
    // parameter report and an editor note to handle.
    h.object().rig().setValue(1000, 60.0);
    h.object().noteQueue().pushNoteOn(70, 1.0f);
    std::vector<float> l(256), r(256);
    float* channels[2] = {l.data(), r.data()};
    clap_audio_buffer_t port{channels, nullptr, 2, 0, 0};
    // The output list accepts every event and stores nothing, so the host side adds no allocations
    // to the count.
    const clap_output_events_t discard{
        nullptr, [](const clap_output_events_t*, const clap_event_header_t*) { return true; }};
    clap_process_t p{0, 256, nullptr, nullptr, &port, 0, 1, in.list(), &discard};

    zvtest::resetAllocationCount();
    // All 50 blocks reuse the same input list, so the same mix of note, MIDI and parameter events
    // is handled in every block.
    for (int block = 0; block < 50; ++block)
        h.plugin->process(h.plugin, &p);
    EXPECT_EQ(zvtest::allocationCount(), 0u);
}

} // namespace
