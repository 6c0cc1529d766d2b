// Whole-patch loads through the plug-in object: host state save and load behind the swap fade,
// host preset loads from a file, the user's default preset at init, and the gesture recorder's
// part in processing.

#include "core/LaneHex.h"
#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "editor/TopBar.h"
#include "editor/ZorvalinthEditor.h"
#include "platform/clap/EventBuilders.h"
#include "platform/clap/preset_discovery.h"
#include "presets/Globals.h"
#include "presets/PresetFile.h"
#include "support/PluginHarness.h"
#include "support/PresetFiles.h"
#include "support/TempDir.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <gtest/gtest.h>
#include <thread>

namespace {

using zvtest::PluginHarness;
using Events = clap::helpers::InputEvents;
using Bytes = std::vector<uint8_t>;

// Loads whole patches into a plug-in object and checks what survives the load and what the host is
// told. Host state chunks and preset files both go through a swap. While the host is processing,
// the swap fades the output out over 5 ms, ends every note, replaces the patch and fades back in
// over 20 ms. A host that has stopped processing gets the swap at once, which is what the Stopped
// harness provides. otherSound and writeShapedPreset build patches unlike the defaults, laneText
// turns a recorder snapshot into comparable text, and Chord starts eight notes.
constexpr uint32_t kMaster = 1000;
constexpr uint32_t kCutoff = 3002;

// A harness whose host has stopped processing, so loads swap at once without waiting for a fade.
struct Stopped : PluginHarness {
    explicit Stopped(zvtest::HostOffer offer = {}, const char* hostName = "zv-test-host")
        : PluginHarness(256, 48000.0, offer, hostName) {
        // Processing is stopped and the host's record cleared after construction, so each test
        // counts only the host calls its own steps cause.
        plugin->stop_processing(plugin);
        host.clear();
    }
    // Reads the plain value straight from the object's rig, not through the host's parameter
    // interface.
    double value(uint32_t id) { return object().rig().find(id)->plain(); }
};

// A sound unlike the default one, as a state chunk.
Bytes otherSound() {
    // Builds the chunk in a throwaway stopped instance. Master is 40, cutoff 700 and parameter
    // 1001 is 1. Parameter 6000 gets a display name, one routing from 3 to the cutoff has depth
    // 0.5, and the effect order runs 5 down to 0. So every kind of saved state differs from a
    // fresh instance.
    Stopped p;
    zorvalinth::ParameterRig& rig = p.object().rig();
    rig.find(kMaster)->setPlain(40.0);
    rig.find(kCutoff)->setPlain(700.0);
    rig.find(1001)->setPlain(1.0);
    rig.setDisplayName(6000, "Bloom");
    rig.addRouting(3, kCutoff);
    rig.setRoutingDepth(3, kCutoff, 0.5);
    rig.setEffectOrder({5, 4, 3, 2, 1, 0});
    return p.saveState();
}

// Eight notes at the start of a block.
struct Chord : Events {
    Chord() {
        // k runs 0 to 7, which gives note values 48 to 69 in steps of 3, all at the block start.
        for (int k = 0; k < 8; ++k)
            add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_ON, 0, k, 0, 0, int16_t(48 + 3 * k), 0.9));
    }
};

TEST(PluginState, SaveAndLoadRestoreEveryValueRoutingAndName) {
    const Bytes saved = otherSound();
    Stopped p;
    // The instance is stopped, so loadState returns once the patch is swapped and does not wait
    // for a fade.
    ASSERT_TRUE(p.loadState(saved));
    EXPECT_EQ(p.saveState(), saved) << "what was loaded saves byte for byte";
    EXPECT_EQ(p.saveState(), p.saveState());
    EXPECT_EQ(p.value(kMaster), 40.0);
    EXPECT_EQ(p.value(1001), 1.0) << "instance settings travel with the host's project";
    EXPECT_EQ(p.object().rig().displayName(6000), "Bloom");
    ASSERT_EQ(p.object().rig().routings().size(), 1u);
    EXPECT_EQ(p.object().rig().routings()[0].depth, 0.5);
    EXPECT_EQ(p.host.count("params.rescan 5"), 1) << "values and info";
    EXPECT_EQ(p.host.count("request_process"), 0) << "a stopped host is not woken";
}

