// zv-standalone while what it plays through and listens to comes and goes: its window destroyed
// by another program or its display gone, a JACK server started after it, MIDI sources that
// appear, leave and return.
#include "JackFixture.h"
#include "editor/StandaloneFeatureDevices.h"
#include "tools/standalone/StandaloneEngine.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace zvtest {
namespace {

using namespace std::chrono_literals;

// The sanitizers' reports, and Xlib's default error handler's.
void expectNoReport(const std::string& log) {
    for (const char* report : {"Sanitizer", "runtime error", "X Error", "ALSA lib"})
        EXPECT_EQ(log.find(report), std::string::npos) << report << " in\n" << log;
}

// The children of `window`.
std::vector<Window> childrenOf(Display* display, Window window) {
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children) {
        list.assign(children, children + count);
        XFree(children);
    }
    return list;
}

// The top-level window named `title` on `display` once the editor is embedded in it (up to
// 60 s); 0 when there is none.
Window editorWindowNamed(Display* display, const char* title) {
    for (int i = 0; i < 600; ++i) {
        for (const Window w : childrenOf(display, DefaultRootWindow(display))) {
            char* name = nullptr;
            if (!XFetchName(display, w, &name) || !name) continue;
            const bool named = std::string(name) == title;
            XFree(name);
            if (named && !childrenOf(display, w).empty()) return w;
        }
        std::this_thread::sleep_for(100ms);
    }
    return 0;
}

class StandaloneComesAndGoes : public StandaloneJackAlone {};

// The window goes while the stream plays (a JACK thread inside the plug-in every period): a window
// another program destroys outright, or a display that goes away, ends the program as a close
// does, with its summary and status 0, and without the static destructors meeting that thread
// (the sanitizer build's reports).
TEST_F(StandaloneComesAndGoes, EndsCleanlyWhenItsWindowIsDestroyedFromOutside) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    jack_client_close(probe);

    struct Case {
        const char* what;
        bool displayGone; // else the window is destroyed (xdotool windowclose)
    };
    for (const Case& c : {Case{"window destroyed", false}, Case{"display gone", true}}) {
        SCOPED_TRACE(c.what);
        PrivateDisplay x(data.path());
        if (x.name().empty()) GTEST_SKIP() << "Xvfb could not start here";
        setenv("DISPLAY", x.name().c_str(), 1);
        const auto log = data.path() / "standalone.log";
        Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--seconds", "300"}, log.string());
        ASSERT_TRUE(waitForText(log, "playing through jack", 1, 60)) << readFile(log);
        Display* display = XOpenDisplay(x.name().c_str());
        ASSERT_NE(display, nullptr);
        const Window window = editorWindowNamed(display, "Zorvalinth");
        ASSERT_NE(window, 0u) << readFile(log);
        if (c.displayGone) {
            XCloseDisplay(display);
            x.kill9();
        } else {
            XDestroyWindow(display, window);
            XCloseDisplay(display);
        }
        const auto status = standalone.waitForExit(60s);
        const std::string text = readFile(log);
        if (!status) {
            ADD_FAILURE() << "still running\n" << text;
            continue;
        }
        EXPECT_EQ(*status, 0) << text;
        EXPECT_NE(text.find("the audio device opened 1 time;"), std::string::npos) << text;
        EXPECT_NE(text.find(" reported; audio callback busy"), std::string::npos) << text;
        expectNoReport(text);
    }
    unsetenv("DISPLAY");
}

// No JACK server when it starts (and no other driver with an output): it plays through the
// server started afterwards, whether it remembers JACK or nothing yet.
TEST_F(StandaloneComesAndGoes, PlaysThroughAServerStartedAfterIt) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    jack_client_close(probe);

    for (const char* remembered : {"", "jack"}) {
        SCOPED_TRACE(std::string("remembered driver: \"") + remembered + "\"");
        stopServer();
        zvstandalone::StandaloneSettings settings;
        settings.driver = remembered;
        ASSERT_FALSE(zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                         .choose({}, settings));
        const auto log = data.path() / "standalone.log";
        Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--no-editor", "--seconds", "300"},
                         log.string());
        ASSERT_TRUE(waitForText(log, "no audio: ", 1, 60)) << readFile(log);
        startServer();
        jack_client_t* client = connect("zv-watch");
        ASSERT_NE(client, nullptr) << readFile(jackdLog());
        std::vector<std::string> out;
        for (int i = 0; i < 600 && out.size() < 2 && standalone.running(); ++i) {
            std::this_thread::sleep_for(100ms);
            out = ports(client, "^Zorvalinth:out_", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput);
        }
        jack_client_close(client);
        EXPECT_EQ(out.size(), 2u) << readFile(log);
        EXPECT_EQ(standalone.stop(), kStoppedCleanly);
        const std::string text = readFile(log);
        EXPECT_NE(text.find("playing through jack \"system\""), std::string::npos) << text;
        expectNoReport(text);
    }
}

