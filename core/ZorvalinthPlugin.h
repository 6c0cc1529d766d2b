#pragma once

#include "core/MidiFilter.h"
#include "core/ParameterRig.h"
#include "platform/clap/Plugin.h"
#include "presets/Globals.h"

#include <array>

namespace zorvalinth {

// The one object a host creates per plug-in instance. It owns every piece of live state of the
// instance, wires the pieces together and answers the CLAP calls that reach it through the
// checking base (which has already rejected calls in the wrong state or with bad arguments).
//
// Threads: construction, init, activation, parameter information and text, remote controls,
// latency and tail on the main thread; process, start/stop processing, reset and parameter
// flush while processing on the audio thread.
class ZorvalinthPlugin final : public clap::helpers::Plugin {
public:
    explicit ZorvalinthPlugin(const clap_host_t* host);
    ~ZorvalinthPlugin() override = default;

    // Latency in samples of the engine's decimator at an oversampling factor.
    [[nodiscard]] static uint32_t latencyForFactor(int factor) noexcept;

    // The records the editor receives by reference (it owns none of them). Main thread.
    [[nodiscard]] ParameterRig& rig() noexcept { return rig_; }
    [[nodiscard]] MidiFilter& midiFilter() noexcept { return midiFilter_; }
    [[nodiscard]] ovclap::Globals& settings() noexcept { return settings_; }

protected:
    // ---- lifecycle ----
    bool init() override;
    bool activate(double sampleRate, uint32_t minFrames, uint32_t maxFrames) override;
    clap_process_status process(const clap_process_t& process) noexcept override;

    // ---- clap.latency, clap.tail ----
    bool implementsLatency() const noexcept override { return true; }
    uint32_t latencyGet() const noexcept override;
    bool implementsTail() const noexcept override { return true; }
    uint32_t tailGet() const noexcept override;

    // ---- clap.audio-ports, clap.note-ports ----
    bool implementsAudioPorts() const noexcept override { return true; }
    uint32_t audioPortsCount(bool isInput) const noexcept override;
    bool audioPortsInfo(uint32_t index, bool isInput,
                        clap_audio_port_info_t& info) const noexcept override;
    bool implementsNotePorts() const noexcept override { return true; }
    uint32_t notePortsCount(bool isInput) const noexcept override;
    bool notePortsInfo(uint32_t index, bool isInput,
                       clap_note_port_info_t& info) const noexcept override;

    // ---- clap.params ----
    bool implementsParams() const noexcept override { return true; }
    uint32_t paramsCount() const noexcept override;
    bool paramsInfo(uint32_t index, clap_param_info_t& info) const override;
    bool paramsValue(clap_id id, double& value) const noexcept override;
    bool paramsValueToText(clap_id id, double value, char* text,
                           uint32_t capacity) const override;
    bool paramsTextToValue(clap_id id, const char* text, double& value) const override;
    void paramsFlush(const clap_input_events_t& in,
                     const clap_output_events_t& out) noexcept override;

    // ---- clap.remote-controls, clap.voice-info ----
    bool implementsRemoteControls() const noexcept override { return true; }
    uint32_t remoteControlsCount() const noexcept override;
    bool remoteControlsGet(uint32_t page, clap_remote_controls_page_t& out) const override;
    bool implementsVoiceInfo() const noexcept override { return true; }
    bool voiceInfoGet(clap_voice_info_t& info) const noexcept override;

private:
    // Writes the stored instance settings into the global parameters, without host events.
    void applySettings();
    void installHooks();
    // The oversampling factor the "Oversampling" parameter asks for: 1, 2, 4 or 8.
    [[nodiscard]] int oversamplingSetting() const noexcept;
    [[nodiscard]] bool outputStageIsVca() const noexcept;

    // Sample rate exactly as the host passed it to activate (0 before the first activation).
    double sampleRate_ = 0.0;
    // Factor in force since the last activation.
    int activeOversampling_ = 1;
    bool tailFlag_ = false;
    ParameterRig rig_;
    MidiFilter midiFilter_;
    ovclap::Globals settings_;
    bool suppressRescan_ = false;
    bool skipFirstStateLoad_ = false;
};

} // namespace zorvalinth
