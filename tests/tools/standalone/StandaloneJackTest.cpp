// zv-standalone under a JACK server of the test's own (dummy driver, 48 kHz, 64 frames): a note
// sent from a JACK MIDI port of the test comes back from zv-standalone's audio ports at the note's
// pitch. Skipped only when jackd cannot start here.
#include "JackFixture.h"
#include "controls/PillButton.h"
#include "core/ParameterRig.h"
#include "editor/SettingsPanel.h"
#include "editor/StandaloneFeatureDevices.h"
#include "platform/gui/ui/frame_renderer.h"
#include "tools/standalone/StandaloneEngine.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = kJackRate;

// The test's JACK client: a MIDI output that plays one note on request and a stereo input that
// records what arrives. On a loaded machine the wave arrives broken: a client that runs late
// leaves its port as it was, so a period repeats the one before or the wave skips one. Each
// period recorded notes where it starts and how many xruns the server had reported by then, and a
// measurement keeps to stretches without either.
struct Recorder {
    struct Period {
        size_t at;      // its first sample in `samples`
        unsigned xruns; // reported by its start
    };
    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* in = nullptr;
    std::atomic<int> pendingNote{-1}; // key to start, or -2 to stop the sounding key
    int soundingKey = -1;
    std::vector<float> samples = std::vector<float>(size_t(kRate) * 20);
    std::vector<Period> periods = std::vector<Period>(samples.size() / 16);
    std::atomic<size_t> recorded{0};
    std::atomic<size_t> periodCount{0};
    std::atomic<bool> recording{false};
    std::atomic<unsigned> xruns{0};

    // Registers the ports and the callbacks and activates the client.
    [[nodiscard]] bool activate() {
        midiOut = jack_port_register(client, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        in = jack_port_register(client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback(client, &Recorder::process, this);
        jack_set_xrun_callback(
            client,
            [](void* self) {
                ++static_cast<Recorder*>(self)->xruns;
                return 0;
            },
            this);
        return midiOut && in && jack_activate(client) == 0;
    }

    static int process(jack_nframes_t frames, void* self) {
        auto& r = *static_cast<Recorder*>(self);
        void* midi = jack_port_get_buffer(r.midiOut, frames);
        jack_midi_clear_buffer(midi);
        const int note = r.pendingNote.exchange(-1);
        if (note >= 0) {
            const unsigned char on[3] = {0x90, static_cast<unsigned char>(note), 100};
            jack_midi_event_write(midi, 0, on, 3);
            r.soundingKey = note;
        } else if (note == -2 && r.soundingKey >= 0) {
            const unsigned char off[3] = {0x80, static_cast<unsigned char>(r.soundingKey), 0};
            jack_midi_event_write(midi, 0, off, 3);
        }
        const size_t period = r.periodCount;
        if (r.recording && r.recorded + frames <= r.samples.size() && period < r.periods.size()) {
            const auto* input = static_cast<const float*>(jack_port_get_buffer(r.in, frames));
            size_t at = r.recorded;
            r.periods[period] = {at, r.xruns.load()};
            r.periodCount = period + 1;
            for (jack_nframes_t i = 0; i < frames; ++i)
                r.samples[at++] = input[i];
            r.recorded = at;
        }
        return 0;
    }

    // Records until `samples` are in, for at most 15 s: on a loaded machine the dummy server runs
    // behind the wall clock.
    void recordUntil(size_t samples) const {
        for (int i = 0; i < 300 && recorded < samples; ++i)
            std::this_thread::sleep_for(50ms);
    }

    [[nodiscard]] float peak(size_t from, size_t to) const {
        float p = 0.0f;
        for (size_t i = from; i < to; ++i)
            p = std::max(p, std::fabs(samples[i]));
        return p;
    }

    // The starts of the stretches of `length` samples from `from` on in which no xrun was
    // reported and no period repeats the one before.
    [[nodiscard]] std::vector<size_t> wholeStretches(size_t from, size_t length) const {
        std::vector<size_t> starts;
        const size_t count = periodCount;
        std::optional<size_t> first; // the stretch's first period
        for (size_t i = 1; i + 1 < count; ++i) {
            const Period& p = periods[i];
            const Period& last = periods[i - 1];
            const size_t end = periods[i + 1].at;
            const bool broken = p.xruns != last.xruns ||
                                std::equal(&samples[p.at], &samples[end], &samples[last.at]);
            if (broken || p.at < from) {
                first.reset();
                continue;
            }
            if (!first) first = i;
            if (end >= periods[*first].at + length) {
                starts.push_back(periods[*first].at);
                first.reset();
            }
        }
        return starts;
    }
};

// Fundamental frequency by autocorrelation, at least `lowest`: the shortest lag whose correlation
// comes within 5 % of the best one, so a period's multiples do not win. Each lag's correlation is
// the mean of its products: a sum would favour the shorter lags, and read a short stretch sharp.
double pitchOf(const float* x, size_t n, double rate, double lowest = 40.0) {
    const size_t minLag = size_t(rate / 2000.0);
    const size_t maxLag = size_t(rate / lowest);
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag) {
        for (size_t i = 0; i + lag < n; ++i)
            r[lag] += double(x[i]) * x[i + lag];
        r[lag] /= double(n - lag);
    }
    double best = 0.0;
    for (size_t lag = minLag; lag <= maxLag; ++lag)
        best = std::max(best, r[lag]);
    for (size_t lag = minLag + 1; lag <= maxLag; ++lag) {
        if (r[lag] >= 0.95 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            const double a = r[lag - 1], b = r[lag], c = r[lag + 1];
            const double shift = (a - c) / (2.0 * (a - 2.0 * b + c));
            return rate / (double(lag) + (std::isfinite(shift) ? shift : 0.0));
        }
    }
    return 0.0;
}

// The median pitch of the whole stretches of 1024 samples recorded from `from` on, at least
// 100 Hz; 0 when fewer than three are whole.
double medianPitch(const Recorder& rec, size_t from) {
    constexpr size_t kLength = 1024;
    std::vector<double> pitches;
    for (const size_t at : rec.wholeStretches(from, kLength))
        pitches.push_back(pitchOf(&rec.samples[at], kLength, kRate, 100.0));
    if (pitches.size() < 3) return 0.0;
    std::nth_element(pitches.begin(), pitches.begin() + pitches.size() / 2, pitches.end());
    return pitches[pitches.size() / 2];
}

TEST_F(StandaloneJack, PlaysANoteFromAJackMidiPortAtItsPitch) {
    Recorder rec;
    rec.client = connect("zv-test");
    if (!rec.client) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());

