/*
 * Connects the synth's parts to the CLAP host's calls. The constructor reads the per-instance
 * settings and applies them to the parameter rig and tuning. It then installs the hooks through
 * which rig loads, edits and queued work reach the host. init loads the default preset and picks
 * up optional standalone devices. activate fixes rate, oversampling and buffer sizes and prepares
 * engine, controller, effects, swap fade and limiter before processing. The remaining methods
 * answer host queries, mostly by looking ids up in rig_.
 */
#include "plugin/ZorvalinthPlugin.h"

#include "core/HostText.h"
#include "core/InstanceSettings.h"
#include "core/ParameterIds.h"
#include "core/ParameterTable.h"
#include "core/TuningFileLoader.h"
#include "engine/Decimator.h"
#include "plugin/BlockWalker.h"
#include "plugin/PluginEntry.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace zorvalinth {
namespace {

constexpr const char* kProductName = "Zorvalinth";
constexpr const char* kStandaloneHostName = "CLAP-Wrapper-As-Standalone";
constexpr uint32_t kOutputLimiterParam = param::kOutputLimiter;
// Added to the first envelope's release for the tail when the output stage is not a VCA.
constexpr double kNonVcaExtraTail = 0.5;    // s
// Used when the host's rate is not finite or not above zero.
constexpr double kFallbackRate = 48000.0;   // Hz
constexpr double kMaxSampleRate = 768000.0; // Hz

// One remote-controls page: section and page names and one parameter id per slot. CLAP_INVALID_ID
// leaves a slot empty.
struct RemotePage {
    const char* section;
    const char* name;
    std::array<clap_id, CLAP_REMOTE_CONTROLS_COUNT> ids;
};

constexpr std::array<RemotePage, 7> kRemotePages{{
    {"Main",
     "Main",
     {param::kMacro1, param::kMacro2, param::kMacro3, param::kMacro4, param::kFilterFreq,
      param::kFilterQ, param::kXmod, param::kMaster}},
    {"Oscillators",
     "Freq & Level",
     {param::kFreqRatio1, param::kFreqRatio2, param::kFreqRatio3, param::kFreqRatio4,
      param::kLevel1, param::kLevel2, param::kLevel3, param::kLevel4}},
    {"Oscillators",
     "Shape",
     {param::kWarp1, param::kWarp2, param::kWarp3, param::kWarp4, param::kFold, param::kRegen,
      param::kDetune, param::kFoldMode}},
    {"Oscillators",
     "Sub, Noise, Output",
     {param::kSubLevel, param::kSubWarp, param::kNoiseLevel, param::kNoiseColor, param::kNoiseWidth,
      param::kFilterDrive, param::kLpgResponse, param::kVelocity}},
    {"Envelopes",
     "Amp Envelope",
     {param::kEgAttack1, param::kEgDecay1, param::kEgSustain1, param::kEgRelease1,
      param::kEgAtkCurve1, param::kEgFallCurve1, param::kPortamento, param::kPreFxLevel}},
    {"Envelopes",
     "Envelope 2",
     {param::kEgAttack2, param::kEgDecay2, param::kEgSustain2, param::kEgRelease2,
      param::kEgAtkCurve2, param::kEgFallCurve2, param::kEgLevel2, CLAP_INVALID_ID}},
    {"Modulation",
     "LFOs",
     {param::kLfoRate1, param::kLfoShape1, param::kLfoSkew1, param::kLfoWarp1, param::kLfoRate2,
      param::kLfoShape2, param::kLfoSkew2, param::kLfoWarp2}},
}};
// Seven table pages plus the effect-mix page, so index 7 maps to effectMixPage.
constexpr uint32_t kRemotePageCount = kRemotePages.size() + 1;

// The last page: each effect's mix, then the delay's regeneration and the reverb's time.
RemotePage effectMixPage() {
    RemotePage page{"Effects", "FX Mix", {}};
    // The ids start at zero; slot e takes effect e's mix id.
    for (int e = 0; e < kEffectCount; ++e)
        page.ids[e] = static_cast<clap_id>(param::effectMix(e));
    page.ids[6] = param::kMurlRegen;
    page.ids[7] = param::kVerbTime;
    return page;
}

} // namespace

