#pragma once
// What the tests that run zv-standalone or its engine against real servers share: child
// processes, a JACK server of the test's own (the dummy driver, 48 kHz, 64 frames, under a name no
// other run uses) and a private X server.
#include "support/TempDir.h"
#include "tools/headless/HeadlessHost.h"
#include "tools/headless/PluginModule.h"
#include "tools/standalone/StandaloneEngine.h"

#include <jack/jack.h>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace zvtest {

inline constexpr int kJackRate = 48000;

// A child process with its stdout and stderr in `log` (and, given `fd3`, its descriptor 3 writing
// to that file), ended with SIGTERM (then SIGKILL) when the test is done with it.
class Child {
public:
    Child(const std::vector<std::string>& args, const std::string& log,
          const std::string& fd3 = {});
    ~Child() { stop(); }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    [[nodiscard]] bool started() const { return pid_ > 0; }
    [[nodiscard]] pid_t pid() const { return pid_; }
    [[nodiscard]] bool running();
    void signal(int number) const;
    // Ends it at once, as a crash would.
    void kill9();
    // Its status once it ended within `limit`, as a shell gives it (128 + the signal for one
    // that ended it), else nullopt.
    [[nodiscard]] std::optional<int> waitForExit(std::chrono::seconds limit);
    // The status after SIGTERM, or -1 when it had to be killed.
    int stop();

private:
    pid_t pid_ = -1;
};

// What stop() gives for a program that ended cleanly: SIGTERM closes it as its window's close does,
// and then ends it.
inline constexpr int kStoppedCleanly = 128 + SIGTERM;

// Polls the file until it holds `text` `count` times, for at most `seconds`.
[[nodiscard]] bool waitForText(const std::filesystem::path& file, const std::string& text,
                               int count, int seconds);

// The longest main-loop turn zv-standalone reported at its end, -1 when it did not.
[[nodiscard]] int longestTurnMs(const std::string& log);

// Whether zv-standalone listens to this MIDI output: it is connected to one of its ports (midi_in
// or a port of the source's own).
[[nodiscard]] bool heardByZorvalinth(const jack_port_t* port);

// A private X server (Xvfb) on a display number it picks itself; started again, to take another,
// when a server started at the same moment took that one first.
class PrivateDisplay {
public:
    explicit PrivateDisplay(const std::filesystem::path& dir);
    // ":N"; empty when Xvfb is missing or did not start.
    [[nodiscard]] const std::string& name() const noexcept { return name_; }
    void kill9() { server_->kill9(); }

private:
    std::unique_ptr<Child> server_;
    std::string name_;
};

// Zorvalinth.clap created in a host named as zv-standalone's, with audio threads; destroyed with
// this (after anything declared later, an engine say, and after its own engine). Null `plugin`,
// with `error`, when the module did not load.
struct StandalonePlugin {
    zvhost::PluginModule module;
    zvhost::HeadlessHost host{"CLAP-Wrapper-As-Standalone"};
    const clap_plugin_t* plugin = nullptr;
    std::string error;
    std::optional<zvstandalone::StandaloneEngine> engine;

    StandalonePlugin();
    ~StandalonePlugin();
    StandalonePlugin(const StandalonePlugin&) = delete;
    StandalonePlugin& operator=(const StandalonePlugin&) = delete;
    // As zv-standalone starts: the engine made with the remembered settings, its device
    // extension offered to the plug-in, the plug-in initialised, the engine started. False, with
    // `error`, when there is no plug-in or it refused to initialise.
    [[nodiscard]] bool startWithDevices();
};

class StandaloneJack : public ::testing::Test {
protected:
    ScopedDataHome data;
    std::string server = "zvsa-test" + std::to_string(getpid());
    // More of the dummy driver's options, for a fixture's server ("-P 4": four outputs).
    std::vector<std::string> driverOptions;
    std::unique_ptr<Child> jackd;

    void SetUp() override;
    void TearDown() override;
    void startServer();
    void stopServer() { jackd.reset(); }
    // A client of the test's server, once it answers (up to 10 s).
    jack_client_t* connect(const char* name);
    // Whether the test's server answers a client (up to 10 s).
    [[nodiscard]] bool serverAnswers();
    [[nodiscard]] std::filesystem::path jackdLog() const { return data.path() / "jackd.log"; }

    static std::vector<std::string> ports(jack_client_t* c, const char* pattern, const char* type,
                                          unsigned long flags);
};

// The test's server and no other driver: no sound card and no PulseAudio take part, whatever
// this machine has.
class StandaloneJackAlone : public StandaloneJack {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace zvtest
