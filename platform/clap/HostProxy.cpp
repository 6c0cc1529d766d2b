#include "platform/clap/HostProxy.h"

#include <cstdio>

namespace clap::helpers {

template <class Ext> const Ext* HostProxy::fetch(const char* id) const noexcept {
    if (!host_ || !host_->get_extension) return nullptr;
    return static_cast<const Ext*>(host_->get_extension(host_, id));
}

void HostProxy::init() noexcept {
    mainThread_ = std::this_thread::get_id();
    log_ = fetch<clap_host_log_t>(CLAP_EXT_LOG);
    threadCheck_ = fetch<clap_host_thread_check_t>(CLAP_EXT_THREAD_CHECK);
    params_ = fetch<clap_host_params_t>(CLAP_EXT_PARAMS);
    state_ = fetch<clap_host_state_t>(CLAP_EXT_STATE);
    latency_ = fetch<clap_host_latency_t>(CLAP_EXT_LATENCY);
    tail_ = fetch<clap_host_tail_t>(CLAP_EXT_TAIL);
    gui_ = fetch<clap_host_gui_t>(CLAP_EXT_GUI);
    presetLoad_ = fetch<clap_host_preset_load_t>(CLAP_EXT_PRESET_LOAD);
    if (!presetLoad_) presetLoad_ = fetch<clap_host_preset_load_t>(CLAP_EXT_PRESET_LOAD_COMPAT);
    timerSupport_ = fetch<clap_host_timer_support_t>(CLAP_EXT_TIMER_SUPPORT);
    posixFd_ = fetch<clap_host_posix_fd_support_t>(CLAP_EXT_POSIX_FD_SUPPORT);
}

const char* HostProxy::name() const noexcept {
    return host_ && host_->name ? host_->name : "";
}

void HostProxy::log(clap_log_severity severity, const char* message) const noexcept {
    if (!message) return;
    if (mainThread_ != std::thread::id() && std::this_thread::get_id() != mainThread_) {
        deferred_.push(severity, message);
        requestCallback();
        return;
    }
    drainLog(); // earlier lines first
    logNow(severity, message);
}

void HostProxy::drainLog() const noexcept {
    if (mainThread_ == std::thread::id() || std::this_thread::get_id() != mainThread_) return;
    deferred_.drain(
        [this](clap_log_severity severity, const char* message) { logNow(severity, message); });
}

void HostProxy::logNow(clap_log_severity severity, const char* message) const noexcept {
    if (log_ && log_->log) {
        log_->log(host_, severity, message);
        return;
    }
    std::fprintf(stderr, "%s\n", message);
}

bool HostProxy::isMainThread() const noexcept {
    if (!threadCheck_ || !threadCheck_->is_main_thread) return true;
    return threadCheck_->is_main_thread(host_);
}

bool HostProxy::isAudioThread() const noexcept {
    if (!threadCheck_ || !threadCheck_->is_audio_thread) return true;
    return threadCheck_->is_audio_thread(host_);
}

bool HostProxy::mayCall(const void* entry, const char* extName, const char* call,
                        Thread thread) const noexcept {
    if (!entry) {
        char text[128];
        std::snprintf(text, sizeof text, "%s is partially implemented", extName);
        log(CLAP_LOG_HOST_MISBEHAVING, text);
        return false;
    }
    const bool rightThread = thread == Thread::Main    ? isMainThread()
                             : thread == Thread::Audio ? isAudioThread()
                                                       : true;
    if (!rightThread) {
        char text[160];
        std::snprintf(text, sizeof text, "Plug-in called %s.%s() on the wrong thread", extName,
                      call);
        log(CLAP_LOG_PLUGIN_MISBEHAVING, text);
    }
    return true;
}

void HostProxy::paramsRescan(clap_param_rescan_flags flags) const noexcept {
    if (params_ && mayCall(reinterpret_cast<const void*>(params_->rescan), "clap_host_params",
                           "rescan", Thread::Main))
        params_->rescan(host_, flags);
}

void HostProxy::paramsRequestFlush() const noexcept {
    if (params_ && mayCall(reinterpret_cast<const void*>(params_->request_flush),
                           "clap_host_params", "request_flush", Thread::Any))
        params_->request_flush(host_);
}

void HostProxy::stateMarkDirty() const noexcept {
    if (state_ && mayCall(reinterpret_cast<const void*>(state_->mark_dirty), "clap_host_state",
                          "mark_dirty", Thread::Main))
        state_->mark_dirty(host_);
}

void HostProxy::latencyChanged() const noexcept {
    if (latency_ && mayCall(reinterpret_cast<const void*>(latency_->changed), "clap_host_latency",
                            "changed", Thread::Main))
        latency_->changed(host_);
}

void HostProxy::tailChanged() const noexcept {
    if (tail_ && mayCall(reinterpret_cast<const void*>(tail_->changed), "clap_host_tail", "changed",
                         Thread::Audio))
        tail_->changed(host_);
}

bool HostProxy::guiRequestResize(uint32_t width, uint32_t height) const noexcept {
    if (gui_ && mayCall(reinterpret_cast<const void*>(gui_->request_resize), "clap_host_gui",
                        "request_resize", Thread::Any))
        return gui_->request_resize(host_, width, height);
    return false;
}

void HostProxy::guiClosed(bool wasDestroyed) const noexcept {
    if (gui_ && mayCall(reinterpret_cast<const void*>(gui_->closed), "clap_host_gui", "closed",
                        Thread::Main))
        gui_->closed(host_, wasDestroyed);
}

bool HostProxy::registerTimer(uint32_t periodMs, clap_id& timerId) const noexcept {
    if (timerSupport_ && mayCall(reinterpret_cast<const void*>(timerSupport_->register_timer),
                                 "clap_host_timer_support", "register_timer", Thread::Main))
        return timerSupport_->register_timer(host_, periodMs, &timerId);
    return false;
}

bool HostProxy::unregisterTimer(clap_id timerId) const noexcept {
    if (timerSupport_ && mayCall(reinterpret_cast<const void*>(timerSupport_->unregister_timer),
                                 "clap_host_timer_support", "unregister_timer", Thread::Main))
        return timerSupport_->unregister_timer(host_, timerId);
    return false;
}

bool HostProxy::registerFd(int fd, clap_posix_fd_flags_t flags) const noexcept {
    if (posixFd_ && mayCall(reinterpret_cast<const void*>(posixFd_->register_fd),
                            "clap_host_posix_fd_support", "register_fd", Thread::Main))
        return posixFd_->register_fd(host_, fd, flags);
    return false;
}

bool HostProxy::unregisterFd(int fd) const noexcept {
    if (posixFd_ && mayCall(reinterpret_cast<const void*>(posixFd_->unregister_fd),
                            "clap_host_posix_fd_support", "unregister_fd", Thread::Main))
        return posixFd_->unregister_fd(host_, fd);
    return false;
}

void HostProxy::presetLoadLoaded(uint32_t kind, const char* location,
                                 const char* key) const noexcept {
    if (presetLoad_ && mayCall(reinterpret_cast<const void*>(presetLoad_->loaded),
                               "clap_host_preset_load", "loaded", Thread::Main))
        presetLoad_->loaded(host_, kind, location, key);
}

void HostProxy::presetLoadOnError(uint32_t kind, const char* location, const char* key,
                                  int32_t osError, const char* message) const noexcept {
    if (presetLoad_ && mayCall(reinterpret_cast<const void*>(presetLoad_->on_error),
                               "clap_host_preset_load", "on_error", Thread::Main))
        presetLoad_->on_error(host_, kind, location, key, osError, message);
}

void HostProxy::requestProcess() const noexcept {
    if (host_ && host_->request_process) host_->request_process(host_);
}

void HostProxy::requestCallback() const noexcept {
    if (host_ && host_->request_callback) host_->request_callback(host_);
}

void HostProxy::requestRestart() const noexcept {
    if (host_ && host_->request_restart) host_->request_restart(host_);
}

} // namespace clap::helpers
