// The plug-in object through its C ABI: lifecycle checks, ports, latency, tail, voice info.

#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginUnderTest.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace {

using zvtest::PluginUnderTest;

// Drives one loaded plug-in instance through its CLAP entry points against a fake host, and checks
// what each call returns and how many lines it logs to that host. The Plugin fixture wraps
// PluginUnderTest with shortcuts for activation, for pushing one parameter value through the
// params flush while the instance is inactive, and for reading the latency extension. Most tests
// call init first, because the host log is only reachable after init, and they set the fake host's
// thread flags so that only the mistake under test is logged. Latency and tail are read before and
// after activation, since both are only settled by activate.
struct Plugin : PluginUnderTest {
    Plugin(zvtest::FakeHost::Offer offer = {}) : PluginUnderTest(ZV_PLUGIN_PATH, offer) {}

    // Passes 1 as the minimum frame count and maxFrames as the maximum, and returns the plug-in's
    // own verdict so tests can expect a refusal.
    bool activate(double rate = 48000.0, uint32_t maxFrames = 512) {
        return get()->activate(get(), rate, 1, maxFrames);
    }
    // Sends one host value through the parameter flush, as a host does while inactive.
    void setHostValue(clap_id id, double value) {
        clap::helpers::InputEvents in;
        clap::helpers::OutputEvents out;
        in.add(clap::helpers::paramValueEvent(id, value));
        // Output events from the flush are discarded. The latency tests use this to set parameter
        // 1001 before activation, because latency follows the value in force when activate runs.
        params()->flush(get(), in.list(), out.list());
    }
    const clap_plugin_params_t* params() const {
        return extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
    }
    uint32_t latency() const {
        const auto* ext = extension<clap_plugin_latency_t>(CLAP_EXT_LATENCY);
        // Relies on the latency extension being offered, which OffersItsListAndNothingElse checks.
        return ext->get(get());
    }
};

TEST(PluginLifecycle, MisuseIsLoggedAndRefused) {
    Plugin p;
    p.host.onAudioThread = true; // only state mistakes here
    // No log line is expected here, because the host log is only looked up by init.
    EXPECT_FALSE(p.activate()) << "activate before init";
    EXPECT_EQ(p.host.logs().size(), 0u) << "the host log is only known after init";
    ASSERT_TRUE(p->init(p.get()));
    EXPECT_FALSE(p->init(p.get()));
    p->deactivate(p.get());
    EXPECT_FALSE(p->start_processing(p.get()));
    clap_process_t process{};
    EXPECT_EQ(p->process(p.get(), &process), CLAP_PROCESS_ERROR);
    p->reset(p.get());
    p->stop_processing(p.get());
    // One line for each of the six calls since init: the second init, plus deactivate,
    // start_processing, process, reset and stop_processing on an instance that was never
    // activated.
    EXPECT_EQ(p.host.logs().size(), 6u);

    ASSERT_TRUE(p.activate());
    EXPECT_FALSE(p.activate()) << "activate twice";
    EXPECT_TRUE(p->start_processing(p.get()));
    EXPECT_FALSE(p->start_processing(p.get()));
    EXPECT_EQ(p->process(p.get(), nullptr), CLAP_PROCESS_ERROR);
    // Three more lines: the second activate, the second start_processing, and process with a null
    // process pointer.
    EXPECT_EQ(p.host.logs().size(), 9u);
}

TEST(PluginLifecycle, DestroyingAnActiveInstanceWindsItDown) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    ASSERT_TRUE(p.activate());
    p.host.onAudioThread = true;
    ASSERT_TRUE(p->start_processing(p.get()));
    // Destroyed without stop_processing or deactivate: the instance winds itself down and logs one
    // line for each step the host skipped.
    p.destroy();
    EXPECT_EQ(p.host.logs().size(), 2u) << "destroyed while processing, while active";
}

TEST(PluginLifecycle, WrongThreadIsLoggedButCarriedOut) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    // Activate is called with the fake host reporting the wrong thread. The call still succeeds,
    // and the one line logged names the call.
    p.host.onMainThread = false;
    EXPECT_TRUE(p.activate());
    ASSERT_EQ(p.host.logs().size(), 1u);
    EXPECT_NE(p.host.logs()[0].find("clap_plugin.activate()"), std::string::npos);
}

TEST(PluginLifecycle, RepeatedActivationCyclesStayClean) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    // A rate of 0, a maximum block of 1 frame and 768000 Hz are all accepted. The audio-thread
    // flag is set only around start and stop, so every call passes its thread check and no cycle
    // logs anything.
    for (double rate : {44100.0, 0.0, 1000.0, 768000.0}) {
        ASSERT_TRUE(p.activate(rate, 1));
        p.host.onAudioThread = true;
        EXPECT_TRUE(p->start_processing(p.get()));
        p->stop_processing(p.get());
        p.host.onAudioThread = false;
        p->deactivate(p.get());
    }
    EXPECT_TRUE(p.host.logs().empty());
}