// With no MIDI source at all, a remembered input that is missing is still the one chosen: the
// MIDI Input menu shows it, marked missing, as the status line names it (not "All", which would
// listen to whatever comes).
TEST_F(StandaloneComesAndGoes, ShowsAMissingRememberedInputChosenWhenItIsTheOnlyOne) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    jack_client_close(probe);
    zvstandalone::StandaloneSettings remembered;
    remembered.driver = "jack";
    remembered.midiInput = "Gone Keyboard";
    ASSERT_FALSE(zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                     .choose({}, remembered));

    StandalonePlugin loaded;
    ASSERT_TRUE(loaded.startWithDevices()) << loaded.error;
    zvstandalone::StandaloneEngine& engine = *loaded.engine;
    ASSERT_TRUE(engine.state().running) << engine.state().message;
    zorvalinth::StandaloneFeatureDevices devices(loaded.host.host());
    for (int i = 0; i < 2000 && devices.statusText() != "No MIDI input \"Gone Keyboard\""; ++i) {
        engine.idle();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(devices.statusText(), "No MIDI input \"Gone Keyboard\"");
    const auto rows = devices.buildRows();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().label, "MIDI Input");
    EXPECT_EQ(rows.back().options, (std::vector<std::string>{"All", "Gone Keyboard (missing)"}));
    EXPECT_EQ(rows.back().selected, 1);
    engine.stop();
}

// A source of MIDI of the test's own, a JACK client with output ports, opened while the stream
// plays: which of its ports midi_in listens to.
struct MidiSource {
    jack_client_t* client = nullptr;
    std::vector<jack_port_t*> ports;

    MidiSource(const char* name, std::initializer_list<const char*> portNames) {
        client = jack_client_open(name, JackNoStartServer, nullptr);
        if (!client) return;
        for (const char* port : portNames)
            ports.push_back(
                jack_port_register(client, port, JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0));
        jack_activate(client);
    }
    ~MidiSource() {
        if (client) jack_client_close(client);
    }
    MidiSource(const MidiSource&) = delete;
    MidiSource& operator=(const MidiSource&) = delete;
    [[nodiscard]] std::vector<bool> listened() const {
        std::vector<bool> on;
        for (jack_port_t* port : ports)
            on.push_back(heardByZorvalinth(port));
        return on;
    }
};

// Through JACK, midi_in follows the MIDI outputs: a remembered input that is missing is shown
// chosen in its menu and named on the status line, and is connected once it comes, again when it
// returns; with "All", every output that comes later is connected too.
TEST_F(StandaloneComesAndGoes, FollowsJackMidiSourcesAsTheyComeAndGo) {
    jack_client_t* probe = connect("zv-probe");
    if (!probe) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());
    jack_client_close(probe);
    MidiSource other("zv-other", {"out"});
    ASSERT_NE(other.client, nullptr);

    zvstandalone::StandaloneSettings remembered;
    remembered.driver = "jack";
    remembered.midiInput = "zv-late:keys";
    ASSERT_FALSE(zvstandalone::StandaloneSettingsFile(zvstandalone::StandaloneSettings::file())
                     .choose({}, remembered));

    StandalonePlugin loaded;
    ASSERT_TRUE(loaded.startWithDevices()) << loaded.error;
    {
        zvstandalone::StandaloneEngine& engine = *loaded.engine;
        ASSERT_TRUE(engine.state().running) << engine.state().message;
        // The settings page's status line and MIDI Input menu, as the plug-in builds them.
        zorvalinth::StandaloneFeatureDevices devices(loaded.host.host());
        const auto midiMenu = [&devices] {
            for (const auto& row : devices.buildRows())
                if (row.label == "MIDI Input" && row.selected >= 0)
                    return row.options[std::size_t(row.selected)];
            return std::string("(none)");
        };
        // Main-loop turns until `done` holds, for at most 20 s.
        const auto turnUntil = [&engine](const std::function<bool()>& done) {
            for (int i = 0; i < 2000 && !done(); ++i) {
                engine.idle();
                std::this_thread::sleep_for(10ms);
            }
            return done();
        };
        const std::string missing = "No MIDI input \"zv-late:keys\"";
        EXPECT_TRUE(turnUntil([&] { return devices.statusText() == missing; }))
            << devices.statusText();
        EXPECT_EQ(midiMenu(), "zv-late:keys (missing)");
        EXPECT_EQ(other.listened(), std::vector{false});

        // The chosen source while it is there: listened to, alone, and the status line clear.
        const auto chosenOneHeard = [&] {
            MidiSource late("zv-late", {"pads", "keys"});
            ASSERT_NE(late.client, nullptr);
            EXPECT_TRUE(turnUntil([&] {
                return late.listened() == std::vector{false, true};
            })) << "the chosen one only";
            EXPECT_TRUE(turnUntil([&] { return devices.statusText() != missing; }));
            EXPECT_EQ(devices.statusText(), "48000 Hz / 64 samples");
            // The menu is the last look's, a turn or two behind.
            EXPECT_TRUE(turnUntil([&] { return midiMenu() == "zv-late:keys"; })) << midiMenu();
        };
        for (const char* round : {"it comes", "it returns"}) {
            SCOPED_TRACE(round);
            chosenOneHeard();
            EXPECT_TRUE(turnUntil([&] { return devices.statusText() == missing; }))
                << devices.statusText();
        }
        {
            SCOPED_TRACE("it returns before the main loop has turned");
            chosenOneHeard();
            chosenOneHeard();
        }

        engine.selectMidi(std::nullopt);
        EXPECT_TRUE(turnUntil([&] { return other.listened() == std::vector{true}; }));
        MidiSource late("zv-late", {"pads", "keys"});
        ASSERT_NE(late.client, nullptr);
        EXPECT_TRUE(turnUntil([&] { return late.listened() == std::vector{true, true}; }));
        EXPECT_EQ(devices.statusText(), "48000 Hz / 64 samples");
        EXPECT_TRUE(turnUntil([&] { return midiMenu() == "All"; })) << midiMenu();
        engine.stop();
    }
}

} // namespace
} // namespace zvtest
