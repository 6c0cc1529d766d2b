#pragma once

#include "core/GestureLoop.h"
#include "core/MeterSource.h"
#include "core/MidiActivity.h"
#include "core/MidiFilter.h"
#include "core/MtsTuning.h"
#include "core/OutputLimiter.h"
#include "core/ParameterRig.h"
#include "core/SwapFade.h"
#include "core/UiNoteQueue.h"
#include "editor/StandaloneFeatureDevices.h"
#include "engine/EffectChain.h"
#include "engine/EngineController.h"
#include "engine/VoiceEngine.h"
#include "platform/clap/Plugin.h"
#include "plugin/ZorvalinthPluginGui.h"
#include "presets/Globals.h"
#include "presets/PresetSession.h"

#include <array>
#include <atomic>
#include <filesystem>
#include <memory>
#include <vector>

namespace zorvalinth {

// The one object a host creates per plug-in instance. It owns every piece of live state of the
// instance, wires the pieces together and answers the CLAP calls that reach it through the
// checking base (which has already rejected calls in the wrong state or with bad arguments).
//
// Threads: construction, init, activation, parameter information and text, remote controls,
// latency and tail, state and preset loading on the main thread; process, start/stop processing,
// reset and parameter flush while processing on the audio thread.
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
    [[nodiscard]] const MeterSource& meters() const noexcept { return meters_; }
    [[nodiscard]] const MidiActivity& midiActivity() const noexcept { return midiActivity_; }
    [[nodiscard]] UiNoteQueue& noteQueue() noexcept { return noteQueue_; }
    [[nodiscard]] PresetSession& presetSession() noexcept { return presetSession_; }
    [[nodiscard]] GestureLoop& gestureLoop() noexcept { return gestureLoop_; }
    // The open editor, or null (tests and tools drive it headless).
    [[nodiscard]] ZorvalinthEditor* editor() const noexcept { return gui_.editor(); }
    [[nodiscard]] const MtsTuning& mtsTuning() const noexcept { return mtsTuning_; }
    // Read-only views of the sound engine for displays (levels, modulation, transport).
    [[nodiscard]] const dsp::VoiceEngine& engine() const noexcept { return engine_; }
    [[nodiscard]] const dsp::EngineController& controller() const noexcept { return controller_; }
    // The effect chain (tests compare a chain that rests with one that is kept from resting).
    [[nodiscard]] dsp::EffectChain& effectChain() noexcept { return effects_; }

protected:
    // ---- lifecycle ----
    bool init() override;
    bool activate(double hostRate, uint32_t minFrames, uint32_t maxFrames) override;
    void deactivate() noexcept override { swapFade_.stop(); }
    bool startProcessing() noexcept override;
    void stopProcessing() noexcept override { swapFade_.stop(); }
    void reset() noexcept override;
    clap_process_status process(const clap_process_t& process) noexcept override;

    // ---- clap.latency, clap.tail ----
    bool implementsLatency() const noexcept override { return true; }
    uint32_t latencyGet() const noexcept override;
    bool implementsTail() const noexcept override { return true; }
    uint32_t tailGet() const noexcept override;

    // ---- clap.state, clap.preset-load (ZorvalinthPluginLoading.cpp) ----
    bool implementsState() const noexcept override { return true; }
    // The state chunk with the gesture recorder's loop.
    bool stateSave(const clap_ostream_t& stream) override;
    // False, with the patch and the loop untouched, for a chunk that is not ours or is
    // damaged; a chunk without a loop clears the recorder as a preset without one does.
    bool stateLoad(const clap_istream_t& stream) override;
    bool implementsPresetLoad() const noexcept override { return true; }
    // The location is a file path in UTF-8.
    bool presetLoadFromLocation(uint32_t kind, const char* location, const char* key) override;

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
    bool paramsValueToText(clap_id id, double value, char* text, uint32_t capacity) const override;
    bool paramsTextToValue(clap_id id, const char* text, double& value) const override;
    void paramsFlush(const clap_input_events_t& in,
                     const clap_output_events_t& out) noexcept override;

    // ---- clap.remote-controls, clap.voice-info ----
    bool implementsRemoteControls() const noexcept override { return true; }
    uint32_t remoteControlsCount() const noexcept override;
    bool remoteControlsGet(uint32_t page, clap_remote_controls_page_t& out) const override;
    bool implementsVoiceInfo() const noexcept override { return true; }
    bool voiceInfoGet(clap_voice_info_t& info) const noexcept override;

    // ---- clap.gui, clap.timer-support, clap.posix-fd-support (ZorvalinthPluginGui.cpp) ----
    clap::helpers::PluginGui* gui() noexcept override { return &gui_; }

private:
    // Host mistakes that process reports once per instance.
    enum Fault : uint32_t {
        TooManyFrames = 1 << 0,
        UnusableOutput = 1 << 1,
        EventsOutOfOrder = 1 << 2,
        EventsPastEnd = 1 << 3,
        BadTempo = 1 << 4,
    };