// Memory grows with the rate, and above 1e9 Hz frame counts no longer fit their integers.
TEST(PluginLifecycle, RatesAboveWhatInterfacesRunAtAreRefusedWithALogLine) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    // 768000.5 shows the ceiling is exact. Each rate above 768000 Hz, up to the largest double, is
    // refused with exactly one new log line naming the limit.
    for (double rate : {768000.5, 1e7, 1e9, 1e12, std::numeric_limits<double>::max()}) {
        const size_t logged = p.host.logs().size();
        EXPECT_FALSE(p.activate(rate)) << rate;
        ASSERT_EQ(p.host.logs().size(), logged + 1) << rate;
        EXPECT_NE(p.host.logs().back().find("768000 Hz"), std::string::npos);
    }
    EXPECT_TRUE(p.activate(768000.0)) << "the highest rate is still served";
}

TEST(PluginLifecycle, ProcessIsSilentAndSleepsWithoutNotes) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    ASSERT_TRUE(p.activate(48000.0, 64));
    p.host.onAudioThread = true;
    ASSERT_TRUE(p->start_processing(p.get()));
    float l[64], r[64];
    // Both channels start at 1.0, so the check below shows that process overwrote them.
    std::fill(std::begin(l), std::end(l), 1.0f);
    std::fill(std::begin(r), std::end(r), 1.0f);
    float* channels[2] = {l, r};
    // Only 32-bit channel pointers are given: two channels, zero latency and no constant mask.
    clap_audio_buffer_t out{channels, nullptr, 2, 0, 0};
    // The transport, inputs and both event lists are null, and process must accept that. With no
    // notes it writes silence and answers SLEEP.
    clap_process_t process{0, 64, nullptr, nullptr, &out, 0, 1, nullptr, nullptr};
    EXPECT_EQ(p->process(p.get(), &process), CLAP_PROCESS_SLEEP);
    for (int i = 0; i < 64; ++i)
        ASSERT_LT(std::fabs(l[i]) + std::fabs(r[i]), 1e-9f) << "below -180 dBFS";
    // The same empty block with no output buffer answers CONTINUE instead of SLEEP.
    clap_process_t noOutputs{0, 64, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr};
    EXPECT_EQ(p->process(p.get(), &noOutputs), CLAP_PROCESS_CONTINUE);
}

TEST(PluginPorts, OneStereoOutputAndOneNoteInput) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    const auto* audio = p.extension<clap_plugin_audio_ports_t>(CLAP_EXT_AUDIO_PORTS);
    ASSERT_NE(audio, nullptr);
    EXPECT_EQ(audio->count(p.get(), true), 0u);
    EXPECT_EQ(audio->count(p.get(), false), 1u);
    clap_audio_port_info_t a{};
    EXPECT_FALSE(audio->get(p.get(), 0, true, &a));
    EXPECT_FALSE(audio->get(p.get(), 1, false, &a));
    // A null info pointer is refused even for the one valid index.
    EXPECT_FALSE(audio->get(p.get(), 0, false, nullptr));
    ASSERT_TRUE(audio->get(p.get(), 0, false, &a));
    EXPECT_EQ(a.id, 0u);
    EXPECT_STREQ(a.name, "Output");
    EXPECT_EQ(a.flags, uint32_t{CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS});
    EXPECT_EQ(a.channel_count, 2u);
    EXPECT_STREQ(a.port_type, "stereo");
    // There is no input port, so the output has no in-place partner.
    EXPECT_EQ(a.in_place_pair, CLAP_INVALID_ID);

    const auto* notes = p.extension<clap_plugin_note_ports_t>(CLAP_EXT_NOTE_PORTS);
    ASSERT_NE(notes, nullptr);
    EXPECT_EQ(notes->count(p.get(), true), 1u);
    EXPECT_EQ(notes->count(p.get(), false), 0u);
    clap_note_port_info_t n{};
    EXPECT_FALSE(notes->get(p.get(), 0, false, &n));
    ASSERT_TRUE(notes->get(p.get(), 0, true, &n));
    EXPECT_STREQ(n.name, "Note Input");
    EXPECT_EQ(n.supported_dialects, uint32_t{CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI});
    EXPECT_EQ(n.preferred_dialect, uint32_t{CLAP_NOTE_DIALECT_CLAP});
}