ZorvalinthPlugin::ZorvalinthPlugin(const clap_host_t* host)
    : clap::helpers::Plugin(&PluginDescriptor, host), controller_(rig_, engine_), effects_(rig_),
      gestureLoop_(rig_) {
    channelSlide_.fill(-1.0f);
    channelWheel_.fill(-1.0f);
    settingsProblem_ = settings_.load(kProductName);
    applySettings();
    effects_.setMeters(&meters_);
    controller_.setMtsTuning(&mtsTuning_);
    // Installed after applySettings, so the settings applied above run before any hook is set.
    installHooks();
}

void ZorvalinthPlugin::installHooks() {
    // Info is rescanned only when the host has the params extension and init is not loading the
    // default preset.
    rig_.onNamesChanged = [this] {
        if (!suppressRescan_ && host().canUseParams()) host().paramsRescan(CLAP_PARAM_RESCAN_INFO);
    };
    rig_.onBeforeLoad = [this] { swapFade_.fadeOutAndWait(); };
    // After a load, the swap fade counts it, and values and info are rescanned under the same
    // conditions as for names.
    rig_.onAfterLoad = [this] {
        swapFade_.countLoad();
        if (!suppressRescan_ && host().canUseParams())
            host().paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
    };
    rig_.onStateEdited = [this] { host().stateMarkDirty(); };
    // Queued notes, gesture playback and the swap fade each ask the host for processing, so their
    // work runs even when the host is not processing.
    noteQueue_.hook = [this] { host().requestProcess(); };
    gestureLoop_.hook = [this] { host().requestProcess(); };
    swapFade_.wake = [this] { host().requestProcess(); };
}

void ZorvalinthPlugin::applySettings() {
    const int channel = settings_.getInt("midiChannel", 0);
    // Channels 0 to 16 are kept; anything else, say 17 or -1, falls back to 0.
    midiFilter_.channel.store(channel >= 0 && channel <= 16 ? channel : 0,
                              std::memory_order_relaxed);
    for (const InstanceSettingKey& row : kInstanceSettingKeys) {
        ParameterState* state = rig_.find(row.paramId);
        const int stored = settings_.getInt(row.key, -1);
        // Rows are skipped when the key is missing (read as -1) or negative, or when rig_ lacks
        // the parameter. Other rows are clamped by the descriptor before setPlain.
        if (state && stored >= 0) state->setPlain(state->descriptor->clamp(stored));
    }
    // A tuning file that no longer loads is ignored silently: the keys stay equal-tempered.
    const std::string tuningPath = settings_.getString("tunFile", "");
    if (tuningPath.empty()) return;
    // The stored path is read as UTF-8.
    TuningLoadResult loaded = loadTuningFile(std::filesystem::u8path(tuningPath));
    if (loaded.ok)
        rig_.setExternalTuning({std::move(loaded.name), tuningPath, std::move(loaded.map)});
}

// ---- lifecycle -----------------------------------------------------------------------------

bool ZorvalinthPlugin::init() {
    // The settings were read in the constructor, before the host's log was known.
    if (settingsProblem_)
        host().log(CLAP_LOG_WARNING,
                   ovclap::settingsFileWords(settings_.path(), settingsProblem_).c_str());
    // Set so that loading the default preset fires neither rescan from the hooks.
    suppressRescan_ = true;
    loadDefaultPreset();
    suppressRescan_ = false;
    skipFirstStateLoad_ = std::strcmp(host().name(), kStandaloneHostName) == 0;
    // The old device object goes before the new one is built, so a second init never holds two.
    standaloneDevices_.reset();
    standaloneDevices_ = std::make_unique<StandaloneFeatureDevices>(host().host());
    // Dropped when extension() gives null, leaving standaloneDevices_ empty.
    if (!standaloneDevices_->extension()) standaloneDevices_.reset();
    return true;
}