TEST(PluginState, ARefusedChunkLeavesThePatchButTheFadeStillEnds) {
    PluginHarness h(64);
    // The chord sounds first, so the failed load still has notes to end.
    h.run(64, Chord());
    h.plugin->stop_processing(h.plugin);
    h.object().rig().find(kMaster)->setPlain(55.0);
    const Bytes before = h.saveState();
    Bytes foreign = otherSound();
    foreign[4] = 10; // a version from the future
    h.host.clear();
    EXPECT_FALSE(h.loadState(foreign));
    // A refused chunk leaves the saved bytes as they were and sends no rescan.
    EXPECT_EQ(h.saveState(), before);
    EXPECT_EQ(h.host.count("params.rescan"), 0);

    // Restarting processing lets the swap that was begun run its remaining steps.
    h.plugin->start_processing(h.plugin);
    EXPECT_EQ(h.run(64), CLAP_PROCESS_CONTINUE);
    EXPECT_EQ(h.noteEnds().size(), 8u) << "the load still ends every note";
    // blocks starts at 1 to count the block that ended the notes. 960 frames is 20 ms at 48 kHz,
    // and the check allows one 64-frame block either way.
    int blocks = 1;
    while (h.run(64) == CLAP_PROCESS_CONTINUE)
        ASSERT_LT(++blocks, 100);
    EXPECT_NEAR(blocks * 64, 960, 64) << "then fades back in over 20 ms and sleeps";
}

TEST(PluginState, ALoadWhileProcessingFadesOutThenSwapsThenFadesIn) {
    constexpr uint32_t kBlock = 48;
    const Bytes other = otherSound();
    PluginHarness a(kBlock);
    PluginHarness reference(kBlock); // the same notes, never loaded: the unfaded signal
    // The output limiter off, so that the ratio of the two is the fade alone (the chord peaks
    // near the limiter's threshold, which only the unfaded signal would cross).
    for (PluginHarness* h : {&a, &reference})
        h->object().rig().find(zorvalinth::param::kOutputLimiter)->setPlain(0.0);
    // Both instances get the same chord and then twenty more 48-frame blocks, so their signals
    // match sample for sample before the load.
    a.run(kBlock, Chord());
    reference.run(kBlock, Chord());
    for (int i = 0; i < 20; ++i) {
        a.run(kBlock);
        reference.run(kBlock);
    }
    const double masterBefore = a.object().rig().find(kMaster)->plain();

    // The request count is taken before the load, so the wait below can see the plug-in asking to
    // be woken.
    const int requests = a.host.processRequests.load();
    std::atomic<bool> loaded{false};
    // loadState runs on its own thread, as on a host's main thread, and waits for the fade-out.
    // This thread therefore has to keep calling process for the load to finish.
    std::jthread mainThread([&] { loaded = a.loadState(other); });
    // The fade request is raised before the host is woken.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Spins until the plug-in asks the host to process. The 30 s deadline only guards against a
    // hang.
    while (a.host.processRequests.load() == requests) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the host was never woken";
        std::this_thread::yield();
    }

    // 5 ms at 48 kHz: the gain falls by 1/240 a frame, and the patch is not touched meanwhile.
    int frame = 0;
    for (int block = 0; block < 4; ++block) {
        a.run(kBlock);
        reference.run(kBlock);
        for (uint32_t i = 0; i < kBlock; ++i, ++frame) {
            const float ref = reference.buffers[0][i];
            if (std::fabs(ref) > 1e-3f) {
                // The ratio is only checked where the reference is loud enough. Frame n, counting
                // from 0, must be at gain 1 - (n+1)/240: frame 0 gives 239/240. Four blocks are
                // 192 frames, all inside the 240-frame fade.
                ASSERT_NEAR(a.buffers[0][i] / ref, 1.0 - (frame + 1) / 240.0, 1e-4) << frame;
            }
        }
        // Through the whole fade-out, master still holds its value from before the load.
        ASSERT_EQ(a.object().rig().find(kMaster)->plain(), masterBefore);
    }
    // Silence until the load arrives; its block ends every note at its first frame.
    std::vector<const clap_event_note_t*> ends;
    // Block 0 here carries the fade's last 48 frames (192 + 48 = 240), so only the empty blocks
    // after it must be exact zeros.
    for (int block = 0; ends.empty(); ++block) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "the load never arrived";
        a.run(kBlock);
        ends = a.noteEnds();
        if (block > 0 && ends.empty()) {
            for (float s : a.buffers[0])
                ASSERT_EQ(s, 0.0f);
        }
        std::this_thread::yield();
    }
    // Joining first makes the loaded flag and the new patch visible to the checks below.
    mainThread.join();
    EXPECT_TRUE(loaded);
    EXPECT_EQ(a.object().rig().find(kMaster)->plain(), 40.0);
    ASSERT_EQ(ends.size(), 8u);
    for (const auto* e : ends)
        EXPECT_EQ(e->header.time, 0u);
    // fadeIn starts at one block to count the block that ended the notes. It then grows until the
    // plug-in sleeps, about 960 frames.
    int fadeIn = kBlock;
    while (a.run(kBlock) == CLAP_PROCESS_CONTINUE)
        ASSERT_LT(fadeIn += kBlock, 2000);
    EXPECT_NEAR(fadeIn, 960, kBlock) << "20 ms back in, then sleep";
}

