#pragma once

#include "platform/clap/ext.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zvtest {

// Which extensions a FakeHost offers, and which of their entries are missing.
struct HostOffer {
    bool log = true;
    bool threadCheck = true;
    bool params = true;
    bool state = true;
    bool latency = true;
    bool tail = true;
    bool presetLoad = true;
    bool stateMarkDirtyEntry = true; // false: the state extension lacks mark_dirty
    bool latencyChangedEntry = true;
    // The editor's host side: clap.gui, clap.timer-support, clap.posix-fd-support.
    bool gui = false;
    bool timerSupport = false;
    bool posixFdSupport = false;
};

// A CLAP host that records every call a plug-in makes into it. Which extensions it offers, and
// which of their entries are missing, is chosen per test; the thread-check answers are set by
// the test so that wrong-thread calls can be staged. Calls may come from two threads at once.
class FakeHost {
public:
    using Offer = HostOffer;

    explicit FakeHost(Offer offer = {}, const char* name = "zv-test-host");
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;

    [[nodiscard]] const clap_host_t* host() const noexcept { return &host_; }

    // Every call in order: "log: <text>", "params.rescan <flags>", "state.mark_dirty",
    // "latency.changed", "tail.changed", "request_process", "request_restart",
    // "preset_load.loaded <location>", "preset_load.on_error <text>", ... Read it only while
    // no other thread calls the host.
    std::vector<std::string> calls;
    [[nodiscard]] int count(const std::string& prefix) const;
    [[nodiscard]] std::vector<std::string> logs() const;
    // The lines logged at CLAP_LOG_ERROR, also among the calls.
    std::vector<std::string> errors;
    void clear() { calls.clear(); }
    // request_process calls so far; readable while the plug-in runs on other threads.
    std::atomic<int> processRequests{0};

    bool onMainThread = true;
    bool onAudioThread = false;

    // Timers and descriptors registered now (the host's view of what a plug-in leaves behind);
    // calls are recorded as "timer.register <ms>", "timer.unregister", "fd.register",
    // "fd.unregister", "gui.request_resize <w>x<h>" and "gui.closed <was_destroyed>".
    std::vector<clap_id> timers;
    std::vector<int> fds;

    // Drive the editor as a desktop host's main loop does: on_timer for every registered timer,
    // on_fd for one registered descriptor. Such hosts walk their tables during the call and
    // write to the entry afterwards, so a timer or descriptor registered or unregistered from
    // inside either callback is counted as a fault (a real host would write to freed memory).
    void fireTimers(const clap_plugin_t* plugin);
    void fireFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags);
    // One turn of such a loop over the descriptors: waits up to `waitMs` for any registered one
    // to become readable, then calls on_fd for each that is. Returns how many were called.
    int fireReadyFds(const clap_plugin_t* plugin, int waitMs);
    int tableChangesInCallbacks = 0;
    // Descriptors the plug-in closed while the host still watched them: found closed by a turn
    // of the loop or when unregistered. A real host then polls a dead number, or, once the
    // number is used again, another file.
    int closedWhileWatched = 0;
    // Refuse descriptor registrations (a host whose loop cannot take more).
    bool refuseFds = false;
    // What the host does when the plug-in says its editor's window is gone ("gui.closed true"
    // or "gui.closed false"), within that call.
    std::function<void()> onGuiClosed;

private:
    static FakeHost& self(const clap_host_t* h) { return *static_cast<FakeHost*>(h->host_data); }
    static const void* getExtension(const clap_host_t* h, const char* id);
    static void record(const clap_host_t* h, std::string call);

    Offer offer_;
    clap_host_t host_;
    clap_host_state_t state_{};
    clap_host_latency_t latency_{};
    clap_id nextTimer_ = 1;
    bool inCallback_ = false;
    std::mutex callsLock_;
};

} // namespace zvtest