// Example: 1,000,000 Hz is refused, while NaN, infinity or 0 pass on to the fallback and run at
// 48000 Hz.
bool ZorvalinthPlugin::activate(double hostRate, uint32_t /*minFrames*/, uint32_t maxFrames) {
    // Buffers grow with the rate: a rate no audio interface runs at is refused, not obeyed.
    if (std::isfinite(hostRate) && hostRate > kMaxSampleRate) {
        char text[128];
        std::snprintf(text, sizeof text,
                      "Refused to activate at %.17g Hz: the highest supported rate is %.0f Hz",
                      hostRate, kMaxSampleRate);
        host().log(CLAP_LOG_ERROR, text);
        return false;
    }
    // A host that gives no usable rate gets the common studio rate rather than a division by
    // zero (or a negative buffer size) somewhere in the DSP.
    sampleRate_ = std::isfinite(hostRate) && hostRate > 0.0 ? hostRate : kFallbackRate;
    // Compared with the new factor at the end, so the host hears of a latency change only when the
    // factor moved.
    const int previous = activeOversampling_;
    activeOversampling_ = controller_.oversamplingFactor();
    meters_.sampleRate.store(sampleRate_, std::memory_order_relaxed);
    meters_.reset();
    // The engine starts without a voice: keys held by host and MIDI notes no longer sound, the
    // editor's own are struck again.
    midiActivity_.clearHeldKeys();
    restrikeUiNotes_ = true;
    maxFrames_ = maxFrames;
    // The control grid that walkBlock carries restarts at the first block's frame 0.
    controlPhase_ = 0;
    scratchLeft_.assign(maxFrames, 0.0f);
    scratchRight_.assign(maxFrames, 0.0f);
    engine_.prepare(sampleRate_, static_cast<int>(maxFrames), activeOversampling_);
    // One control step every kMaxSubBlock frames: at 48000 Hz that is 48000 / 16 = 3000 steps a
    // second.
    controller_.setControlRate(sampleRate_ / kMaxSubBlock);
    effects_.prepare(sampleRate_, kMaxSubBlock);
    swapFade_.prepare(sampleRate_);
    limiter_.prepare(sampleRate_, rig_.find(kOutputLimiterParam));
    controller_.reset();
    // The controller is reset and brought up to date at position 0 before effects read their
    // parameters.
    controller_.updateBlock(0, true);
    effects_.updateParameters();
    // The flag is set for a non-VCA output stage, and updateTail then stores the matching tail.
    tailFlag_ = !outputStageIsVca();
    updateTail();
    if (activeOversampling_ != previous) host().latencyChanged();
    return true;
}

bool ZorvalinthPlugin::startProcessing() noexcept {
    swapFade_.start();
    return true;
}

// Clears voices and held keys as activate does and marks the editor's notes for striking again.
// Buffers are not rebuilt.
void ZorvalinthPlugin::reset() noexcept {
    engine_.reset();
    midiActivity_.clearHeldKeys();
    restrikeUiNotes_ = true;
    resetControlAndEffects();
    swapFade_.restart();
}

void ZorvalinthPlugin::updateTail() noexcept {
    // For example, a 2 s release gives a 2.5 s tail on a non-VCA stage, and 2 s on a VCA.
    const double extra = outputStageIsVca() ? 0.0 : kNonVcaExtraTail;
    // Stored atomically, since tailGet loads it with relaxed order.
    tailSeconds_.store(engine_.params.env1.release + extra, std::memory_order_relaxed);
}

// ---- clap.latency, clap.tail ---------------------------------------------------------------

uint32_t ZorvalinthPlugin::latencyForFactor(int factor) noexcept {
    return static_cast<uint32_t>(dsp::Decimator::latencyFor(factor));
}

uint32_t ZorvalinthPlugin::latencyGet() const noexcept {
    return latencyForFactor(activeOversampling_);
}

uint32_t ZorvalinthPlugin::tailGet() const noexcept {
    // Example: 2.5 s at 48000 Hz floors to 120000 frames, and negative seconds count as 0.
    const double frames = std::floor(tailSeconds_.load(std::memory_order_relaxed) * sampleRate_);
    const double total = latencyGet() + (frames > 0.0 ? frames : 0.0);
    // The latency is added, and a sum past UINT32_MAX is clamped to it.
    return total >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(total);
}

// ---- clap.audio-ports, clap.note-ports -----------------------------------------------------

uint32_t ZorvalinthPlugin::audioPortsCount(bool isInput) const noexcept {
    return isInput ? 0 : 1;
}