    const auto log = data.path() / "standalone.log";
    Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--no-editor", "--seconds", "60"},
                     log.string());
    ASSERT_TRUE(standalone.started());
    std::vector<std::string> midiIn, audioOut;
    for (int i = 0; i < 300 && (midiIn.empty() || audioOut.size() < 2); ++i) {
        ASSERT_TRUE(standalone.running()) << readFile(log);
        std::this_thread::sleep_for(100ms);
        midiIn = ports(rec.client, "midi_in$", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
        audioOut = ports(rec.client, "^Zorvalinth:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
    }
    ASSERT_EQ(midiIn.size(), 1u) << readFile(log);
    ASSERT_EQ(audioOut.size(), 2u) << readFile(log);

    ASSERT_TRUE(rec.activate());
    // zv-standalone listens to every MIDI output: it may have connected ours itself.
    ASSERT_THAT(jack_connect(rec.client, jack_port_name(rec.midiOut), midiIn[0].c_str()),
                ::testing::AnyOf(0, EEXIST));
    ASSERT_EQ(jack_connect(rec.client, audioOut[0].c_str(), jack_port_name(rec.in)), 0);

    // Half a second before the note, then the note (A4), counted in recorded samples: on a loaded
    // machine the dummy server runs behind the wall clock. It drops whole cycles, too, and their
    // MIDI events with them: the note is sent again every 100 ms until it sounds.
    rec.recording = true;
    rec.recordUntil(size_t(kRate / 2));
    const size_t noteAt = rec.recorded;
    size_t soundAt = 0;
    for (int tries = 0; tries < 30 && soundAt == 0; ++tries) {
        rec.pendingNote = 69;
        std::this_thread::sleep_for(100ms);
        for (size_t i = noteAt; i < rec.recorded && soundAt == 0; ++i)
            if (std::fabs(rec.samples[i]) > 0.01f) soundAt = i;
    }
    ASSERT_GT(soundAt, 0u) << "the note sounds";
    // The note is held, and recorded, until enough whole stretches of it are in, after its
    // attack; its pitch is their median.
    constexpr size_t kStretch = 1024;
    constexpr size_t kStretches = 15;
    const size_t from = soundAt + size_t(kRate / 5);
    std::vector<size_t> stretches;
    while (stretches.size() < kStretches && rec.recorded < rec.samples.size()) {
        const size_t before = rec.recorded;
        rec.recordUntil(before + size_t(kRate / 10));
        ASSERT_GT(rec.recorded, before) << "the dummy server stopped";
        stretches = rec.wholeStretches(from, kStretch);
    }
    rec.pendingNote = -2;
    rec.recording = false;
    const size_t total = rec.recorded;
    jack_deactivate(rec.client);
    jack_client_close(rec.client);
    ASSERT_GE(stretches.size(), kStretches)
        << total - from << " samples recorded after the attack, " << rec.xruns << " xruns reported";

    float before = 0.0f, after = 0.0f;
    for (size_t i = 0; i < noteAt; ++i)
        before = std::max(before, std::fabs(rec.samples[i]));
    for (size_t i = noteAt; i < total; ++i) {
        ASSERT_TRUE(std::isfinite(rec.samples[i]));
        after = std::max(after, std::fabs(rec.samples[i]));
    }
    EXPECT_LT(before, 1e-4f) << "silence before the note";
    EXPECT_GT(after, 0.01f) << "the note sounds";
    std::vector<double> pitches;
    for (const size_t at : stretches)
        pitches.push_back(pitchOf(&rec.samples[at], kStretch, kRate, 100.0));
    std::nth_element(pitches.begin(), pitches.begin() + kStretches / 2, pitches.end());
    EXPECT_NEAR(pitches[kStretches / 2], 440.0, 440.0 * 0.01) << "A4 at 440 Hz";

    EXPECT_EQ(standalone.stop(), kStoppedCleanly);
    const std::string text = readFile(log);
    // Read at the end: the ports can appear before the line is written.
    EXPECT_NE(text.find("playing through jack"), std::string::npos) << text;
    EXPECT_NE(text.find("the audio device opened 1 time;"), std::string::npos) << text;
    EXPECT_NE(text.find(" reported; audio callback busy"), std::string::npos) << text;
}

// A JACK MIDI client holding a note is killed (a keyboard unplugged, a sequencer quit): the note is
// released as its own note-off would have released it, and the output falls silent once the
// preset's release has rung out; a note another source holds sounds on. The held note comes
// from jack_midiseq (D4 held for all but 50 of every 48000 frames), the other from the test's
// port (A4). Time is counted in recorded frames: on a loaded machine the dummy server runs behind
// the wall clock.
// zv-standalone's engine in this process, playing through the test's server as it remembers,
// its first output recorded by the recorder, its main loop turned by the test.
class InProcessStandalone {
public:
    explicit InProcessStandalone(Recorder& rec) : rec_(rec) {}
    // Empty once it plays into the recorder, else what failed.
    [[nodiscard]] std::string start() {
        zvstandalone::StandaloneSettings remembered;
        remembered.driver = "jack";
        if (zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                .choose({}, remembered))
            return "the settings could not be saved";
        if (!loaded_.startWithDevices()) return loaded_.error;
        if (!engine().state().running) return engine().state().message;
        if (!rec_.activate()) return "the recorder did not start";
        if (jack_connect(rec_.client, "Zorvalinth:out_1", jack_port_name(rec_.in)) != 0)
            return "the output could not be recorded";
        rec_.recording = true;
        return {};
    }
    [[nodiscard]] zvstandalone::StandaloneEngine& engine() { return *loaded_.engine; }
    [[nodiscard]] const clap_plugin_t* plugin() const { return loaded_.plugin; }

    // Main-loop turns until `done` holds, for at most 20 s.
    bool turnUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            engine().idle();
            std::this_thread::sleep_for(10ms);
        }
        return done();
    }
    // Main-loop turns until `frames` more are recorded: on a loaded machine the dummy server
    // runs behind the wall clock.
    bool turnFor(size_t frames) {
        const size_t until = rec_.recorded + frames;
        return turnUntil([&] { return rec_.recorded >= until; });
    }
    // The recorder's note `key`, sent again every 100 ms until it sounds: the dummy server drops
    // whole cycles, and their MIDI events with them. Whether it sounds.
    bool sound(int key) {
        const size_t before = rec_.recorded;
        for (int tries = 0; tries < 30 && rec_.peak(before, rec_.recorded) < 0.01f; ++tries) {
            rec_.pendingNote = key;
            turnFor(size_t(kRate / 10));
        }
        return rec_.peak(before, rec_.recorded) >= 0.01f;
    }