TEST(PluginState, ASleepingHostIsWokenSoTheSwapDoesNotWaitOut) {
    const Bytes other = otherSound();
    PluginHarness h(256);
    // A fresh instance with no notes sleeps at once, so process is not called again unless the
    // plug-in asks.
    ASSERT_EQ(h.run(256), CLAP_PROCESS_SLEEP);
    // A host that calls process only when asked to, and then until the plug-in sleeps.
    std::atomic<bool> quit{false};
    std::atomic<int> blocks{0};
    int handled = h.host.processRequests.load();
    // Each new request is served by processing until the plug-in stops answering CONTINUE,
    // counting those blocks. This is the only way the fade-out can run.
    std::jthread audio([&] {
        while (!quit) {
            if (h.host.processRequests.load() == handled) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            handled = h.host.processRequests.load();
            while (h.run(256) == CLAP_PROCESS_CONTINUE && !quit)
                ++blocks;
        }
    });
    const auto started = std::chrono::steady_clock::now();
    // loadState on this thread only returns within time if its wake request reached the audio
    // thread.
    EXPECT_TRUE(h.loadState(other));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GT(blocks.load(), 0) << "the host processed the fade-out";
    // Unwoken, the wait would run out its 200 ms.
    EXPECT_LT(waited, std::chrono::milliseconds(200)) << "the wait did not run to its deadline";
    quit = true;
    audio.join();
}

TEST(PluginState, TheStandaloneHostsFirstLoadIsIgnored) {
    const Bytes other = otherSound();
    // Under a host with this name, the first loadState reports success but leaves master at its
    // default of 80. The second load applies 40.
    Stopped p({}, "CLAP-Wrapper-As-Standalone");
    EXPECT_TRUE(p.loadState(other));
    EXPECT_EQ(p.value(kMaster), 80.0);
    EXPECT_TRUE(p.loadState(other));
    EXPECT_EQ(p.value(kMaster), 40.0);
}

// A preset file written from a rig and recorder unlike the default ones.
void writeShapedPreset(const std::filesystem::path& path, const std::string& name) {
    zorvalinth::ParameterRig rig;
    // A fresh rig with master 33 and cutoff 2500, plus a four-measure loop. Lane 1 holds ten
    // samples of 0.5, and lanes 0 and 1 target 6000 and 6001.
    rig.find(kMaster)->setPlain(33.0);
    rig.find(kCutoff)->setPlain(2500.0);
    zorvalinth::GestureSnapshot loop;
    loop.measures = 4;
    loop.lanes[1].assign(10, 0.5f);
    loop.targetIds = {6000, 6001, 0, 0};
    ASSERT_TRUE(zvtest::writePreset(path, {name, "", "", {}}, rig, &loop));
}

std::string laneText(const zorvalinth::GestureSnapshot& loop) {
    // Gives the measure count, then each lane's target id and hex-encoded samples. Comparing two
    // such strings compares whole snapshots, and a mismatch prints readable text.
    std::string text = std::to_string(loop.measures);
    for (size_t k = 0; k < loop.lanes.size(); ++k) {
        text += ' ';
        text += std::to_string(loop.targetIds[k]);
        text += ':';
        text += zorvalinth::encodeLaneHex(loop.lanes[k]);
    }
    return text;
}

