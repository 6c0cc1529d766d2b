/*
 * Child starts a program with posix_spawnp, sends its output to a log file and reaps it by polling
 * waitpid; the fixtures' jackd and Xvfb are Children, stopped with SIGTERM and, after 5 s,
 * SIGKILL. StandaloneJack points JACK clients at the test's own server through JACK_DEFAULT_SERVER
 * and starts jackd without waiting for it, so connect and serverAnswers poll until it answers.
 * StandaloneJackAlone also shuts ALSA and PulseAudio out through the environment. StandalonePlugin
 * loads the plug-in; startWithDevices builds the engine and offers its device extension before
 * init, and the destructor undoes this in reverse order.
 */
#include "JackFixture.h"

#include "tools/standalone/DeviceExtension.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// The spawned program gets this process's environment, so variables the fixtures set with setenv
// reach it.
extern char** environ;

namespace zvtest {

using namespace std::chrono_literals;

Child::Child(const std::vector<std::string>& args, const std::string& log, const std::string& fd3) {
    // The pointers borrow from the strings in args, which outlive the spawn call; the array must
    // end with nullptr.
    std::vector<char*> argv;
    for (const auto& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Makes stderr a copy of the log descriptor opened just above, so the open has to come first.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    if (!fd3.empty())
        posix_spawn_file_actions_addopen(&actions, 3, fd3.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
    // posix_spawnp searches PATH, so "jackd" or "Xvfb" need no full path; on failure pid_ stays
    // -1, started() is false and the other methods do nothing.
    if (posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
}

bool Child::running() {
    // A zero limit polls once; if the child has ended, this reaps it and clears pid_, so later
    // calls return false at once.
    return pid_ > 0 && !waitForExit(0s);
}

void Child::signal(int number) const {
    if (pid_ > 0) kill(pid_, number);
}

void Child::kill9() {
    if (pid_ <= 0) return;
    kill(pid_, SIGKILL);
    // Reaps the killed child so that no zombie is left.
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
}

std::optional<int> Child::waitForExit(std::chrono::seconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (pid_ > 0) {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            // A shell's status: the exit code when it exited, else 128 plus the signal, so a
            // SIGTERM ending gives kStoppedCleanly.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(50ms);
    }
    return std::nullopt;
}

int Child::stop() {
    if (pid_ <= 0) return -1;
    kill(pid_, SIGTERM);
    // SIGTERM gets up to 5 s; after SIGKILL the result is -1.
    if (const auto status = waitForExit(5s)) return *status;
    kill9();
    return -1;
}

bool waitForText(const std::filesystem::path& file, const std::string& text, int count,
                 int seconds) {
    // seconds * 20 reads, 50 ms apart: 30 seconds gives 600 reads, plus the time spent reading.
    for (int i = 0; i < seconds * 20; ++i) {
        const std::string now = readFile(file);
        int found = 0;
        // Searching again from at + 1 counts overlapping matches: "aa" is found twice in "aaa".
        for (auto at = now.find(text); at != std::string::npos; at = now.find(text, at + 1))
            ++found;
        if (found >= count) return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

int longestTurnMs(const std::string& log) {
    const auto at = log.find("longest main-loop turn ");
    // 23 is the length of the searched phrase, so atoi reads the digits after it and stops at the
    // first non-digit: "longest main-loop turn 12 ms" gives 12.
    return at == std::string::npos ? -1 : std::atoi(log.c_str() + at + 23);
}

bool heardByZorvalinth(const jack_port_t* port) {
    bool heard = false;
    if (const char** list = jack_port_get_connections(port)) {
        for (const char** p = list; *p; ++p)
            heard = heard || std::string(*p).rfind("Zorvalinth:", 0) == 0;
        // JACK allocates the list, and it is freed with jack_free.
        jack_free(list);
    }
    return heard;
}

PrivateDisplay::PrivateDisplay(const std::filesystem::path& dir) {
    // The number arrives on descriptor 3 once the server accepts connections; a server that ends
    // first gave up (its number taken meanwhile, say).
    const auto number = dir / "xvfb-display";
    // Up to five servers; assigning server_ destroys the previous Child, which stops that server.
    for (int attempt = 0; attempt < 5 && name_.empty(); ++attempt) {
        server_ = std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3",
                                                                   "-screen", "0", "1280x1024x24",
                                                                   "-nolisten", "tcp", "-noreset"},
                                          (dir / "xvfb.log").string(), number.string());
        while (server_->running()) {
            const std::string text = readFile(number);
            // The trailing newline shows the number is complete; a partial read is tried again 50
            // ms later. "7\n" gives ":7".
            if (!text.empty() && text.back() == '\n') {
                name_ = ":" + text.substr(0, text.size() - 1);
                break;
            }
            std::this_thread::sleep_for(50ms);
        }
    }
}

StandalonePlugin::StandalonePlugin() {
    host.useAudioThreads();
    // On failure, error holds the reason and plugin stays null, which startWithDevices checks.
    if (!module.open(ZV_PLUGIN_PATH, error)) return;
    const auto* factory = module.factory();
    plugin = factory->create_plugin(factory, host.host(),
                                    factory->get_plugin_descriptor(factory, 0)->id);
}

StandalonePlugin::~StandalonePlugin() {
    // The engine, built on plugin, goes first; then the lambda that holds the engine's extension
    // pointer is cleared, and only then is the plug-in destroyed.
    engine.reset();
    host.moreExtensions = nullptr;
    if (plugin) plugin->destroy(plugin);
}

bool StandalonePlugin::startWithDevices() {
    if (!plugin) return false;
    engine.emplace(host, plugin, zvstandalone::StandaloneSettings::file());
    const auto* extension = zvstandalone::deviceExtension(*engine);
    // Set before init, so the plug-in can already find CLAP_EXT_STANDALONE_FEATURES while it
    // initialises; any other id gets null.
    host.moreExtensions = [extension](const char* id) -> const void* {
        return std::string(id) == CLAP_EXT_STANDALONE_FEATURES ? extension : nullptr;
    };
    if (!plugin->init(plugin)) {
        error = "the plug-in failed to initialise";
        return false;
    }
    engine->start();
    return true;
}

void StandaloneJack::SetUp() {
    // Connection attempts before the server is up would each print a paragraph.
    jack_set_error_function([](const char*) {});
    jack_set_info_function([](const char*) {});
    // Clients opened without a server name now reach the test's own server.
    setenv("JACK_DEFAULT_SERVER", server.c_str(), 1);
    setenv("JACK_NO_AUDIO_RESERVATION", "1", 1);
    // Does not wait for the server; connect and serverAnswers poll for it.
    startServer();
}

void StandaloneJack::startServer() {
    std::vector<std::string> args{"jackd", "--no-realtime",           "-n", server, "-d", "dummy",
                                  "-r",    std::to_string(kJackRate), "-p", "64"};
    // Appended after "-d dummy", so these go to the dummy driver.
    args.insert(args.end(), driverOptions.begin(), driverOptions.end());
    // Replacing jackd stops any earlier server first.
    jackd = std::make_unique<Child>(args, jackdLog().string());
}

void StandaloneJack::TearDown() {
    // A server killed keeps its place in JACK's registry of servers (a few for the whole
    // machine) until one of its name runs: the test's own runs again, and ends as usual.
    if (jackd && !jackd->running()) {
        startServer();
        // Connecting waits until the restarted server is up; jackd.reset below then stops it with
        // SIGTERM.
        if (jack_client_t* again = connect("zv-again")) jack_client_close(again);
    }
    jackd.reset();
    unsetenv("JACK_DEFAULT_SERVER");
}

jack_client_t* StandaloneJack::connect(const char* name) {
    // 100 tries, 100 ms apart, about 10 s, ending early once jackd has ended or never started;
    // JackNoStartServer keeps JACK from starting a server of its own.
    for (int i = 0; i < 100 && jackd && jackd->running(); ++i) {
        jack_status_t status{};
        if (jack_client_t* c = jack_client_open(name, JackNoStartServer, &status)) return c;
        std::this_thread::sleep_for(100ms);
    }
    return nullptr;
}

void StandaloneJackAlone::SetUp() {
    StandaloneJack::SetUp();
    const auto emptyConfig = data.path() / "alsa.conf";
    std::ofstream(emptyConfig) << "";
    setenv("ALSA_CONFIG_PATH", emptyConfig.c_str(), 1);
    // A socket path that does not exist, so no PulseAudio server is reached.
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
}

void StandaloneJackAlone::TearDown() {
    unsetenv("ALSA_CONFIG_PATH");
    unsetenv("PULSE_SERVER");
    // The base class is torn down last, the reverse of SetUp.
    StandaloneJack::TearDown();
}

bool StandaloneJack::serverAnswers() {
    jack_client_t* probe = connect("zv-probe");
    if (probe) jack_client_close(probe);
    return probe != nullptr;
}

std::vector<std::string> StandaloneJack::ports(jack_client_t* c, const char* pattern,
                                               const char* type, unsigned long flags) {
    std::vector<std::string> names;
    if (const char** list = jack_get_ports(c, pattern, type, flags)) {
        for (const char** p = list; *p; ++p)
            names.emplace_back(*p);
        jack_free(list);
    }
    return names;
}

} // namespace zvtest