private:
    Recorder& rec_;
    StandalonePlugin loaded_;
};

TEST_F(StandaloneJack, ReleasesTheNotesOfAMidiSourceThatGoes) {
    Recorder rec;
    rec.client = connect("zv-test");
    if (!rec.client) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    InProcessStandalone standalone(rec);
    ASSERT_EQ(standalone.start(), "");
    const clap_plugin_t* plugin = standalone.plugin();
    const auto* tail =
        static_cast<const clap_plugin_tail_t*>(plugin->get_extension(plugin, CLAP_EXT_TAIL));
    ASSERT_NE(tail, nullptr);
    // The preset's release (and what rings after it), plus the half second granted.
    const auto ringOut = size_t(tail->get(plugin)) + size_t(kRate / 2);
    ASSERT_LT(ringOut, size_t(kRate) * 5) << "a preset with a release this long needs another test";
    const auto heard = [&](const char* port) {
        const jack_port_t* p = jack_port_by_name(rec.client, port);
        return p && heardByZorvalinth(p);
    };
    // jack_midiseq holding D4 until it is killed.
    const auto holdD4 = [&] {
        auto seq = std::make_unique<Child>(
            std::vector<std::string>{"jack_midiseq", "zv-seq", "48000", "0", "62", "47950"},
            (data.path() / "midiseq.log").string());
        EXPECT_TRUE(standalone.turnUntil([&] { return heard("zv-seq:out"); }))
            << readFile(data.path() / "midiseq.log");
        EXPECT_TRUE(standalone.turnFor(size_t(kRate))) << "the dummy server stopped";
        return seq;
    };
    const auto killAndRingOut = [&](Child& seq) {
        seq.kill9();
        const size_t killedAt = rec.recorded;
        EXPECT_TRUE(standalone.turnFor(ringOut + size_t(kRate / 4))) << "the dummy server stopped";
        return killedAt + ringOut;
    };

    {
        SCOPED_TRACE("the source alone");
        auto seq = holdD4();
        ASSERT_GT(rec.peak(0, rec.recorded), 0.01f) << "D4 sounds";
        const size_t after = killAndRingOut(*seq);
        EXPECT_LT(rec.peak(after, after + size_t(kRate / 4)), 1e-4f) << "below -80 dBFS";
    }
    {
        SCOPED_TRACE("beside another source");
        ASSERT_TRUE(standalone.turnUntil([&] { return heardByZorvalinth(rec.midiOut); }));
        ASSERT_TRUE(standalone.sound(69)) << "A4 sounds";
        auto seq = holdD4();
        const size_t after = killAndRingOut(*seq);
        EXPECT_NEAR(medianPitch(rec, after), 440.0, 440.0 * 0.01) << "A4 alone sounds on";
        rec.pendingNote = -2;
    }
    jack_deactivate(rec.client);
    jack_client_close(rec.client);
    standalone.engine().stop();
}