TEST(PluginState, TheRecordedLoopTravelsWithTheHostState) {
    PluginHarness a;
    zorvalinth::GestureLoop& loop = a.object().gestureLoop();
    // Lanes 0 and 1 target 6000 and 6001. Node 0 is held with touch values 0.75 and 0.25 while
    // twenty 512-frame blocks record.
    loop.chooseTarget(0, 6000);
    loop.chooseTarget(1, 6001);
    loop.holdNode(0);
    loop.setTouchValue(0, 0.75f);
    loop.setTouchValue(1, 0.25f);
    loop.pressRecord();
    for (int block = 0; block < 20; ++block)
        a.run(512);
    loop.releaseNode(0);
    loop.pressStop();
    // One more block after the release and the stop, so processing has seen both before the
    // snapshot is taken.
    a.run(512);
    const zorvalinth::GestureSnapshot recorded = loop.snapshot();
    // At least one lane-0 sample must hold 0.75, so the loop being saved is not empty.
    ASSERT_GT(std::count(recorded.lanes[0].begin(), recorded.lanes[0].end(), 0.75f), 0);
    const Bytes state = a.saveState();
    EXPECT_EQ(a.saveState(), state) << "saved twice, byte-identical";

    Stopped reopened;
    ASSERT_TRUE(reopened.loadState(state));
    EXPECT_EQ(laneText(reopened.object().gestureLoop().snapshot()), laneText(recorded));
    // The mask covers lanes 0 and 1, the two lanes used in the recording.
    EXPECT_EQ(reopened.object().gestureLoop().laneMask(), 0b11);
    EXPECT_EQ(reopened.saveState(), state);
    EXPECT_EQ(reopened.host.count("request_process"), 0) << "a stopped host is not woken";
}

TEST(PluginState, AStateWithoutALoopClearsTheRecorderAndADamagedOneChangesNothing) {
    Stopped p;
    zorvalinth::GestureSnapshot shaped;
    shaped.measures = 4;
    shaped.lanes[2] = {0.5f, 0.5f};
    shaped.targetIds = {0, 0, 6002, 0};
    // restore puts a loop straight into the recorder: lane 2, targeting 6002.
    p.object().gestureLoop().restore(shaped);
    const Bytes withLoop = p.saveState();
    const std::string before = laneText(p.object().gestureLoop().snapshot());

    p.object().rig().find(kMaster)->setPlain(12.0);
    // Dropping the last byte damages the loop section. The whole load fails, so neither the master
    // value of 12 nor the loop changes.
    EXPECT_FALSE(p.loadState(Bytes(withLoop.begin(), withLoop.end() - 1))) << "loop cut short";
    EXPECT_EQ(p.value(kMaster), 12.0);
    EXPECT_EQ(laneText(p.object().gestureLoop().snapshot()), before);

    // The rig's own bytes carry no loop section, and loading them resets the recorder to an empty
    // snapshot.
    ASSERT_TRUE(p.loadState(p.object().rig().saveStateToBytes())) << "a chunk without a loop";
    EXPECT_EQ(laneText(p.object().gestureLoop().snapshot()), laneText({}));
}

TEST(PluginPresetLoad, LoadsAFileByItsUtf8PathWithItsGestures) {
    zvtest::TempDir dir;
    // A non-ASCII file name checks that the location string is taken as a UTF-8 path.
    const auto path = dir.path() / u8"Weiche Fläche.ovpreset";
    writeShapedPreset(path, "Soft Pad");
    Stopped p;
    const std::string location = path.string();
    ASSERT_TRUE(p.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, location.c_str()));
    EXPECT_EQ(p.value(kMaster), 33.0);
    EXPECT_EQ(p.value(kCutoff), 2500.0);
    const zorvalinth::GestureSnapshot loop = p.object().gestureLoop().snapshot();
    EXPECT_EQ(loop.measures, 4);
    EXPECT_EQ(loop.lanes[1].size(), 10u);
    EXPECT_EQ(loop.targetIds[1], 6001);
    const zorvalinth::PresetSession& session = p.object().presetSession();
    EXPECT_EQ(session.name, "Soft Pad");
    EXPECT_EQ(session.path, path);
    // The host's load is counted in the session, and the session takes its name and path from the
    // file.
    EXPECT_EQ(session.hostLoadCount, 1);
    EXPECT_EQ(session.savedXml, zorvalinth::writePresetBody(p.object().rig(), &loop));
    EXPECT_EQ(p.host.count("params.rescan 5"), 1);
    EXPECT_EQ(p.host.count("preset_load.loaded " + location), 1);

    // No name is written into this file, so the session takes the file's stem, Nameless.
    writeShapedPreset(dir.path() / "Nameless.ovpreset", "");
    ASSERT_TRUE(p.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE,
                             (dir.path() / "Nameless.ovpreset").c_str()));
    EXPECT_EQ(p.object().presetSession().name, "Nameless") << "the file name stands in";
}

