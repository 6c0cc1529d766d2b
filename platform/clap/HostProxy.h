#pragma once

#include "platform/clap/DeferredLog.h"
#include "platform/clap/ext.h"

#include <thread>

namespace clap::helpers {

// Safe calls into the host. Extensions are fetched once in init (a plug-in may not query them
// earlier); every wrapper calls only when the host offers the extension and the entry, checks
// the calling thread when the host can tell, and logs a fixed text instead of calling a missing
// entry. Before init, and for hosts without a log, messages go to stderr. After init, lines
// logged on any thread but the one that ran init (the main thread) wait in a DeferredLog until
// the main thread's next call into the plug-in passes them on (drainLog).
class HostProxy {
public:
    explicit HostProxy(const clap_host_t* host) noexcept : host_(host) {}
    HostProxy(const HostProxy&) = delete;
    HostProxy& operator=(const HostProxy&) = delete;

    // Main thread, from the plug-in's init.
    void init() noexcept;

    [[nodiscard]] const clap_host_t* host() const noexcept { return host_; }
    [[nodiscard]] const char* name() const noexcept;

    // ---- log and thread check (any thread) ----
    void log(clap_log_severity severity, const char* message) const noexcept;
    // Main thread: passes on what other threads logged. Elsewhere it does nothing.
    void drainLog() const noexcept;
    // True when the host cannot tell (no thread-check extension).
    [[nodiscard]] bool isMainThread() const noexcept;
    [[nodiscard]] bool isAudioThread() const noexcept;

    // ---- host extensions ----
    [[nodiscard]] bool canUseParams() const noexcept { return params_ != nullptr; }
    [[nodiscard]] bool canUseState() const noexcept { return state_ != nullptr; }
    [[nodiscard]] bool canUseGui() const noexcept { return gui_ != nullptr; }
    [[nodiscard]] bool canUsePresetLoad() const noexcept { return presetLoad_ != nullptr; }
    [[nodiscard]] bool canUseTimerSupport() const noexcept {
        return timerSupport_ && timerSupport_->register_timer && timerSupport_->unregister_timer;
    }
    [[nodiscard]] bool canUsePosixFdSupport() const noexcept {
        return posixFd_ && posixFd_->register_fd && posixFd_->unregister_fd;
    }
    // The host offers a thread check with both entries.
    [[nodiscard]] bool canCheckThreads() const noexcept {
        return threadCheck_ && threadCheck_->is_main_thread && threadCheck_->is_audio_thread;
    }
    void paramsRescan(clap_param_rescan_flags flags) const noexcept;        // main thread
    void paramsRequestFlush() const noexcept;                               // any but audio
    void stateMarkDirty() const noexcept;                                   // main thread
    void latencyChanged() const noexcept;                                   // main thread
    void tailChanged() const noexcept;                                      // audio thread
    bool guiRequestResize(uint32_t width, uint32_t height) const noexcept;  // any thread
    void guiClosed(bool wasDestroyed) const noexcept;                       // main thread
    bool registerTimer(uint32_t periodMs, clap_id& timerId) const noexcept; // main thread
    bool unregisterTimer(clap_id timerId) const noexcept;                   // main thread
    bool registerFd(int fd, clap_posix_fd_flags_t flags) const noexcept;    // main thread
    bool unregisterFd(int fd) const noexcept;                               // main thread
    void presetLoadLoaded(uint32_t kind, const char* location, const char* key) const noexcept;
    void presetLoadOnError(uint32_t kind, const char* location, const char* key, int32_t osError,
                           const char* message) const noexcept;

    // ---- clap_host entries (any thread) ----
    void requestProcess() const noexcept;
    void requestCallback() const noexcept;
    void requestRestart() const noexcept;

private:
    enum class Thread { Main, Audio, Any };
    // Checks that an extension entry exists (logging "<ext> is partially implemented" when
    // not) and that the thread is right (logging a complaint, then letting the call go on).
    [[nodiscard]] bool mayCall(const void* entry, const char* extName, const char* call,
                               Thread thread) const noexcept;
    template <class Ext> [[nodiscard]] const Ext* fetch(const char* id) const noexcept;

    void logNow(clap_log_severity severity, const char* message) const noexcept;

    const clap_host_t* host_;
    std::thread::id mainThread_; // set by init; until then nothing is deferred
    mutable DeferredLog deferred_;
    const clap_host_log_t* log_ = nullptr;
    const clap_host_thread_check_t* threadCheck_ = nullptr;
    const clap_host_params_t* params_ = nullptr;
    const clap_host_state_t* state_ = nullptr;
    const clap_host_latency_t* latency_ = nullptr;
    const clap_host_tail_t* tail_ = nullptr;
    const clap_host_gui_t* gui_ = nullptr;
    const clap_host_preset_load_t* presetLoad_ = nullptr;
    const clap_host_timer_support_t* timerSupport_ = nullptr;
    const clap_host_posix_fd_support_t* posixFd_ = nullptr;
};

} // namespace clap::helpers
