// Device choices made on zv-standalone's settings page, with Standalone.txt shared by two runs or
// held by another program: what each choice writes, and what the page says meanwhile.
#include "JackFixture.h"
#include "editor/StandaloneFeatureDevices.h"
#include "tools/standalone/DeviceExtension.h"
#include "tools/standalone/StandaloneEngine.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace zvtest {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

fs::path settingsFile() {
    return zvstandalone::StandaloneSettings::file();
}

// A run's settings page: the plug-in's device rows, as the editor builds them, speaking to this
// run (the device extension serves one run at a time).
class SettingsPage {
public:
    explicit SettingsPage(StandalonePlugin& run) : run_(run), rows_(run.host.host()) {}

    // The user picks `option` in the row labelled `row`; false when the page offers no such one.
    bool pick(const std::string& row, const std::string& option) {
        (void)zvstandalone::deviceExtension(*run_.engine);
        const auto rows = rows_.buildRows();
        for (std::size_t r = 0; r < rows.size(); ++r) {
            if (rows[r].label != row) continue;
            for (std::size_t o = 0; o < rows[r].options.size(); ++o)
                if (rows[r].options[o] == option) {
                    rows_.selectChoice(int(r), int(o));
                    return true;
                }
        }
        return false;
    }
    // The status line.
    [[nodiscard]] std::string status() {
        (void)zvstandalone::deviceExtension(*run_.engine);
        return rows_.statusText();
    }

private:
    StandalonePlugin& run_;
    zorvalinth::StandaloneFeatureDevices rows_;
};

// Another program holding Standalone.txt's lock (flock(1)) until the file `go` appears; it then
// runs `then`, a shell command given the settings file as $1, before it lets go.
class LockHolder {
public:
    LockHolder(const fs::path& go, const fs::path& log, const std::string& then = {})
        : go_(absent(go)), flock_({"flock", settingsFile().string(), "sh", "-c",
                                   "while [ ! -e \"$0\" ]; do sleep 0.05; done; " + then,
                                   go.string(), settingsFile().string()},
                                  log.string()),
          words_("process " + std::to_string(flock_.pid()) + " (flock)") {}

    // Once it holds the lock (up to 10 s).
    [[nodiscard]] bool holds() const {
        for (int i = 0; i < 200; ++i) {
            const int fd = ::open(settingsFile().c_str(), O_RDONLY | O_CLOEXEC);
            const bool held =
                fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
            if (fd >= 0) ::close(fd);
            if (held) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    // The holder as the program names it.
    [[nodiscard]] const std::string& words() const { return words_; }
    // What the page says while a choice waits for it.
    [[nodiscard]] std::string waitingText() const { return "Settings wait for " + words(); }
    void letGo() {
        writeFile(go_, "");
        (void)flock_.waitForExit(10s);
    }

private:
    static const fs::path& absent(const fs::path& file) {
        fs::remove(file);
        return file;
    }

    fs::path go_;
    Child flock_;
    std::string words_;
};

// JACK's dummy driver with four outputs (two channel pairs to choose from), and no other driver
// that could play; the runs remember JACK.
class StandaloneChoices : public StandaloneJackAlone {
protected:
    StandaloneChoices() { driverOptions = {"-P", "4"}; }
    void SetUp() override {
        StandaloneJackAlone::SetUp();
        writeFile(settingsFile(), "driver=jack\n");
    }
    // A run started as zv-standalone starts, playing through the test's server.
    [[nodiscard]] static std::string start(StandalonePlugin& run) {
        if (!run.startWithDevices()) return run.error;
        return run.engine->state().running ? std::string() : run.engine->state().message;
    }
};

// Two runs on one file. A picks the driver Pulse; B, still showing Jack, picks the channels 3/4,
// then 1/2: each choice writes what its user changed on the page (a driver's choice sets the
// output and rate back too) and nothing the page only showed, so the file keeps A's driver and
// never takes B's output or rate.
TEST_F(StandaloneChoices, EachRunWritesOnlyWhatItsUserChanged) {
    if (!serverAnswers()) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());

    StandalonePlugin a;
    ASSERT_EQ(start(a), "");
    StandalonePlugin b;
    ASSERT_EQ(start(b), "");
    SettingsPage pageA(a), pageB(b);

    ASSERT_TRUE(pageA.pick("Driver", "Pulse"));
    a.engine->settle(10s);
    EXPECT_EQ(readFile(settingsFile()), "driver=pulse\noutput=\nsampleRate=0\n");
    ASSERT_TRUE(pageB.pick("Channels", "3/4"));
    EXPECT_TRUE(b.engine->settle(10s));
    EXPECT_EQ(readFile(settingsFile()), "driver=pulse\noutput=\nsampleRate=0\nfirstChannel=2\n");
    ASSERT_TRUE(pageB.pick("Channels", "1/2"));
    EXPECT_TRUE(b.engine->settle(10s));
    EXPECT_EQ(readFile(settingsFile()), "driver=pulse\noutput=\nsampleRate=0\nfirstChannel=0\n");
    EXPECT_TRUE(b.engine->state().running) << b.engine->state().message;
    b.engine->stop();
    a.engine->stop();
}

// Another program holds the file: the choice plays at once and waits to be written, the page's
// status line naming the holder, while the main loop turns as ever; it is written once the lock
// goes. A second choice waits the same way, and the other program, before it lets go, chooses
// the same row itself: its later choice stands, and the page says so.
TEST_F(StandaloneChoices, AChoiceWaitsForABusyFileAndLandsOnceItIsFree) {
    if (!serverAnswers()) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());

