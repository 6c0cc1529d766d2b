#include "FakeHost.h"

#include <fcntl.h>
#include <poll.h>

#include <cstring>
#include <utility>

namespace zvtest {

FakeHost::FakeHost(Offer offer, const char* name)
    : offer_(offer), host_{CLAP_VERSION_INIT,
                           this,
                           name,
                           "zv-test",
                           "",
                           "1.0.0",
                           &FakeHost::getExtension,
                           [](const clap_host_t* h) { record(h, "request_restart"); },
                           [](const clap_host_t* h) {
                               ++self(h).processRequests;
                               record(h, "request_process");
                           },
                           [](const clap_host_t* h) { record(h, "request_callback"); }} {
    if (offer.stateMarkDirtyEntry)
        state_.mark_dirty = [](const clap_host_t* h) { record(h, "state.mark_dirty"); };
    if (offer.latencyChangedEntry)
        latency_.changed = [](const clap_host_t* h) { record(h, "latency.changed"); };
}

void FakeHost::record(const clap_host_t* h, std::string call) {
    FakeHost& f = self(h);
    const std::lock_guard<std::mutex> guard(f.callsLock_);
    f.calls.push_back(std::move(call));
}

void FakeHost::fireTimers(const clap_plugin_t* plugin) {
    const auto* ext = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    for (std::size_t i = 0; ext && i < timers.size(); ++i) {
        inCallback_ = true;
        ext->on_timer(plugin, timers[i]);
        inCallback_ = false;
    }
}

void FakeHost::fireFd(const clap_plugin_t* plugin, int fd, clap_posix_fd_flags_t flags) {
    const auto* ext = static_cast<const clap_plugin_posix_fd_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    if (!ext) return;
    inCallback_ = true;
    ext->on_fd(plugin, fd, flags);
    inCallback_ = false;
}

int FakeHost::fireReadyFds(const clap_plugin_t* plugin, int waitMs) {
    std::vector<pollfd> watch;
    for (int fd : fds)
        watch.push_back({fd, POLLIN, 0});
    if (poll(watch.data(), watch.size(), waitMs) <= 0) return 0;
    int called = 0;
    for (const pollfd& w : watch) {
        closedWhileWatched += (w.revents & POLLNVAL) != 0;
        if (!(w.revents & POLLIN)) continue;
        fireFd(plugin, w.fd, CLAP_POSIX_FD_READ);
        ++called;
    }
    return called;
}

int FakeHost::count(const std::string& prefix) const {
    int n = 0;
    for (const std::string& c : calls)
        n += c.rfind(prefix, 0) == 0;
    return n;
}

std::vector<std::string> FakeHost::logs() const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
        if (c.rfind("log: ", 0) == 0) out.push_back(c.substr(5));
    return out;
}

const void* FakeHost::getExtension(const clap_host_t* h, const char* id) {
    static const clap_host_log_t kLog{
        [](const clap_host_t* host, clap_log_severity severity, const char* msg) {
            const std::string text = msg ? msg : "";
            if (severity == CLAP_LOG_ERROR) {
                const std::lock_guard<std::mutex> guard(self(host).callsLock_);
                self(host).errors.push_back(text);
            }
            record(host, "log: " + text);
        }};
    static const clap_host_thread_check_t kThreadCheck{
        [](const clap_host_t* host) { return self(host).onMainThread; },
        [](const clap_host_t* host) { return self(host).onAudioThread; }};
    static const clap_host_params_t kParams{
        [](const clap_host_t* host, clap_param_rescan_flags flags) {
            record(host, "params.rescan " + std::to_string(flags));
        },
        [](const clap_host_t* host, clap_id, clap_param_clear_flags) {
            record(host, "params.clear");
        },
        [](const clap_host_t* host) { record(host, "params.request_flush"); }};
    static const clap_host_tail_t kTail{
        [](const clap_host_t* host) { record(host, "tail.changed"); }};
    static const clap_host_preset_load_t kPresetLoad{
        [](const clap_host_t* host, uint32_t, const char*, const char*, int32_t, const char* msg) {
            record(host, std::string("preset_load.on_error ") + msg);
        },
        [](const clap_host_t* host, uint32_t, const char* location, const char*) {
            record(host, std::string("preset_load.loaded ") + location);
        }};

    static const clap_host_gui_t kGui{
        [](const clap_host_t* host) { record(host, "gui.resize_hints_changed"); },
        [](const clap_host_t* host, uint32_t width, uint32_t height) {
            record(host,
                   "gui.request_resize " + std::to_string(width) + "x" + std::to_string(height));
            return true;
        },
        [](const clap_host_t*) { return true; }, [](const clap_host_t*) { return true; },
        [](const clap_host_t* host, bool wasDestroyed) {
            record(host, wasDestroyed ? "gui.closed true" : "gui.closed false");
            FakeHost& f = self(host);
            if (!f.onGuiClosed) return;
            // What the host does as it learns so is its own doing, wherever it learns it.
            const bool inCallback = std::exchange(f.inCallback_, false);
            f.onGuiClosed();
            f.inCallback_ = inCallback;
        }};
    static const clap_host_timer_support_t kTimers{
        [](const clap_host_t* host, uint32_t periodMs, clap_id* timerId) {
            FakeHost& f = self(host);
            f.tableChangesInCallbacks += f.inCallback_;
            *timerId = f.nextTimer_++;
            f.timers.push_back(*timerId);
            record(host, "timer.register " + std::to_string(periodMs));
            return true;
        },
        [](const clap_host_t* host, clap_id timerId) {
            FakeHost& f = self(host);
            f.tableChangesInCallbacks += f.inCallback_;
            record(host, "timer.unregister");
            return std::erase(f.timers, timerId) == 1;
        }};
    static const clap_host_posix_fd_support_t kFds{
        [](const clap_host_t* host, int fd, clap_posix_fd_flags_t) {
            self(host).tableChangesInCallbacks += self(host).inCallback_;
            if (self(host).refuseFds) return false;
            self(host).fds.push_back(fd);
            record(host, "fd.register");
            return true;
        },
        [](const clap_host_t* host, int, clap_posix_fd_flags_t) {
            record(host, "fd.modify");
            return true;
        },
        [](const clap_host_t* host, int fd) {
            self(host).tableChangesInCallbacks += self(host).inCallback_;
            self(host).closedWhileWatched += fcntl(fd, F_GETFD) == -1;
            record(host, "fd.unregister");
            return std::erase(self(host).fds, fd) == 1;
        }};

    FakeHost& f = self(h);
    const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
    if (is(CLAP_EXT_LOG) && f.offer_.log) return &kLog;
    if (is(CLAP_EXT_THREAD_CHECK) && f.offer_.threadCheck) return &kThreadCheck;
    if (is(CLAP_EXT_PARAMS) && f.offer_.params) return &kParams;
    if (is(CLAP_EXT_STATE) && f.offer_.state) return &f.state_;
    if (is(CLAP_EXT_LATENCY) && f.offer_.latency) return &f.latency_;
    if (is(CLAP_EXT_TAIL) && f.offer_.tail) return &kTail;
    if (is(CLAP_EXT_PRESET_LOAD) && f.offer_.presetLoad) return &kPresetLoad;
    if (is(CLAP_EXT_GUI) && f.offer_.gui) return &kGui;
    if (is(CLAP_EXT_TIMER_SUPPORT) && f.offer_.timerSupport) return &kTimers;
    if (is(CLAP_EXT_POSIX_FD_SUPPORT) && f.offer_.posixFdSupport) return &kFds;
    return nullptr;
}

} // namespace zvtest