// A JACK MIDI source of its own holding one controller at a value, as a knob left there. The
// message goes out every period: a period the dummy server drops loses nothing.
struct HeldController {
    jack_client_t* client = nullptr;
    jack_port_t* out = nullptr;
    std::array<unsigned char, 3> message{};

    [[nodiscard]] bool activate() {
        out = jack_port_register(client, "out", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback(
            client,
            [](jack_nframes_t frames, void* self) {
                const auto& held = *static_cast<HeldController*>(self);
                void* midi = jack_port_get_buffer(held.out, frames);
                jack_midi_clear_buffer(midi);
                jack_midi_event_write(midi, 0, held.message.data(), held.message.size());
                return 0;
            },
            this);
        return out && jack_activate(client) == 0;
    }
};

// A controller that moved the slide (CC 74) goes, unplugged: the slide returns to its rest, the
// centre, where a note another source holds heard it before the controller came, and not to 0.
// The sound moves its one carrier's pitch by 4 semitones over the slide's range, so A4 sounds
// 2 semitones up with the slide at rest.
TEST_F(StandaloneJack, ASourceThatGoesReturnsTheSlideToItsRest) {
    writeFile(data.productFolder() / "Presets" / "User" / "Default.ovpreset",
              R"(<UnitSettings PresetName="Slide Pitch" Version="65536">
  <Modulation>
    <Mod source="29" target="2007" depth="0.0833333"/>
  </Modulation>
  <Parameters>
    <PARAM id="2049" name="Level 4" value="0"/>
  </Parameters>
</UnitSettings>
)");
    Recorder rec;
    rec.client = connect("zv-test");
    if (!rec.client) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    InProcessStandalone standalone(rec);
    ASSERT_EQ(standalone.start(), "");
    ASSERT_TRUE(standalone.turnUntil([&] { return heardByZorvalinth(rec.midiOut); }));
    ASSERT_TRUE(standalone.sound(69)) << "A4 sounds";
    // Each reading over the second after the slide last moved, its first quarter left to settle.
    const auto pitchOverASecond = [&] {
        const size_t from = rec.recorded + size_t(kRate / 4);
        EXPECT_TRUE(standalone.turnFor(size_t(kRate))) << "the dummy server stopped";
        return medianPitch(rec, from);
    };
    const double untouched = pitchOverASecond();

    HeldController knob;
    knob.client = connect("zv-knob");
    ASSERT_NE(knob.client, nullptr);
    knob.message = {0xB0, 74, 127};
    ASSERT_TRUE(knob.activate());
    ASSERT_TRUE(standalone.turnUntil([&] { return heardByZorvalinth(knob.out); }));
    const double slideUp = pitchOverASecond();
    jack_client_close(knob.client);
    const double afterwards = pitchOverASecond();

    const auto semitonesUp = [](double semitones) { return 440.0 * std::exp2(semitones / 12.0); };
    EXPECT_NEAR(untouched, semitonesUp(2.0), semitonesUp(2.0) * 0.01) << "the slide at rest";
    EXPECT_NEAR(slideUp, semitonesUp(4.0), semitonesUp(4.0) * 0.01) << "the slide heard";
    EXPECT_NEAR(afterwards, untouched, untouched * 0.003) << "back at rest, within 5 cents";
    rec.pendingNote = -2;
    jack_deactivate(rec.client);
    jack_client_close(rec.client);
    standalone.engine().stop();
}

// The device rows the plug-in builds from zv-standalone's own extension list the JACK server as
// it is, and a choice made in them reopens the stream; one that changes nothing writes nothing.
TEST_F(StandaloneJack, DeviceRowsShowTheRealServer) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here";
    jack_client_close(probe);