TEST(PluginPresetLoad, NamesOfTheLoadedPatchReachTheHostInOneRescan) {
    zvtest::TempDir dir;
    const auto writeNamed = [&](const char* file, const char* prefix) {
        zorvalinth::ParameterRig rig;
        // Each file names ids 6000 to 6004 with its own prefix, A or B, and carries no loop.
        for (uint32_t id : {6000u, 6001u, 6002u, 6003u, 6004u})
            rig.setDisplayName(id, prefix + std::to_string(id));
        EXPECT_TRUE(zvtest::writePreset(dir.path() / file, {file, "", "", {}}, rig, nullptr));
        return (dir.path() / file).string();
    };
    const std::string first = writeNamed("a.ovpreset", "A");
    const std::string second = writeNamed("b.ovpreset", "B");
    Stopped p;
    ASSERT_TRUE(p.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, first.c_str()));
    ASSERT_TRUE(p.loadPreset(CLAP_PRESET_DISCOVERY_LOCATION_FILE, second.c_str()));
    EXPECT_EQ(p.host.count("params.rescan"), 2) << "one per load, at its end";
    EXPECT_EQ(p.host.count("params.rescan 5"), 2);
    // The second file's names replace the first one's.
    EXPECT_EQ(p.object().rig().displayName(6003), "B6003");
}

// A location that is no preset file is refused with its own reason and changes nothing.
TEST(PluginPresetLoad, WhatIsNoPresetFileIsRefusedAndChangesNothing) {
    zvtest::TempDir dir;
    zvtest::writeFile(dir.path() / "notes.txt", "<UnitSettings> but no parameters");
    const std::string preset = (dir.path() / "p.ovpreset").string();
    writeShapedPreset(preset, "P");
    const std::string text = (dir.path() / "notes.txt").string();
    const std::string missing = (dir.path() / "gone.ovpreset").string();
    const struct {
        uint32_t kind;
        const char* location;
        const char* error;
        bool swapped; // a file location fades out and in even when it is no preset
    } cases[] = {
        {CLAP_PRESET_DISCOVERY_LOCATION_PLUGIN, preset.c_str(), "Zorvalinth presets are files",
         false},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, nullptr, "Zorvalinth presets are files", false},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, text.c_str(), "Not a Zorvalinth preset", true},
        {CLAP_PRESET_DISCOVERY_LOCATION_FILE, missing.c_str(), "No such file or directory", true},
    };
    // Each case gets a fresh instance with master moved to 12. An unchanged 12 afterwards shows
    // that nothing was applied.
    for (const auto& c : cases) {
        Stopped p;
        p.object().rig().find(kMaster)->setPlain(12.0);
        EXPECT_FALSE(p.loadPreset(c.kind, c.location)) << c.error;
        EXPECT_EQ(p.host.count(std::string("preset_load.on_error ") + c.error), 1) << c.error;
        EXPECT_EQ(p.value(kMaster), 12.0);
        EXPECT_EQ(p.object().presetSession().name, "Init");
        EXPECT_EQ(p.object().presetSession().hostLoadCount, 0);
        // Only file locations reach the swap, so only those cases send a rescan, even though the
        // patch did not change.
        EXPECT_EQ(p.host.count("params.rescan"), c.swapped ? 1 : 0);
    }
}