bool ZorvalinthPlugin::audioPortsInfo(uint32_t index, bool isInput,
                                      clap_audio_port_info_t& info) const noexcept {
    if (isInput || index != 0) return false;
    info = {};
    info.id = 0;
    copyToHostBuffer(info.name, sizeof info.name, "Output");
    // Main stereo output that takes 64-bit buffers, with no in-place input pair.
    info.flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    info.in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t ZorvalinthPlugin::notePortsCount(bool isInput) const noexcept {
    return isInput ? 1 : 0;
}

bool ZorvalinthPlugin::notePortsInfo(uint32_t index, bool isInput,
                                     clap_note_port_info_t& info) const noexcept {
    if (!isInput || index != 0) return false;
    info = {};
    info.id = 0;
    // Takes CLAP note events and MIDI, preferring CLAP.
    info.supported_dialects = CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI;
    info.preferred_dialect = CLAP_NOTE_DIALECT_CLAP;
    copyToHostBuffer(info.name, sizeof info.name, "Note Input");
    return true;
}

// ---- clap.params ---------------------------------------------------------------------------

uint32_t ZorvalinthPlugin::paramsCount() const noexcept {
    return static_cast<uint32_t>(rig_.size());
}

bool ZorvalinthPlugin::paramsInfo(uint32_t index, clap_param_info_t& info) const {
    const ParameterState* state = rig_.at(index);
    if (!state) return false;
    const ParameterDescriptor& d = *state->descriptor;
    info = {};
    info.id = static_cast<clap_id>(d.id);
    info.flags = d.clapFlags();
    // The cookie is the parameter's state, cast from const for the host's pointer field.
    info.cookie = const_cast<ParameterState*>(state);
    // The name is rig_'s display name for the id, whose changes reach the host through
    // onNamesChanged.
    copyToHostBuffer(info.name, sizeof info.name, rig_.displayName(info.id));
    copyToHostBuffer(info.module, sizeof info.module, d.group);
    // Range and default go to the host in host units through toHostValue.
    info.min_value = d.toHostValue(d.minValue);
    info.max_value = d.toHostValue(d.maxValue);
    info.default_value = d.toHostValue(d.defaultValue);
    return true;
}

bool ZorvalinthPlugin::paramsValue(clap_id id, double& value) const noexcept {
    const ParameterState* state = rig_.find(id);
    if (!state) return false;
    value = state->descriptor->toHostValue(state->plain());
    return true;
}

bool ZorvalinthPlugin::paramsValueToText(clap_id id, double value, char* text,
                                         uint32_t capacity) const {
    const ParameterState* state = rig_.find(id);
    if (!state) return false;
    const ParameterDescriptor& d = *state->descriptor;
    // The host value is turned back to plain before formatting.
    copyToHostBuffer(text, capacity, d.formatValue(d.fromHostValue(value)));
    return true;
}

bool ZorvalinthPlugin::paramsTextToValue(clap_id id, const char* text, double& value) const {
    const ParameterState* state = rig_.find(id);
    double plain = 0.0;
    // On an unknown id or text that does not parse, false is returned and value is untouched.
    if (!state || !state->descriptor->parseText(text, plain)) return false;
    value = state->descriptor->toHostValue(plain);
    return true;
}

void ZorvalinthPlugin::paramsFlush(const clap_input_events_t& in,
                                   const clap_output_events_t& out) noexcept {
    // Incoming host changes are applied before outgoing events are written.
    rig_.applyHostEvents(in);
    rig_.drainHostEvents(&out);
}

// ---- clap.remote-controls, clap.voice-info -------------------------------------------------

uint32_t ZorvalinthPlugin::remoteControlsCount() const noexcept {
    return kRemotePageCount;
}

bool ZorvalinthPlugin::remoteControlsGet(uint32_t index, clap_remote_controls_page_t& out) const {
    if (index >= kRemotePageCount) return false;
    // Index 7, one past the table, builds the effect-mix page.
    const RemotePage page = index < kRemotePages.size() ? kRemotePages[index] : effectMixPage();
    out = {};
    copyToHostBuffer(out.section_name, sizeof out.section_name, page.section);
    copyToHostBuffer(out.page_name, sizeof out.page_name, page.name);
    out.page_id = index;
    out.is_for_preset = false;
    for (size_t slot = 0; slot < page.ids.size(); ++slot)
        out.param_ids[slot] = rig_.find(page.ids[slot]) ? page.ids[slot] : CLAP_INVALID_ID;
    return true;
}

bool ZorvalinthPlugin::voiceInfoGet(clap_voice_info_t& info) const noexcept {
    // Count and capacity are both the engine's fixed voice count.
    info.voice_count = dsp::VoiceEngine::kVoiceCount;
    info.voice_capacity = dsp::VoiceEngine::kVoiceCount;
    info.flags = CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES;
    return true;
}

} // namespace zorvalinth