    StandalonePlugin loaded;
    ASSERT_TRUE(loaded.startWithDevices()) << loaded.error;
    {
        zvstandalone::StandaloneEngine& engine = *loaded.engine;
        ASSERT_TRUE(engine.state().running) << engine.state().message;

        zorvalinth::StandaloneFeatureDevices devices(loaded.host.host());
        ASSERT_NE(devices.extension(), nullptr);
        const auto rows = devices.buildRows();
        std::vector<std::string> labels;
        for (const auto& r : rows)
            labels.push_back(r.label);
        ASSERT_EQ(labels, (std::vector<std::string>{"Driver", "Output", "Channels", "Sample Rate",
                                                    "Buffer Size", "MIDI Input"}));
        const auto selected = [&](std::size_t row) {
            return rows[row].selected >= 0 ? rows[row].options[std::size_t(rows[row].selected)]
                                           : std::string("(none)");
        };
        EXPECT_EQ(selected(0), "Jack");
        EXPECT_EQ(selected(1), "system");
        EXPECT_EQ(selected(2), "1/2");
        EXPECT_EQ(selected(3), "48000 Hz");
        EXPECT_EQ(selected(4), "64");
        EXPECT_EQ(selected(5), "All");
        EXPECT_EQ(devices.statusText(), "48000 Hz / 64 samples");
        {
            // The settings page shows the same rows as its menu buttons.
            zorvalinth::ParameterRig rig;
            zorvalinth::SettingsPanel page(rig);
            ASSERT_EQ(page.deviceRows().size(), rows.size());
            std::vector<std::string> shown;
            for (std::size_t i = 0; i < rows.size(); ++i)
                shown.push_back(page.deviceButton(int(i)).label());
            EXPECT_EQ(shown,
                      (std::vector<std::string>{"Jack", "system", "1/2", "48000 Hz", "64", "All"}));
            page.refresh();
            EXPECT_EQ(page.deviceStatus(), "48000 Hz / 64 samples");
            if (const char* dir = std::getenv("ZV_SHOT_DIR")) {
                page.setBounds(0, 0, 1080, 588);
                EXPECT_TRUE(kit::renderFrame(page, 1080, 588)
                                .savePng(std::string(dir) + "/settings-jack.png"));
            }
        }

        devices.selectChoice(1, 0); // the same output again: the stream reopens
        EXPECT_EQ(devices.statusText(), "Opening...");
        EXPECT_TRUE(engine.settle(std::chrono::seconds(10)));
        EXPECT_EQ(devices.statusText(), "48000 Hz / 64 samples");
        EXPECT_FALSE(std::filesystem::exists(zvstandalone::StandaloneSettings::file()))
            << "nothing the page showed was changed, so nothing is written";
        engine.stop();
    }
}

// The settings page follows the server while it is open: a new period size shows in its Buffer
// Size row and status line (the plug-in stays activated for the size it started with and plays
// longer periods in pieces of it), and a page opened while the server stalled, showing nothing
// playing, shows the stream again once the server runs again.
TEST_F(StandaloneJack, SettingsRowsFollowTheServer) {
    jack_client_t* control = connect("zv-control");
    if (!control) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    zvstandalone::StandaloneSettings remembered;
    remembered.driver = "jack";
    ASSERT_FALSE(zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                     .choose({}, remembered));
    StandalonePlugin loaded;
    ASSERT_TRUE(loaded.startWithDevices()) << loaded.error;
    zvstandalone::StandaloneEngine& engine = *loaded.engine;
    ASSERT_TRUE(engine.state().running) << engine.state().message;
    {
        // The plug-in's device rows, as the settings page reads them.
        zorvalinth::StandaloneFeatureDevices devices(loaded.host.host());
        zorvalinth::ParameterRig rig;
        zorvalinth::SettingsPanel page(rig);
        // What each row's button shows, by the row's label.
        const auto shown = [&page] {
            std::string rows;
            for (std::size_t i = 0; i < page.deviceRows().size(); ++i)
                rows += page.deviceRows()[i].label + " " + page.deviceButton(int(i)).label() + "; ";
            return rows + page.deviceStatus();
        };
        // Main-loop turns with the editor's tick until `done` holds, for at most 30 s.
        const auto turnUntil = [&](const std::function<bool()>& done) {
            for (int i = 0; i < 3000 && !done(); ++i) {
                engine.idle();
                page.refresh();
                std::this_thread::sleep_for(10ms);
            }
            return done();
        };
        const std::string playing =
            "Driver Jack; Output system; Channels 1/2; Sample Rate 48000 Hz; "
            "Buffer Size ";
        for (const jack_nframes_t frames : {256u, 32u}) {
            SCOPED_TRACE("period size " + std::to_string(frames));
            ASSERT_EQ(jack_set_buffer_size(control, frames), 0);
            const auto callbacks = engine.load().callbacks;
            const std::string now = playing + std::to_string(frames) + "; MIDI Input All; " +
                                    "48000 Hz / " + std::to_string(frames) + " samples";
            EXPECT_TRUE(turnUntil([&] { return shown() == now; })) << shown();
            EXPECT_EQ(engine.state().bufferSize, int(frames));
            EXPECT_TRUE(turnUntil([&] { return engine.load().callbacks > callbacks + 20; }))
                << "the stream plays on";
        }

        jackd->signal(SIGSTOP);
        EXPECT_TRUE(turnUntil([&] { return !engine.state().running; })) << "the stall noticed";
        page.refreshDeviceRows(); // the page opened meanwhile
        jackd->signal(SIGCONT);
        const std::string again = playing + "32; MIDI Input All; 48000 Hz / 32 samples";
        EXPECT_TRUE(turnUntil([&] { return shown() == again; })) << shown();
    }
    jack_client_close(control);
    engine.stop();
}