// The user's default preset starts the instance without a sound of the host's; one that cannot
// be read starts it as Init, and the editor says why as it opens (once).
TEST(PluginInit, LoadsTheUsersDefaultPresetQuietly) {
    zvtest::ScopedDataHome home;
    unsetenv("DISPLAY"); // the editor headless
    const auto path = ovclap::presetsFolder("Zorvalinth") / "User" / "Default.ovpreset";
    const struct {
        const char* what;
        std::function<void()> make;
        const char* name;
        const char* told; // by the editor as it opens
    } cases[] = {
        {"no file", [] {}, "Init", ""},
        {"a preset", [&] { writeShapedPreset(path, "Mine"); }, "Default", ""},
        {"not a preset", [&] { zvtest::writeFile(path, "hello"); }, "Init",
         "Could not load \"Default\": Not a Zorvalinth preset."},
        {"a folder", [&] { std::filesystem::create_directories(path); }, "Init",
         "Could not load \"Default\": Is a folder."},
    };
    zvtest::HostOffer offer;
    offer.gui = offer.timerSupport = offer.posixFdSupport = true;
    for (const auto& c : cases) {
        std::filesystem::remove_all(path.parent_path());
        // Each case starts from an empty User folder and then creates what it tests at the default
        // path.
        std::filesystem::create_directories(path.parent_path());
        c.make();
        zvtest::FakeHost host(offer);
        // The object is built directly, not through a harness, so its own init is what loads the
        // default preset. It is destroyed through its C interface at the end of each case.
        auto* object = new zorvalinth::ZorvalinthPlugin(host.host());
        ASSERT_TRUE(object->clapPlugin()->init(object->clapPlugin()));
        const bool loaded = std::string(c.name) == "Default";
        EXPECT_EQ(object->presetSession().name, c.name) << c.what;
        EXPECT_EQ(object->presetSession().path, loaded ? path : std::filesystem::path()) << c.what;
        // 80 is master's default, kept whenever the default preset did not load.
        EXPECT_EQ(object->rig().find(kMaster)->plain(), loaded ? 33.0 : 80.0) << c.what;
        const zorvalinth::GestureSnapshot loop = object->gestureLoop().snapshot();
        EXPECT_EQ(object->presetSession().savedXml,
                  zorvalinth::writePresetBody(object->rig(), &loop))
            << c.what;
        // No change count and no params call to the host: a load during init counts as the
        // starting sound, not as an edit.
        EXPECT_EQ(object->rig().find(kMaster)->changeCount.load(), 0) << c.what;
        EXPECT_EQ(host.count("params"), 0) << c.what;

        const clap_plugin_t* plugin = object->clapPlugin();
        const auto* gui =
            static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
        for (const char* told : {c.told, ""}) { // the second editor has nothing to say
            ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
            // The first editor shows why the default preset failed. An empty string means there
            // was nothing to report.
            EXPECT_EQ(object->editor()->topBar().failureText(), told) << c.what;
            gui->destroy(plugin);
        }
        plugin->destroy(plugin);
    }
}

clap_event_transport_t playingAt(double beat) {
    // A playing 120 BPM 4/4 transport at the given beat. bar_start is floored to the last multiple
    // of four beats, so beat 2.5 gives 0 and beat 5 gives 4, both in CLAP beat-time units.
    clap_event_transport_t t{};
    t.header = clap::helpers::eventHeader(sizeof t, CLAP_EVENT_TRANSPORT, 0);
    t.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    t.tsig_num = 4;
    t.tsig_denom = 4;
    t.song_pos_beats = static_cast<clap_beattime>(std::llround(beat * CLAP_BEATTIME_FACTOR));
    t.bar_start = static_cast<clap_beattime>(std::floor(beat / 4.0) * 4.0 * CLAP_BEATTIME_FACTOR);
    return t;
}

TEST(PluginGestures, TheRecorderFollowsTheHostsBarsAndKeepsItProcessing) {
    PluginHarness h(512);
    zorvalinth::GestureLoop& loop = h.object().gestureLoop();
    double beat = 2.5;
    const auto block = [&] {
        const clap_event_transport_t t = playingAt(beat);
        // At 120 BPM, 2 beats pass each second, so each 512-frame block at 48 kHz moves the song
        // on by 512/48000 x 2 ≈ 0.0213 beats.
        beat += 512 / 48000.0 * 2.0;
        return h.run(512, Events{}, 2, &t);
    };
    // Nothing is armed and no notes are held, so the plug-in sleeps.
    EXPECT_EQ(block(), CLAP_PROCESS_SLEEP);
    const int requests = h.host.processRequests.load();
    loop.pressRecord();
    EXPECT_EQ(h.host.processRequests.load(), requests + 1) << "a sleeping host is woken";
    // While armed and still idle, the plug-in keeps answering CONTINUE so it sees the bar line in
    // time.
    EXPECT_EQ(block(), CLAP_PROCESS_CONTINUE) << "armed";
    EXPECT_EQ(loop.mode(), zorvalinth::GestureLoop::Idle);
    // Blocks run until the transport passes the bar line at beat 4.
    while (beat < 4.0)
        block();
    EXPECT_EQ(block(), CLAP_PROCESS_CONTINUE);
    // The first block whose transport starts at or past beat 4 switches the recorder to Recording.
    EXPECT_EQ(loop.mode(), zorvalinth::GestureLoop::Recording) << "from the bar line at beat 4";
    loop.pressStop();
    // After the stop nothing holds processing, so the next block sleeps again.
    EXPECT_EQ(block(), CLAP_PROCESS_SLEEP);
}

} // namespace
