// zv-standalone under a JACK server of the test's own (dummy driver, 48 kHz, 64 frames): a note
// sent from a JACK MIDI port of the test comes back from zv-standalone's audio ports at the note's
// pitch. Skipped only when jackd cannot start here.
#include "controls/PillButton.h"
#include "core/ParameterRig.h"
#include "editor/SettingsPanel.h"
#include "editor/StandaloneFeatureDevices.h"
#include "platform/gui/ui/frame_renderer.h"
#include "support/TempDir.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"
#include "tools/standalone/DeviceExtension.h"
#include "tools/standalone/StandaloneEngine.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace std::chrono_literals;

constexpr int kRate = 48000;

// A child process, ended with SIGTERM (then SIGKILL) when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& log) {
        std::vector<char*> argv;
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Child() { stop(); }
    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] bool running() {
        if (pid_ <= 0) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return false;
        }
        return true;
    }
    // The exit status, or -1 when it had to be killed.
    int stop() {
        if (pid_ <= 0) return -1;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100; ++i) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(50ms);
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
        return -1;
    }

private:
    pid_t pid_ = -1;
};

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The test's JACK client: a MIDI output that plays one note on request and a stereo input that
// records what arrives.
struct Recorder {
    jack_client_t* client = nullptr;
    jack_port_t* midiOut = nullptr;
    jack_port_t* in = nullptr;
    std::atomic<int> pendingNote{-1}; // key to start, or -2 to stop the sounding key
    int soundingKey = -1;
    std::vector<float> samples = std::vector<float>(size_t(kRate) * 4);
    std::atomic<size_t> recorded{0};
    std::atomic<bool> recording{false};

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
        if (r.recording) {
            const auto* input = static_cast<const float*>(jack_port_get_buffer(r.in, frames));
            size_t at = r.recorded;
            for (jack_nframes_t i = 0; i < frames && at < r.samples.size(); ++i)
                r.samples[at++] = input[i];
            r.recorded = at;
        }
        return 0;
    }
};