// The editor asks for a flush after its edits. While the stream plays, the plug-in is active and
// its flush belongs to the audio thread, whose next block takes the edits: the main loop leaves
// the request alone, and answers it once the stream has stopped.
TEST_F(StandaloneJack, LeavesTheEditorsFlushToTheAudioThreadWhilePlaying) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here";
    jack_client_close(probe);

    StandalonePlugin loaded;
    ASSERT_NE(loaded.plugin, nullptr) << loaded.error;
    const clap_plugin_t* plugin = loaded.plugin;
    zvhost::HeadlessHost& host = loaded.host;
    ASSERT_TRUE(plugin->init(plugin));
    const auto* params = static_cast<const clap_host_params_t*>(
        host.host()->get_extension(host.host(), CLAP_EXT_PARAMS));
    ASSERT_NE(params, nullptr);
    {
        zvstandalone::StandaloneEngine engine(host, plugin,
                                              zvstandalone::StandaloneSettings::file());
        engine.start();
        ASSERT_TRUE(engine.state().running) << engine.state().message;
        params->request_flush(host.host());
        EXPECT_FALSE(host.takeMainThreadFlush()) << "the plug-in is active";
        engine.stop();
        EXPECT_TRUE(host.takeMainThreadFlush()) << "the stream has stopped";
        EXPECT_FALSE(host.takeMainThreadFlush()) << "answered once";
    }
}

// The server dies (kill -9) while zv-standalone plays, 20 times, each time while a note sounds,
// and comes back: zv-standalone lives through every death, its main loop never stops for a
// second, and it plays again by itself each time the server is back, its MIDI port with it.
TEST_F(StandaloneJack, PlaysAgainAfterItsServerIsKilledAndRestartedTwentyTimes) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    jack_client_close(probe);

    const auto log = data.path() / "standalone.log";
    Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--no-editor", "--seconds", "600"},
                     log.string());
    ASSERT_TRUE(standalone.started());
    constexpr int kRestarts = 20;
    for (int round = 0; round <= kRestarts; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        Recorder rec;
        rec.client = connect("zv-test");
        ASSERT_NE(rec.client, nullptr) << readFile(jackdLog());
        // The standalone tries the server again every few seconds: give it several tries.
        std::vector<std::string> midiIn, audioOut;
        for (int i = 0; i < 300 && (midiIn.size() != 1 || audioOut.size() != 2); ++i) {
            ASSERT_TRUE(standalone.running()) << readFile(log);
            std::this_thread::sleep_for(50ms);
            midiIn = ports(rec.client, "midi_in$", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput);
            audioOut = ports(rec.client, "^Zorvalinth:", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        }
        ASSERT_EQ(midiIn.size(), 1u) << readFile(log);
        ASSERT_EQ(audioOut.size(), 2u) << readFile(log);
        ASSERT_TRUE(rec.activate());
        // zv-standalone listens to every MIDI output: it may have connected ours itself.
        ASSERT_THAT(jack_connect(rec.client, jack_port_name(rec.midiOut), midiIn[0].c_str()),
                    ::testing::AnyOf(0, EEXIST));
        ASSERT_EQ(jack_connect(rec.client, audioOut[0].c_str(), jack_port_name(rec.in)), 0);

        // A note, played again every 100 ms until it sounds: on a loaded machine the dummy
        // server drops whole cycles, and with them the MIDI events of those cycles.
        rec.recording = true;
        float peak = 0.0f;
        bool finite = true;
        size_t checked = 0;
        for (int tries = 0; tries < 35 && peak <= 0.01f; ++tries) {
            rec.pendingNote = 57 + round % 12;
            std::this_thread::sleep_for(100ms);
            const size_t recorded = rec.recorded;
            for (; checked < recorded; ++checked) {
                finite = finite && std::isfinite(rec.samples[checked]);
                peak = std::max(peak, std::fabs(rec.samples[checked]));
            }
        }
        EXPECT_TRUE(finite);
        EXPECT_GT(peak, 0.01f) << "the note sounds again";
        if (round == kRestarts) {
            jack_deactivate(rec.client);
            jack_client_close(rec.client);
            break;
        }
        // Somewhere in the next periods, the note still sounding.
        std::this_thread::sleep_for(std::chrono::milliseconds(round * 7 % 23));
        jackd->kill9();
        jack_client_close(rec.client);
        std::this_thread::sleep_for(std::chrono::milliseconds(100 + round * 37 % 400));
        ASSERT_TRUE(standalone.running()) << "it died with the server\n" << readFile(log);
        startServer();
    }
    EXPECT_EQ(standalone.stop(), kStoppedCleanly) << readFile(log);

    const std::string text = readFile(log);
    EXPECT_EQ(text.find("host misbehaving"), std::string::npos) << text;
    const auto opened = text.find("the audio device opened ");
    ASSERT_NE(opened, std::string::npos) << text;
    EXPECT_EQ(std::atoi(text.c_str() + opened + 24), kRestarts + 1) << text;
    const int longestMs = longestTurnMs(text);
    ASSERT_GE(longestMs, 0) << text;
    EXPECT_LT(longestMs, 1000) << text;
    std::printf("restarts %d, longest main-loop turn %d ms\n", kRestarts, longestMs);
}

