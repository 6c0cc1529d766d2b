#pragma once

#include "platform/clap/HostProxy.h"
#include "platform/clap/PluginGui.h"

#include <atomic>

namespace clap::helpers {

// Base of a CLAP plug-in object. It owns the clap_plugin_t record (plugin_data points back
// here), checks every host call's arguments, thread and lifecycle state, then forwards it to a
// virtual operation. Misuse is logged through the host and answered with a safe result; it never
// reaches the operations. No C++ exception leaves a host-facing entry: main-thread operations
// may throw (allocation), the entries catch and log; audio-thread operations are noexcept.
//
// An extension is offered when its implementsX() answers true. Lifecycle:
// created -> init -> (activate -> (startProcessing ... stopProcessing)* -> deactivate)* -> destroy.
class Plugin {
public:
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    [[nodiscard]] const clap_plugin_t* clapPlugin() const noexcept { return &plugin_; }

protected:
    Plugin(const clap_plugin_descriptor_t* descriptor, const clap_host_t* host) noexcept;
    virtual ~Plugin() = default;

    [[nodiscard]] HostProxy& host() noexcept { return host_; }
    [[nodiscard]] const HostProxy& host() const noexcept { return host_; }
    [[nodiscard]] bool isActive() const noexcept { return state() >= State::Active; }

    // ---- lifecycle ----
    virtual bool init() { return true; }
    virtual bool activate(double /*sampleRate*/, uint32_t /*minFrames*/, uint32_t /*maxFrames*/) {
        return true;
    }
    virtual void deactivate() noexcept {}
    virtual bool startProcessing() noexcept { return true; }
    virtual void stopProcessing() noexcept {}
    virtual void reset() noexcept {}
    virtual clap_process_status process(const clap_process_t& /*process*/) noexcept {
        return CLAP_PROCESS_SLEEP;
    }
    virtual void onMainThread() {}

    // ---- clap.latency, clap.tail ----
    [[nodiscard]] virtual bool implementsLatency() const noexcept { return false; }
    [[nodiscard]] virtual uint32_t latencyGet() const noexcept { return 0; }
    [[nodiscard]] virtual bool implementsTail() const noexcept { return false; }
    [[nodiscard]] virtual uint32_t tailGet() const noexcept { return 0; }

    // ---- clap.state, clap.preset-load ----
    [[nodiscard]] virtual bool implementsState() const noexcept { return false; }
    virtual bool stateSave(const clap_ostream_t& /*stream*/) { return false; }
    virtual bool stateLoad(const clap_istream_t& /*stream*/) { return false; }
    [[nodiscard]] virtual bool implementsPresetLoad() const noexcept { return false; }
    virtual bool presetLoadFromLocation(uint32_t /*kind*/, const char* /*location*/,
                                        const char* /*key*/) {
        return false;
    }

    // ---- clap.audio-ports, clap.note-ports ----
    [[nodiscard]] virtual bool implementsAudioPorts() const noexcept { return false; }
    [[nodiscard]] virtual uint32_t audioPortsCount(bool /*isInput*/) const noexcept { return 0; }
    virtual bool audioPortsInfo(uint32_t /*index*/, bool /*isInput*/,
                                clap_audio_port_info_t& /*info*/) const noexcept {
        return false;
    }
    [[nodiscard]] virtual bool implementsNotePorts() const noexcept { return false; }
    [[nodiscard]] virtual uint32_t notePortsCount(bool /*isInput*/) const noexcept { return 0; }
    virtual bool notePortsInfo(uint32_t /*index*/, bool /*isInput*/,
                               clap_note_port_info_t& /*info*/) const noexcept {
        return false;
    }

    // ---- clap.params ----
    [[nodiscard]] virtual bool implementsParams() const noexcept { return false; }
    [[nodiscard]] virtual uint32_t paramsCount() const noexcept { return 0; }
    virtual bool paramsInfo(uint32_t /*index*/, clap_param_info_t& /*info*/) const { return false; }
    virtual bool paramsValue(clap_id /*id*/, double& /*value*/) const noexcept { return false; }
    virtual bool paramsValueToText(clap_id /*id*/, double /*value*/, char* /*text*/,
                                   uint32_t /*capacity*/) const {
        return false;
    }
    virtual bool paramsTextToValue(clap_id /*id*/, const char* /*text*/, double& /*value*/) const {
        return false;
    }
    // Audio thread while processing, else main thread; `in` and `out` are never null here.
    virtual void paramsFlush(const clap_input_events_t& /*in*/,
                             const clap_output_events_t& /*out*/) noexcept {}

    // ---- clap.remote-controls, clap.voice-info ----
    [[nodiscard]] virtual bool implementsRemoteControls() const noexcept { return false; }
    [[nodiscard]] virtual uint32_t remoteControlsCount() const noexcept { return 0; }
    virtual bool remoteControlsGet(uint32_t /*page*/, clap_remote_controls_page_t& /*out*/) const {
        return false;
    }
    [[nodiscard]] virtual bool implementsVoiceInfo() const noexcept { return false; }
    virtual bool voiceInfoGet(clap_voice_info_t& /*info*/) const noexcept { return false; }

    // ---- clap.gui, clap.timer-support, clap.posix-fd-support ----
    // The editor side, offered with the three extensions when not null.
    [[nodiscard]] virtual PluginGui* gui() noexcept { return nullptr; }

    // Logs a host mistake with the severity hosts show as the host's fault.
    void logHostMisbehaving(const char* message) const noexcept {
        host_.log(CLAP_LOG_HOST_MISBEHAVING, message);
    }

private:
    enum class State { Created, Initialized, Active, Processing };
    friend struct PluginEntries;

    [[nodiscard]] State state() const noexcept { return state_.load(std::memory_order_acquire); }
    void setState(State s) noexcept { state_.store(s, std::memory_order_release); }

    clap_plugin_t plugin_;
    HostProxy host_;
    // Written by the main thread (activation) and the audio thread (processing).
    std::atomic<State> state_{State::Created};
    // Between a successful gui.create and gui.destroy (main thread).
    bool guiCreated_ = false;
};

} // namespace clap::helpers