// Fundamental frequency by autocorrelation: the shortest lag whose correlation comes within 5 %
// of the best one, so a period's multiples do not win.
double pitchOf(const float* x, size_t n, double rate) {
    const size_t minLag = size_t(rate / 2000.0);
    const size_t maxLag = size_t(rate / 40.0);
    std::vector<double> r(maxLag + 2, 0.0);
    for (size_t lag = minLag; lag <= maxLag + 1; ++lag)
        for (size_t i = 0; i + lag < n; ++i)
            r[lag] += double(x[i]) * x[i + lag];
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

class StandaloneJack : public ::testing::Test {
protected:
    zvtest::ScopedDataHome data;
    std::string server = "zvtest" + std::to_string(getpid());
    std::unique_ptr<Child> jackd;

    void SetUp() override {
        // Connection attempts before the server is up would each print a paragraph.
        jack_set_error_function([](const char*) {});
        jack_set_info_function([](const char*) {});
        setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
        setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
        jackd = std::make_unique<Child>(std::vector<std::string>{"jackd", "--no-realtime", "-n",
                                                                 server, "-d", "dummy", "-r",
                                                                 std::to_string(kRate), "-p", "64"},
                                        (data.path() / "jackd.log").string());
    }
    void TearDown() override {
        jackd.reset();
        unsetenv("JACK_DEFAULT_SERVER");
    }

    // A client of the test's server, once it answers (up to 10 s).
    jack_client_t* connect(const char* name) {
        for (int i = 0; i < 100 && jackd->started(); ++i) {
            jack_status_t status{};
            if (jack_client_t* c = jack_client_open(name, JackNoStartServer, &status)) return c;
            std::this_thread::sleep_for(100ms);
        }
        return nullptr;
    }

    static std::vector<std::string> ports(jack_client_t* c, const char* pattern, const char* type,
                                          unsigned long flags) {
        std::vector<std::string> names;
        if (const char** list = jack_get_ports(c, pattern, type, flags)) {
            for (const char** p = list; *p; ++p)
                names.emplace_back(*p);
            jack_free(list);
        }
        return names;
    }
};

TEST_F(StandaloneJack, PlaysANoteFromAJackMidiPortAtItsPitch) {
    Recorder rec;
    rec.client = connect("zv-test");
    if (!rec.client)
        GTEST_SKIP() << "jackd could not start here:\n" << readFile(data.path() / "jackd.log");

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

    rec.midiOut =
        jack_port_register(rec.client, "notes", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
    rec.in = jack_port_register(rec.client, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_set_process_callback(rec.client, &Recorder::process, &rec);
    ASSERT_EQ(jack_activate(rec.client), 0);
    ASSERT_EQ(jack_connect(rec.client, jack_port_name(rec.midiOut), midiIn[0].c_str()), 0);
    ASSERT_EQ(jack_connect(rec.client, audioOut[0].c_str(), jack_port_name(rec.in)), 0);

    // Half a second before the note, then the note (A4) for 1.2 s, counted in recorded samples:
    // on a loaded machine the dummy server runs behind the wall clock.
    const auto recordUntil = [&rec](size_t samples) {
        for (int i = 0; i < 300 && rec.recorded < samples; ++i)
            std::this_thread::sleep_for(50ms);
    };
    rec.recording = true;
    recordUntil(size_t(kRate / 2));
    const size_t noteAt = rec.recorded;
    rec.pendingNote = 69;
    recordUntil(noteAt + size_t(kRate * 1.2));
    rec.pendingNote = -2;
    rec.recording = false;
    const size_t total = rec.recorded;
    jack_deactivate(rec.client);
    jack_client_close(rec.client);

    ASSERT_GT(total, noteAt + size_t(kRate)) << "the dummy server ran too slowly to record";
    float before = 0.0f, after = 0.0f;
    for (size_t i = 0; i < noteAt; ++i)
        before = std::max(before, std::fabs(rec.samples[i]));
    for (size_t i = noteAt; i < total; ++i) {
        ASSERT_TRUE(std::isfinite(rec.samples[i]));
        after = std::max(after, std::fabs(rec.samples[i]));
    }
    EXPECT_LT(before, 1e-4f) << "silence before the note";
    EXPECT_GT(after, 0.01f) << "the note sounds";
    // Skip the attack; a steady stretch of the sustained note.
    const size_t from = noteAt + size_t(kRate / 5);
    const double pitch = pitchOf(&rec.samples[from], size_t(kRate) / 2, kRate);
    EXPECT_NEAR(pitch, 440.0, 440.0 * 0.01) << "A4 at 440 Hz";

    EXPECT_EQ(standalone.stop(), 0);
    const std::string text = readFile(log);
    // Read at the end: the ports can appear before the line is written.
    EXPECT_NE(text.find("playing through jack"), std::string::npos) << text;
    EXPECT_NE(text.find("output underflows reported"), std::string::npos) << text;
}

// The device rows the plug-in builds from zv-standalone's own extension list the JACK server as
// it is, and a choice made in them reopens the stream.
TEST_F(StandaloneJack, DeviceRowsShowTheRealServer) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here";
    jack_client_close(probe);

    zvhost::PluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(ZV_PLUGIN_PATH, error)) << error;
    zvhost::HeadlessHost host("CLAP-Wrapper-As-Standalone");
    host.useAudioThreads();
    const auto* factory = module.factory();
    const clap_plugin_t* plugin = factory->create_plugin(
        factory, host.host(), factory->get_plugin_descriptor(factory, 0)->id);
    ASSERT_NE(plugin, nullptr);
    {
        zvstandalone::StandaloneEngine engine(host, plugin,
                                              zvstandalone::StandaloneSettings::file());
        const auto* extension = zvstandalone::deviceExtension(engine);
        host.moreExtensions = [extension](const char* id) -> const void* {
            return std::string(id) == CLAP_EXT_STANDALONE_FEATURES ? extension : nullptr;
        };
        ASSERT_TRUE(plugin->init(plugin));
        engine.start();
        ASSERT_TRUE(engine.state().running) << engine.state().message;

        zorvalinth::StandaloneFeatureDevices devices(host.host());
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
        engine.idle();
        EXPECT_EQ(devices.statusText(), "48000 Hz / 64 samples");
        EXPECT_TRUE(std::filesystem::exists(zvstandalone::StandaloneSettings::file()))
            << "the choice is remembered";
        engine.stop();
        host.moreExtensions = nullptr;
    }
    plugin->destroy(plugin);
}

} // namespace