// The server stops answering for five seconds (SIGSTOP): the stream stalls, zv-standalone says
// so and goes on turning its main loop, closing the stream on a thread of its own; once the
// server runs again it plays again by itself.
TEST_F(StandaloneJack, TurnsItsMainLoopWhileTheServerStallsAndPlaysAgainAfterwards) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here";
    jack_client_close(probe);

    const auto log = data.path() / "standalone.log";
    Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--no-editor", "--seconds", "120"},
                     log.string());
    ASSERT_TRUE(waitForText(log, "playing through jack", 1, 30)) << readFile(log);
    jackd->signal(SIGSTOP);
    const bool said = waitForText(log, "\"system\" stopped; trying again", 1, 5);
    std::this_thread::sleep_for(2s);
    jackd->signal(SIGCONT);
    EXPECT_TRUE(said) << readFile(log);
    EXPECT_TRUE(waitForText(log, "playing through jack", 2, 30)) << readFile(log);
    EXPECT_EQ(standalone.stop(), kStoppedCleanly) << readFile(log);
    const std::string text = readFile(log);
    const int longest = longestTurnMs(text);
    EXPECT_GE(longest, 0) << text;
    EXPECT_LT(longest, 1000) << text;
    EXPECT_EQ(text.find("host misbehaving"), std::string::npos) << text;
}

// The main loop never waits on a server: after the one playing died, the settings page's rows are
// answered from what the device thread last found, while a server that has stopped answering
// (SIGSTOP; the one the next look would ask) keeps that thread waiting. A watchdog lets that
// server run again after a few seconds, so that a turn that waited on it ends, measured.
TEST_F(StandaloneJack, DeviceRowsNeverWaitOnAServerThatStopsAnswering) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    jack_client_close(probe);
    const std::string hung = server + "-hung";
    Child hungServer({"jackd", "--no-realtime", "-n", hung, "-d", "dummy", "-r",
                      std::to_string(kRate), "-p", "64"},
                     (data.path() / "hung.log").string());
    setenv("JACK_DEFAULT_SERVER", hung.c_str(), 1);
    probe = connect("zv-probe");
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    if (!probe)
        GTEST_SKIP() << "a second jackd could not start here:\n"
                     << readFile(data.path() / "hung.log");
    jack_client_close(probe);
    hungServer.signal(SIGSTOP);
    // Whatever happens next, it runs again before it is told to end.
    const std::unique_ptr<Child, void (*)(Child*)> resume(&hungServer,
                                                          [](Child* c) { c->signal(SIGCONT); });

    zvstandalone::StandaloneSettings remembered;
    remembered.driver = "jack";
    ASSERT_FALSE(zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                     .choose({}, remembered));
    StandalonePlugin loaded;
    ASSERT_TRUE(loaded.startWithDevices()) << loaded.error;
    zvstandalone::StandaloneEngine& engine = *loaded.engine;
    ASSERT_TRUE(engine.state().running) << engine.state().message;
    zorvalinth::StandaloneFeatureDevices devices(loaded.host.host());
    ASSERT_EQ(devices.buildRows().size(), 6u);

    jackd->kill9();
    for (int i = 0; i < 2000 && (engine.state().running || engine.state().opening); ++i) {
        engine.idle();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_FALSE(engine.state().running);
    // From here on, every connection the program makes goes to the server that does not answer.
    setenv("JACK_DEFAULT_SERVER", hung.c_str(), 1);
    std::atomic<bool> done{false};
    std::thread watchdog([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(50ms);
        hungServer.signal(SIGCONT);
    });
    std::chrono::steady_clock::duration longest{};
    std::size_t rows = 0;
    const auto until = std::chrono::steady_clock::now() + 3s;
    while (std::chrono::steady_clock::now() < until) {
        const auto start = std::chrono::steady_clock::now();
        engine.idle();
        rows = devices.buildRows().size();
        (void)devices.statusText();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        std::this_thread::sleep_for(10ms);
    }
    done = true;
    watchdog.join();
    EXPECT_LT(longest, 1s) << "a main-loop turn waited on the server";
    EXPECT_GE(rows, 2u) << "the rows last found stand meanwhile";
    engine.settle(10s);
    engine.stop();
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
}