    StandalonePlugin run;
    ASSERT_EQ(start(run), "");
    SettingsPage page(run);
    // Main-loop turns, each with the page's refresh, timed, until `done` holds (up to 20 s).
    std::chrono::steady_clock::duration longest{};
    const auto turnUntil = [&](const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            const auto start = std::chrono::steady_clock::now();
            run.engine->idle();
            (void)page.status();
            longest = std::max(longest, std::chrono::steady_clock::now() - start);
            std::this_thread::sleep_for(10ms);
        }
        return done();
    };
    // The user's pick, timed as the turn it is made in.
    const auto pick = [&](const char* option) {
        const auto start = std::chrono::steady_clock::now();
        const bool picked = page.pick("Channels", option);
        run.engine->idle();
        longest = std::max(longest, std::chrono::steady_clock::now() - start);
        return picked;
    };
    const std::string playing = "48000 Hz / 64 samples";
    testing::internal::CaptureStderr();

    LockHolder holder(data.path() / "go", data.path() / "flock.log");
    ASSERT_TRUE(holder.holds());
    ASSERT_TRUE(pick("3/4"));
    EXPECT_TRUE(turnUntil([&] { return page.status() == holder.waitingText(); })) << page.status();
    const auto until = std::chrono::steady_clock::now() + 1s;
    turnUntil([&] {
        return std::chrono::steady_clock::now() >= until || page.status() != holder.waitingText();
    });
    EXPECT_EQ(page.status(), holder.waitingText()) << "it waits as long as the lock is held";
    EXPECT_EQ(run.engine->state().firstChannel, 2) << "it plays the pair chosen meanwhile";
    EXPECT_EQ(readFile(settingsFile()), "driver=jack\n");
    holder.letGo();
    EXPECT_TRUE(turnUntil([&] {
        return readFile(settingsFile()) == "driver=jack\nfirstChannel=2\n" &&
               page.status() == playing;
    })) << readFile(settingsFile())
        << page.status();

    LockHolder other(data.path() / "go-other", data.path() / "other.log",
                     "printf 'driver=jack\\nfirstChannel=4\\n' >\"$1\"");
    ASSERT_TRUE(other.holds());
    ASSERT_TRUE(pick("1/2"));
    EXPECT_TRUE(turnUntil([&] { return page.status() == other.waitingText(); })) << page.status();
    other.letGo();
    const std::string kept = "Settings keep another run's later choice";
    EXPECT_TRUE(turnUntil([&] { return page.status() == kept; })) << page.status();
    EXPECT_EQ(readFile(settingsFile()), "driver=jack\nfirstChannel=4\n");
    run.engine->stop();

    const std::string said = testing::internal::GetCapturedStderr();
    const std::string file = settingsFile().string();
    for (const std::string& line :
         {"zv-standalone: " + holder.words() + " holds " + file +
              "; the choice is saved once it lets go\n",
          "zv-standalone: " + file + " is free again; firstChannel saved\n",
          "zv-standalone: another run chose a device since; " + file + " keeps it\n"})
        EXPECT_NE(said.find(line), std::string::npos) << line << " in\n" << said;
    EXPECT_LT(longest, 1s) << "a turn waited for the lock";
}

// xdotool with these arguments, on $DISPLAY: its status, -1 when it could not be run.
int xdotool(std::vector<std::string> args, const fs::path& log) {
    args.insert(args.begin(), "xdotool");
    Child tool(args, log.string());
    if (!tool.started()) return -1;
    return tool.waitForExit(60s).value_or(-1);
}