    // Writes the stored instance settings into the global parameters, without host events.
    void applySettings();
    void installHooks();
    // The user's default preset, or the Init sound when there is none or it cannot be read (the
    // editor then says why); before any audio runs, so without fade, load counter or rescan.
    void loadDefaultPreset();
    // Reads a preset file into the rig and the recorder; the reason, with nothing changed, when
    // it cannot be read or is no preset.
    [[nodiscard]] std::error_code applyPreset(const std::filesystem::path& path);
    // Hands a loaded loop to the recorder without asking the host to process.
    void restoreGestures(const GestureSnapshot& loop);
    [[nodiscard]] bool outputStageIsVca() const noexcept { return engine_.params.outputStage == 0; }
    // Takes the output stage and release time the controller just gave the engine.
    void updateTail() noexcept;
    void reportOnce(Fault fault, const char* message) noexcept;

    // ---- process stages (ZorvalinthPluginProcess.cpp) ----
    // Controller, effects and meters back to their start, the patch's values read anew; what
    // reset and a patch reload share.
    void resetControlAndEffects() noexcept;
    void resetForReload() noexcept;
    // The host's transport, with a tempo that is not finite or not above 0 taken away.
    const clap_event_transport_t* saneTransport(const clap_event_transport_t* transport) noexcept;
    void setTransport(const clap_event_transport_t* transport) noexcept;
    // The gesture recorder's step for the block, at the transport the controller now holds.
    void advanceGestures(uint32_t frames) noexcept;
    // Renders frames from position on; controlStep: the sub-block starts on the control grid,
    // so control-rate state advances by one step first.
    void renderSubBlock(float* left, float* right, bool muted, bool& blockStart,
                        const clap_output_events_t* out, uint32_t position, uint32_t frames,
                        bool controlStep) noexcept;
    void sendNoteEnds(const clap_output_events_t* out, uint32_t time) noexcept;
    void afterBlock() noexcept;
    [[nodiscard]] clap_process_status continueOrSleep() const noexcept;

    // ---- note, MIDI and expression input (ZorvalinthPluginInput.cpp) ----
    void handleInputEvent(const clap_event_header_t& event) noexcept;
    void handleNoteExpression(const clap_event_note_expression_t& e) noexcept;
    void handleMidi(const clap_event_midi_t& event) noexcept;
    void handleControlChange(int port, int channel, int cc, int data) noexcept;
    void handlePressure(int port, int channel, int key, float value, bool perNote) noexcept;
    void drainUiNotes() noexcept;
    void startUiNote(int key, float velocity, bool mpe) noexcept;
    [[nodiscard]] bool isMpeChannel(int channel) const noexcept;
    void sendChannelExpressions(int noteId, int port, int channel, int key) noexcept;
    void forgetChannelExpressions(int channel) noexcept;

    // Sample rate of the last activation: the host's, or 48000 when it gave none that is finite
    // and above 0 (0 before the first activation).
    double sampleRate_ = 0.0;
    // Factor in force since the last activation.
    int activeOversampling_ = 1;
    bool tailFlag_ = false;
    // Release plus the low-pass gate's extra time in seconds, as the engine last used them;
    // written by activate and process, read by tailGet.
    std::atomic<double> tailSeconds_{0.0};
    // Last CC74 and CC1 value (0..1) per MIDI channel on an MPE member channel; -1 = none.
    std::array<float, 16> channelSlide_;
    std::array<float, 16> channelWheel_;
    ParameterRig rig_;
    dsp::VoiceEngine engine_;
    MeterSource meters_;
    MidiActivity midiActivity_;
    UiNoteQueue noteQueue_;
    // The editor's notes the engine holds, with their velocities. The engine drops every voice
    // when it is activated again (a device that stopped and came back) or reset; these are
    // struck again at the next process, so that the keys the editor shows held keep sounding.
    // Audio thread, and activate while nothing processes.
    std::array<bool, 128> uiHeld_{};
    std::array<float, 128> uiVelocity_{};
    bool restrikeUiNotes_ = false;
    MidiFilter midiFilter_;
    MtsTuning mtsTuning_;
    dsp::EngineController controller_;
    dsp::EffectChain effects_;
    GestureLoop gestureLoop_;
    SwapFade swapFade_;
    OutputLimiter limiter_;
    // Render targets for hosts that give only 64-bit outputs; sized at activation.
    std::vector<float> scratchLeft_;
    std::vector<float> scratchRight_;
    ovclap::Globals settings_;
    std::error_code settingsProblem_; // why the settings file was not read, until init logs it
    PresetSession presetSession_;
    bool suppressRescan_ = false;
    bool skipFirstStateLoad_ = false;
    // Largest frame count the host promised at activation.
    uint32_t maxFrames_ = 0;
    // Frames since the last control step, carried from block to block (see walkBlock).
    uint32_t controlPhase_ = 0;
    // Transport copy used when the host's tempo has to be dropped.
    clap_event_transport_t transport_{};
    std::atomic<uint32_t> reportedFaults_{0};
    // Last, so the editor goes before everything it shows.
    ZorvalinthPluginGui gui_{*this, host()};
    // The standalone host's device rows; null in other hosts. Goes before the editor that shows
    // them.
    std::unique_ptr<StandaloneFeatureDevices> standaloneDevices_;
};

} // namespace zorvalinth