TEST(PluginExtensions, OffersItsListAndNothingElse) {
    Plugin p;
    for (const char* id :
         {CLAP_EXT_LATENCY, CLAP_EXT_TAIL, CLAP_EXT_AUDIO_PORTS, CLAP_EXT_NOTE_PORTS,
          CLAP_EXT_PARAMS, CLAP_EXT_REMOTE_CONTROLS, CLAP_EXT_REMOTE_CONTROLS_COMPAT,
          CLAP_EXT_VOICE_INFO, CLAP_EXT_STATE, CLAP_EXT_PRESET_LOAD, CLAP_EXT_PRESET_LOAD_COMPAT})
        EXPECT_NE(p->get_extension(p.get(), id), nullptr) << id;
    // Near misses must find nothing: another revision, extensions that are not offered, the empty
    // string, and a valid id with a trailing space. So ids are matched whole.
    for (const char* id :
         {"clap.state-context/2", "clap.render", "clap.note-name", "", "clap.params "})
        EXPECT_EQ(p->get_extension(p.get(), id), nullptr) << id;
    // A null id is answered with null.
    EXPECT_EQ(p->get_extension(p.get(), nullptr), nullptr);
}

TEST(PluginLatency, FollowsTheFactorOfTheLastActivation) {
    struct Case {
        double choice;
        uint32_t latency;
    };
    // choice is the value sent to parameter 1001, and latency is the frame count expected after
    // activation. For example, choice 2 gives 37 frames.
    for (const Case c : {Case{0, 0}, Case{1, 32}, Case{2, 37}, Case{3, 39}}) {
        Plugin p;
        ASSERT_TRUE(p->init(p.get()));
        p.setHostValue(1001, c.choice);
        EXPECT_EQ(p.latency(), 0u) << "not before the activation";
        ASSERT_TRUE(p.activate());
        EXPECT_EQ(p.latency(), c.latency);
        // The instance starts at latency 0, so only a nonzero result is a change. Each such case
        // notifies the host exactly once, and choice 0 notifies never.
        EXPECT_EQ(p.host.count("latency.changed"), c.choice == 0 ? 0 : 1);
    }
}

TEST(PluginLatency, ReactivationNotifiesOnlyWhenTheFactorChanged) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    ASSERT_TRUE(p.activate());
    p->deactivate(p.get());
    ASSERT_TRUE(p.activate());
    p->deactivate(p.get());
    // Two activations with the factor unchanged send no notification.
    EXPECT_EQ(p.host.count("latency.changed"), 0);
    p.setHostValue(1001, 2);
    ASSERT_TRUE(p.activate());
    // Changing the factor to 2 while inactive gives exactly one notification, at the next
    // activation.
    EXPECT_EQ(p.host.count("latency.changed"), 1);
    EXPECT_EQ(p.latency(), 37u);
}

TEST(PluginLatency, MissingHostEntryIsReportedInsteadOfCalled) {
    zvtest::FakeHost::Offer offer;
    // The fake host offers its latency extension without the changed entry, so the plug-in has to
    // report that rather than call it.
    offer.latencyChangedEntry = false;
    Plugin p(offer);
    ASSERT_TRUE(p->init(p.get()));
    p.setHostValue(1001, 3);
    ASSERT_TRUE(p.activate());
    ASSERT_EQ(p.host.logs().size(), 1u);
    EXPECT_EQ(p.host.logs()[0], "clap_host_latency is partially implemented");
}

TEST(PluginTail, IsTheLatencyBeforeActivationThenAddsTheRelease) {
    Plugin p;
    ASSERT_TRUE(p->init(p.get()));
    const auto* tail = p.extension<clap_plugin_tail_t>(CLAP_EXT_TAIL);
    // Before activation there is no rate, and the tail is just the latency, 0.
    EXPECT_EQ(tail->get(p.get()), 0u);
    ASSERT_TRUE(p.activate(48000.0));
    // The latency is 0, so the tail is the release alone: 0.2 s x 48000 = 9600 frames.
    EXPECT_EQ(tail->get(p.get()), 9600u) << "200 ms default release";
    p->deactivate(p.get());
    p.setHostValue(3000, 1); // LPG Gate adds half a second
    ASSERT_TRUE(p.activate(48000.0));
    // With the gate on, 0.2 s + 0.5 s = 0.7 s, and 0.7 x 48000 = 33600 frames. NEAR allows for the
    // cut to an integer.
    EXPECT_NEAR(tail->get(p.get()), 9600.0 + 24000.0, 1.0) << "integer part of 0.7 s x rate";
}

TEST(PluginVoiceInfo, EightOverlappingVoices) {
    Plugin p;
    const auto* ext = p.extension<clap_plugin_voice_info_t>(CLAP_EXT_VOICE_INFO);
    clap_voice_info_t info{};
    // No init is called, so the voice figures do not depend on the instance's state.
    ASSERT_TRUE(ext->get(p.get(), &info));
    EXPECT_EQ(info.voice_count, 8u);
    EXPECT_EQ(info.voice_capacity, 8u);
    EXPECT_EQ(info.flags, uint64_t{CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES});
    // A null output struct is refused.
    EXPECT_FALSE(ext->get(p.get(), nullptr));
}

} // namespace