// zv-standalone ends with a choice still waiting for the lock, its window closed (destroyed by
// another program) or a signal stopping it: it names what was not saved and fails. The choice is
// made with the mouse on its own window's Settings page, and its main loop never waited for it.
TEST_F(StandaloneChoices, NamesAChoiceStillWaitingAtItsEndAndFails) {
    if (!serverAnswers()) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());

    const struct {
        const char* what;
        int signal; // 0: the window is destroyed
        int status;
    } cases[] = {{"window destroyed", 0, 1}, {"SIGTERM", SIGTERM, 128 + SIGTERM}};
    const auto xlog = data.path() / "xdotool.log";
    // The top-level window, as a window manager sees it.
    const std::vector<std::string> window{"search", "--sync", "--onlyvisible", "--maxdepth",
                                          "1",      "--name", "^Zorvalinth$"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PrivateDisplay x(data.path());
        if (x.name().empty()) GTEST_SKIP() << "Xvfb could not start here";
        setenv("DISPLAY", x.name().c_str(), 1);
        writeFile(settingsFile(), "driver=jack\n");
        const auto log = data.path() / "standalone.log";
        Child standalone({ZV_STANDALONE_PATH, ZV_PLUGIN_PATH, "--seconds", "300"}, log.string());
        ASSERT_TRUE(waitForText(log, "playing through jack", 1, 60)) << readFile(log);
        LockHolder holder(data.path() / "go", data.path() / "flock.log");
        ASSERT_TRUE(holder.holds());
        // The window's width: the editor fits its page, 1037 pixels wide at full size, to the
        // screen.
        std::vector<std::string> geometry = window;
        geometry.insert(geometry.end(), {"getwindowgeometry", "--shell", "%1"});
        const int found = xdotool(geometry, xlog);
        if (found == -1) GTEST_SKIP() << "xdotool is missing";
        ASSERT_EQ(found, 0) << readFile(xlog);
        const std::string shape = readFile(xlog);
        const auto widthAt = shape.find("WIDTH=");
        ASSERT_NE(widthAt, std::string::npos) << shape;
        const double scale = std::atof(shape.c_str() + widthAt + 6) / 1037.0;
        // The Settings page, its Channels row's menu, and the pair 3/4 in it.
        std::vector<std::string> clicks = window;
        for (const auto& [px, py] : {std::pair{330, 27}, {650, 276}, {640, 322}})
            clicks.insert(clicks.end(), {"sleep", "1", "mousemove", "--window", "%1",
                                         std::to_string(std::lround(px * scale)),
                                         std::to_string(std::lround(py * scale)), "click", "1"});
        ASSERT_EQ(xdotool(clicks, xlog), 0) << readFile(xlog);
        ASSERT_TRUE(waitForText(log, holder.words() + " holds ", 1, 30)) << readFile(log);
        if (c.signal) {
            standalone.signal(c.signal);
        } else {
            std::vector<std::string> close = window;
            close.push_back("windowclose");
            ASSERT_EQ(xdotool(close, xlog), 0) << readFile(xlog);
        }
        EXPECT_EQ(standalone.waitForExit(60s), c.status) << readFile(log);
        holder.letGo();
        const std::string text = readFile(log);
        EXPECT_NE(text.find("zv-standalone: not saved: " + settingsFile().string() +
                            ": firstChannel (held by " + holder.words() + ")\n"),
                  std::string::npos)
            << text;
        const int longest = longestTurnMs(text);
        EXPECT_GE(longest, 0) << text;
        EXPECT_LT(longest, 1000) << text;
        EXPECT_EQ(readFile(settingsFile()), "driver=jack\n") << "nothing written after its end";
    }
    unsetenv("DISPLAY");
}

// The plug-in could not save a change by its end (destroyed, it logs "not saved: ..." at
// CLAP_LOG_ERROR): zv-standalone prints the line as it prints the plug-in's logs and fails, when
// its time is up and when a signal ends it.
TEST_F(StandaloneJack, FailsWhenThePluginItHostsCouldNotSave) {
    if (!serverAnswers()) GTEST_SKIP() << "jackd could not start here:\n" << readFile(jackdLog());

    const struct {
        const char* what;
        int signal; // 0: the run's --seconds are up
        int status;
    } cases[] = {{"time up", 0, 1}, {"SIGTERM", SIGTERM, 128 + SIGTERM}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto log = data.path() / "standalone.log";
        Child standalone({ZV_STANDALONE_PATH, ZV_UNSAVED_PLUGIN_PATH, "--no-editor", "--seconds",
                          c.signal ? "120" : "1"},
                         log.string());
        ASSERT_TRUE(waitForText(log, "playing through jack", 1, 30)) << readFile(log);
        if (c.signal) standalone.signal(c.signal);
        EXPECT_EQ(standalone.waitForExit(30s), c.status) << readFile(log);
        EXPECT_NE(readFile(log).find("[plug-in error] not saved: /home/user/.local/share/Ostrova/"
                                     "Zorvalinth/Zorvalinth_globals.txt: tooltips (held by "
                                     "process 4242 (flock))\n"),
                  std::string::npos)
            << readFile(log);
    }
}

} // namespace
} // namespace zvtest