// A remembered output that is gone: zv-standalone plays through the server's own and says both,
// and keeps remembering the one chosen.
TEST_F(StandaloneJack, NamesAMissingRememberedOutputBesideTheOnePlaying) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here";
    jack_client_close(probe);

    zvstandalone::StandaloneSettings remembered;
    remembered.driver = "jack";
    remembered.output = "USB DAC";
    ASSERT_FALSE(zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                     .choose({}, remembered));
    const auto log = data.path() / "standalone.log";
    Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--no-editor", "--seconds", "120"},
                     log.string());
    EXPECT_TRUE(waitForText(log, "playing through jack", 1, 30)) << readFile(log);
    EXPECT_EQ(standalone.stop(), kStoppedCleanly);
    EXPECT_NE(readFile(log).find("playing through jack \"system\" at 48000 Hz, 64 frames; "
                                 "No \"USB DAC\"; playing \"system\""),
              std::string::npos)
        << readFile(log);
    EXPECT_EQ(
        zvstandalone::StandaloneSettings::load(zvstandalone::StandaloneSettings::file()).output,
        "USB DAC");
}

// On JACK the stream's own client takes MIDI: midi_in listens to every MIDI output of the server,
// or to the one chosen, and a connection another program made stays through a change of choice.
TEST_F(StandaloneJack, ListensToEveryMidiOutputOrTheOneChosen) {
    jack_client_t* keys = connect("zv-keys");
    if (!keys) GTEST_SKIP() << "jackd could not start here";
    jack_port_t* a = jack_port_register(keys, "a", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    jack_port_t* b = jack_port_register(keys, "b", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    ASSERT_EQ(jack_activate(keys), 0);

    StandalonePlugin loaded;
    ASSERT_NE(loaded.plugin, nullptr) << loaded.error;
    const clap_plugin_t* plugin = loaded.plugin;
    zvhost::HeadlessHost& host = loaded.host;
    ASSERT_TRUE(plugin->init(plugin));
    {
        zvstandalone::StandaloneEngine engine(host, plugin,
                                              zvstandalone::StandaloneSettings::file());
        engine.start();
        ASSERT_TRUE(engine.state().running) << engine.state().message;
        jack_port_t* c = nullptr;
        const auto listened = [&] {
            std::vector<std::string> names;
            for (jack_port_t* port : {a, b, c})
                if (port && heardByZorvalinth(port)) names.emplace_back(jack_port_short_name(port));
            return names;
        };
        for (int i = 0; i < 300 && listened().size() < 2; ++i)
            std::this_thread::sleep_for(10ms);
        EXPECT_EQ(listened(), (std::vector<std::string>{"a", "b"}));
        std::vector<std::string> inputs;
        for (const auto& d : engine.midiInputs())
            inputs.push_back(d.name + (d.inUse ? " (in use)" : ""));
        EXPECT_EQ(inputs, (std::vector<std::string>{"zv-keys:a (in use)", "zv-keys:b (in use)"}));

        // A connection another program makes, then a choice of one input.
        c = jack_port_register(keys, "c", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        ASSERT_EQ(jack_connect(keys, "zv-keys:c", "Zorvalinth:midi_in"), 0);
        engine.selectMidi("zv-keys:b");
        // JACK shows a change of connections from its next cycle on.
        const std::vector<std::string> expected{"b", "c"};
        for (int i = 0; i < 300 && listened() != expected; ++i) {
            engine.idle();
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(listened(), expected) << "the one chosen, and the connection made from outside";
        EXPECT_EQ(zvstandalone::StandaloneSettings::load(zvstandalone::StandaloneSettings::file())
                      .midiInput,
                  "zv-keys:b");
        engine.stop();
    }
    jack_client_close(keys);
}

} // namespace
} // namespace zvtest
