#include "core/ZorvalinthPlugin.h"

#include "core/HostText.h"
#include "core/InstanceSettings.h"
#include "core/ParameterTable.h"
#include "core/PluginEntry.h"

#include <cmath>
#include <cstring>
#include <string>

namespace zorvalinth {
namespace {

constexpr const char* kProductName = "Zorvalinth";
constexpr const char* kStandaloneHostName = "CLAP-Wrapper-As-Standalone";
constexpr uint32_t kOversamplingParam = 1001;
constexpr uint32_t kOutputStageParam = 3000; // 0 VCA, 1 LPG Gate, 2 LPG Both
constexpr uint32_t kAmpReleaseParam = 4003;  // ms
constexpr int kVoiceCount = 8;
constexpr double kNonVcaExtraTail = 0.5; // s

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

void silenceOutputs(const clap_process_t& process) noexcept {
    if (!process.audio_outputs)
        return;
    for (uint32_t b = 0; b < process.audio_outputs_count; ++b) {
        clap_audio_buffer_t& buffer = process.audio_outputs[b];
        for (uint32_t c = 0; c < buffer.channel_count; ++c) {
            if (buffer.data32 && buffer.data32[c])
                std::memset(buffer.data32[c], 0, sizeof(float) * process.frames_count);
            else if (buffer.data64 && buffer.data64[c])
                std::memset(buffer.data64[c], 0, sizeof(double) * process.frames_count);
        }
        buffer.constant_mask = buffer.channel_count >= 64 ? ~uint64_t{0}
                                                           : (uint64_t{1} << buffer.channel_count) - 1;
    }
}

} // namespace

ZorvalinthPlugin::ZorvalinthPlugin(const clap_host_t* host)
    : clap::helpers::Plugin(&PluginDescriptor, host) {
    settings_.load(kProductName);
    applySettings();
    installHooks();
}

void ZorvalinthPlugin::installHooks() {
    rig_.onNamesChanged = [this] {
        if (!suppressRescan_ && host().canUseParams())
            host().paramsRescan(CLAP_PARAM_RESCAN_INFO);
    };
    rig_.onAfterLoad = [this] {
        if (!suppressRescan_ && host().canUseParams())
            host().paramsRescan(CLAP_PARAM_RESCAN_VALUES | CLAP_PARAM_RESCAN_INFO);
    };
    rig_.onStateEdited = [this] { host().stateMarkDirty(); };
}

void ZorvalinthPlugin::applySettings() {
    const int channel = settings_.getInt("midiChannel", 0);
    midiFilter_.channel.store(channel >= 0 && channel <= 16 ? channel : 0,
                              std::memory_order_relaxed);
    for (const InstanceSettingKey& row : kInstanceSettingKeys) {
        ParameterState* state = rig_.find(row.paramId);
        const int stored = settings_.getInt(row.key, -1);
        if (state && stored >= 0)
            state->setPlain(state->descriptor->clamp(stored));
    }
}

// ---- lifecycle -----------------------------------------------------------------------------

bool ZorvalinthPlugin::init() {
    skipFirstStateLoad_ = std::strcmp(host().name(), kStandaloneHostName) == 0;
    return true;
}

bool ZorvalinthPlugin::activate(double sampleRate, uint32_t /*minFrames*/,
                                uint32_t /*maxFrames*/) {
    sampleRate_ = sampleRate;
    const int previous = activeOversampling_;
    activeOversampling_ = oversamplingSetting();
    tailFlag_ = !outputStageIsVca();
    if (activeOversampling_ != previous)
        host().latencyChanged();
    return true;
}

clap_process_status ZorvalinthPlugin::process(const clap_process_t& process) noexcept {
    if (process.in_events && process.in_events->size && process.in_events->get)
        rig_.applyHostEvents(*process.in_events);
    silenceOutputs(process);
    rig_.drainHostEvents(process.out_events);
    return CLAP_PROCESS_SLEEP;
}

int ZorvalinthPlugin::oversamplingSetting() const noexcept {
    const ParameterState* s = rig_.find(kOversamplingParam);
    const double choice = s ? std::round(s->plain()) : 0.0;
    return 1 << static_cast<int>(choice < 0.0 ? 0.0 : std::min(choice, 3.0));
}

bool ZorvalinthPlugin::outputStageIsVca() const noexcept {
    const ParameterState* s = rig_.find(kOutputStageParam);
    return !s || std::round(s->plain()) == 0.0;
}

// ---- clap.latency, clap.tail ---------------------------------------------------------------

uint32_t ZorvalinthPlugin::latencyForFactor(int factor) noexcept {
    switch (factor) {
    case 1: return 0;
    case 2: return 32;
    case 8: return 39;
    default: return 37;
    }
}

uint32_t ZorvalinthPlugin::latencyGet() const noexcept {
    return latencyForFactor(activeOversampling_);
}

uint32_t ZorvalinthPlugin::tailGet() const noexcept {
    const ParameterState* release = rig_.find(kAmpReleaseParam);
    const double releaseSeconds = release ? release->plain() / 1000.0 : 0.0;
    const double extra = outputStageIsVca() ? 0.0 : kNonVcaExtraTail;
    const double frames = std::floor((releaseSeconds + extra) * sampleRate_);
    const double total = latencyGet() + (frames > 0.0 ? frames : 0.0);
    return total >= double(UINT32_MAX) ? UINT32_MAX : static_cast<uint32_t>(total);
}

// ---- clap.audio-ports, clap.note-ports -----------------------------------------------------

uint32_t ZorvalinthPlugin::audioPortsCount(bool isInput) const noexcept { return isInput ? 0 : 1; }

bool ZorvalinthPlugin::audioPortsInfo(uint32_t index, bool isInput,
                                      clap_audio_port_info_t& info) const noexcept {
    if (isInput || index != 0)
        return false;
    info = {};
    info.id = 0;
    copyToHostBuffer(info.name, sizeof info.name, "Output");
    info.flags = CLAP_AUDIO_PORT_IS_MAIN | CLAP_AUDIO_PORT_SUPPORTS_64BITS;
    info.channel_count = 2;
    info.port_type = CLAP_PORT_STEREO;
    info.in_place_pair = CLAP_INVALID_ID;
    return true;
}

uint32_t ZorvalinthPlugin::notePortsCount(bool isInput) const noexcept { return isInput ? 1 : 0; }

bool ZorvalinthPlugin::notePortsInfo(uint32_t index, bool isInput,
                                     clap_note_port_info_t& info) const noexcept {
    if (!isInput || index != 0)
        return false;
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
    if (!state)
        return false;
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
    if (!state)
        return false;
    value = state->descriptor->toHostValue(state->plain());
    return true;
}

bool ZorvalinthPlugin::paramsValueToText(clap_id id, double value, char* text,
                                         uint32_t capacity) const {
    const ParameterState* state = rig_.find(id);
    if (!state)
        return false;
    const ParameterDescriptor& d = *state->descriptor;
    copyToHostBuffer(text, capacity, d.formatValue(d.fromHostValue(value)));
    return true;
}

bool ZorvalinthPlugin::paramsTextToValue(clap_id id, const char* text, double& value) const {
    const ParameterState* state = rig_.find(id);
    double plain = 0.0;
    if (!state || !state->descriptor->parseText(text, plain))
        return false;
    value = state->descriptor->toHostValue(plain);
    return true;
}

void ZorvalinthPlugin::paramsFlush(const clap_input_events_t& in,
                                   const clap_output_events_t& out) noexcept {
    rig_.applyHostEvents(in);
    rig_.drainHostEvents(&out);
}

// ---- clap.remote-controls, clap.voice-info -------------------------------------------------

uint32_t ZorvalinthPlugin::remoteControlsCount() const noexcept { return kRemotePageCount; }

bool ZorvalinthPlugin::remoteControlsGet(uint32_t index, clap_remote_controls_page_t& out) const {
    if (index >= kRemotePageCount)
        return false;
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
    info.voice_count = kVoiceCount;
    info.voice_capacity = kVoiceCount;
    info.flags = CLAP_VOICE_INFO_SUPPORTS_OVERLAPPING_NOTES;
    return true;
}

} // namespace zorvalinth
