#include "core/ZorvalinthPlugin.h"

#include "core/BlockWalker.h"
#include "core/HostText.h"
#include "core/InstanceSettings.h"
#include "core/ParameterTable.h"
#include "core/PluginEntry.h"
#include "core/TuningFileLoader.h"

#include <cmath>
#include <cstring>
#include <string>

namespace zorvalinth {
namespace {

constexpr const char* kProductName = "Zorvalinth";
constexpr const char* kStandaloneHostName = "CLAP-Wrapper-As-Standalone";
constexpr uint32_t kOutputLimiterParam = 1013;
constexpr double kNonVcaExtraTail = 0.5;  // s
constexpr double kFallbackRate = 48000.0; // Hz

struct RemotePage {
    const char* section;
    const char* name;
    std::array<clap_id, CLAP_REMOTE_CONTROLS_COUNT> ids;
};

constexpr std::array<RemotePage, 7> kRemotePages{{
    {"Main", "Main", {6000, 6001, 6002, 6003, 3002, 3003, 2129, 1000}},
    {"Oscillators", "Freq & Level", {2000, 2016, 2032, 2048, 2001, 2017, 2033, 2049}},
    {"Oscillators", "Shape", {2002, 2018, 2034, 2050, 2134, 2152, 2131, 2133}},
    {"Oscillators", "Sub, Noise, Output", {2145, 2150, 2147, 2148, 2151, 3004, 3006, 3005}},
    {"Envelopes", "Amp Envelope", {4000, 4001, 4002, 4003, 4006, 4005, 1003, 3007}},
    {"Envelopes", "Envelope 2", {4016, 4017, 4018, 4019, 4022, 4021, 4020, CLAP_INVALID_ID}},
    {"Modulation", "LFOs", {7000, 7003, 7004, 7005, 7016, 7019, 7020, 7021}},
}};
constexpr uint32_t kRemotePageCount = kRemotePages.size() + 1;

// The last page: each effect's mix, then the delay's regeneration and the reverb's time.
RemotePage effectMixPage() {
    RemotePage page{"Effects", "FX Mix", {}};
    for (int e = 0; e < kEffectCount; ++e)
        page.ids[e] = static_cast<clap_id>(5001 + 32 * e);
    page.ids[6] = 5040;
    page.ids[7] = 5068;
    return page;
}

} // namespace

ZorvalinthPlugin::ZorvalinthPlugin(const clap_host_t* host)
    : clap::helpers::Plugin(&PluginDescriptor, host), controller_(rig_, engine_), effects_(rig_),
      gestureLoop_(rig_) {
    channelSlide_.fill(-1.0f);
    channelWheel_.fill(-1.0f);
    settings_.load(kProductName);
    applySettings();
    effects_.setMeters(&meters_);
    controller_.setMtsTuning(&mtsTuning_);
    installHooks();
}

void ZorvalinthPlugin::installHooks() {
    rig_.onNamesChanged = [this] {
        if (!suppressRescan_ && host().canUseParams()) host().paramsRescan(CLAP_PARAM_RESCAN_INFO);
    };
    rig_.onBeforeLoad = [this] { swapFade_.fadeOutAndWait(); };
    rig_.onAfterLoad = [this] {
        swapFade_.countLoad();
        if (!suppressRescan_ && host().canUseParams())
            host().paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
    };
    rig_.onStateEdited = [this] { host().stateMarkDirty(); };
    noteQueue_.hook = [this] { host().requestProcess(); };
    gestureLoop_.hook = [this] { host().requestProcess(); };
    swapFade_.wake = [this] { host().requestProcess(); };
}

void ZorvalinthPlugin::applySettings() {
    const int channel = settings_.getInt("midiChannel", 0);
    midiFilter_.channel.store(channel >= 0 && channel <= 16 ? channel : 0,
                              std::memory_order_relaxed);
    for (const InstanceSettingKey& row : kInstanceSettingKeys) {
        ParameterState* state = rig_.find(row.paramId);
        const int stored = settings_.getInt(row.key, -1);
        if (state && stored >= 0) state->setPlain(state->descriptor->clamp(stored));
    }
    // A tuning file that no longer loads is ignored silently: the keys stay equal-tempered.
    const std::string tuningPath = settings_.getString("tunFile", "");
    if (tuningPath.empty()) return;
    TuningLoadResult loaded = loadTuningFile(std::filesystem::u8path(tuningPath));
    if (loaded.ok)
        rig_.setExternalTuning({std::move(loaded.name), tuningPath, std::move(loaded.map)});
}

// ---- lifecycle -----------------------------------------------------------------------------

bool ZorvalinthPlugin::init() {
    suppressRescan_ = true;
    loadDefaultPreset();
    suppressRescan_ = false;
    skipFirstStateLoad_ = std::strcmp(host().name(), kStandaloneHostName) == 0;
    return true;
}

bool ZorvalinthPlugin::activate(double hostRate, uint32_t /*minFrames*/, uint32_t maxFrames) {
    // A host that gives no usable rate gets the common studio rate rather than a division by
    // zero (or a negative buffer size) somewhere in the DSP.
    sampleRate_ = std::isfinite(hostRate) && hostRate > 0.0 ? hostRate : kFallbackRate;
    const int previous = activeOversampling_;
    activeOversampling_ = controller_.oversamplingFactor();
    meters_.sampleRate.store(sampleRate_, std::memory_order_relaxed);
    meters_.reset();
    maxFrames_ = maxFrames;
    controlPhase_ = 0;
    scratchLeft_.assign(maxFrames, 0.0f);
    scratchRight_.assign(maxFrames, 0.0f);
    engine_.prepare(sampleRate_, static_cast<int>(maxFrames), activeOversampling_);
    controller_.setControlRate(sampleRate_ / kMaxSubBlock);
    effects_.prepare(sampleRate_, kMaxSubBlock);
    swapFade_.prepare(sampleRate_);
    limiter_.prepare(sampleRate_, rig_.find(kOutputLimiterParam));
    controller_.reset();
    controller_.updateBlock(0, true);
    effects_.updateParameters();
    tailFlag_ = !outputStageIsVca();
    updateTail();
    if (activeOversampling_ != previous) host().latencyChanged();
    return true;
}

bool ZorvalinthPlugin::startProcessing() noexcept {
    swapFade_.start();
    return true;
}

void ZorvalinthPlugin::reset() noexcept {
    engine_.reset();
    midiActivity_.clearHeldKeys();
    resetControlAndEffects();
    swapFade_.restart();
}

void ZorvalinthPlugin::updateTail() noexcept {
    const double extra = outputStageIsVca() ? 0.0 : kNonVcaExtraTail;
    tailSeconds_.store(engine_.params.env1.release + extra, std::memory_order_relaxed);
}

// ---- clap.latency, clap.tail ---------------------------------------------------------------

uint32_t ZorvalinthPlugin::latencyForFactor(int factor) noexcept {
    switch (factor) {
    case 1:
        return 0;
    case 2:
        return 32;
    case 8:
        return 39;
    default:
        return 37;
    }
}

uint32_t ZorvalinthPlugin::latencyGet() const noexcept {
    return latencyForFactor(activeOversampling_);
}

uint32_t ZorvalinthPlugin::tailGet() const noexcept {
    const double frames = std::floor(tailSeconds_.load(std::memory_order_relaxed) * sampleRate_);
    const double total = latencyGet() + (frames > 0.0 ? frames : 0.0);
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
    info.cookie = const_cast<ParameterState*>(state);
    copyToHostBuffer(info.name, sizeof info.name, rig_.displayName(info.id));
    copyToHostBuffer(info.module, sizeof info.module, d.group);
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
    copyToHostBuffer(text, capacity, d.formatValue(d.fromHostValue(value)));
    return true;
}

bool ZorvalinthPlugin::paramsTextToValue(clap_id id, const char* text, double& value) const {
    const ParameterState* state = rig_.find(id);
    double plain = 0.0;
    if (!state || !state->descriptor->parseText(text, plain)) return false;
    value = state->descriptor->toHostValue(plain);
    return true;
}

void ZorvalinthPlugin::paramsFlush(const clap_input_events_t& in,
                                   const clap_output_events_t& out) noexcept {
    rig_.applyHostEvents(in);
    rig_.drainHostEvents(&out);
}

// ---- clap.remote-controls, clap.voice-info -------------------------------------------------

uint32_t ZorvalinthPlugin::remoteControlsCount() const noexcept {
    return kRemotePageCount;
}

bool ZorvalinthPlugin::remoteControlsGet(uint32_t index, clap_remote_controls_page_t& out) const {
    if (index >= kRemotePageCount) return false;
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
    info.voice_count = dsp::VoiceEngine::kVoiceCount;
    info.voice_capacity = dsp::VoiceEngine::kVoiceCount;
    info.flags = CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES;
    return true;
}

} // namespace zorvalinth
