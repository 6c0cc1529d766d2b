#include "tools/standalone/DeviceExtension.h"

#include "tools/standalone/StandaloneEngine.h"

#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace zvstandalone {
namespace {

StandaloneEngine* gEngine = nullptr;
// What the last count call listed: the info calls that follow read from it, so indexes stay
// those of the count.
std::vector<StandaloneEngine::Device> gDevices[3];
std::vector<int> gRates;
std::vector<int> gSizes;

template <std::size_t N> void copyText(char (&to)[N], const std::string& from) {
    const std::size_t n = std::min(from.size(), N - 1);
    std::memcpy(to, from.data(), n);
    to[n] = '\0';
}

template <std::size_t N> std::string fixedText(const char* from) {
    return from ? std::string(from, strnlen(from, N)) : std::string();
}

bool validKind(uint32_t kind) {
    return kind == ZV_SA_AUDIO_OUTPUT || kind == ZV_SA_MIDI_INPUT;
}

const clap_host_standalone_features_t kTable{
    nullptr,
    nullptr,
    [](const clap_host_t*) { return int32_t(gEngine->drivers().size()); },
    [](const clap_host_t*, uint32_t index, zv_sa_driver_info_t* out) {
        const auto drivers = gEngine->drivers();
        if (!out || index >= drivers.size()) return false;
        copyText(out->id, drivers[index].id);
        copyText(out->name, drivers[index].name);
        return true;
    },
    [](const clap_host_t*, uint32_t kind) {
        if (!validKind(kind)) return false;
        gDevices[kind] =
            kind == ZV_SA_AUDIO_OUTPUT ? gEngine->outputDevices() : gEngine->midiInputs();
        return !gDevices[kind].empty();
    },
    [](const clap_host_t*, uint32_t kind) {
        if (!validKind(kind)) return 0u;
        gDevices[kind] =
            kind == ZV_SA_AUDIO_OUTPUT ? gEngine->outputDevices() : gEngine->midiInputs();
        return uint32_t(gDevices[kind].size());
    },
    [](const clap_host_t*, uint32_t kind, uint32_t index, zv_sa_device_info_t* out) {
        if (!out || !validKind(kind) || index >= gDevices[kind].size()) return false;
        const auto& d = gDevices[kind][index];
        copyText(out->id, d.name);
        copyText(out->name, d.name);
        out->channel_count = d.channels;
        out->flags = (d.inUse ? ZV_SA_DEVICE_IN_USE : 0) | (d.missing ? ZV_SA_DEVICE_MISSING : 0);
        return true;
    },
    [](const clap_host_t*, const char* device, uint32_t) {
        gRates = gEngine->sampleRates(fixedText<1024>(device));
        return int32_t(gRates.size());
    },
    [](const clap_host_t*, uint32_t index) { return index < gRates.size() ? gRates[index] : 0; },
    [](const clap_host_t*, const char*, uint32_t) {
        gSizes = gEngine->bufferSizes();
        return int32_t(gSizes.size());
    },
    [](const clap_host_t*, uint32_t index) { return index < gSizes.size() ? gSizes[index] : 0; },
    [](const clap_host_t*, zv_sa_audio_state_t* out) {
        if (!out) return false;
        const StandaloneEngine::State s = gEngine->state();
        out->opening = s.opening;
        out->running = s.running;
        copyText(out->driver_id, s.driver);
        out->sample_rate = s.sampleRate;
        out->buffer_size = s.bufferSize;
        out->first_output_channel = s.firstChannel;
        copyText(out->message, s.status());
        return true;
    },
    nullptr,
    nullptr,
    [](const clap_host_t*, uint32_t kind) { return kind == ZV_SA_MIDI_INPUT; },
    [](const clap_host_t*, const zv_sa_audio_request_t* request) {
        if (!request) return false;
        StandaloneSettings wanted;
        wanted.driver = fixedText<256>(request->driver_id);
        wanted.output = fixedText<1024>(request->output_device_id);
        wanted.sampleRate = request->sample_rate;
        wanted.bufferSize = request->buffer_size;
        wanted.firstChannel = request->first_output_channel;
        return gEngine->requestAudio(wanted);
    },
    [](const clap_host_t*, uint32_t kind, const char* const* ids, uint32_t count, bool all) {
        if (kind != ZV_SA_MIDI_INPUT) return;
        if (all || !ids || count == 0 || !ids[0])
            gEngine->selectMidi(std::nullopt);
        else
            gEngine->selectMidi(fixedText<1024>(ids[0]));
    },
    nullptr,
    nullptr,
    [](const clap_host_t*) { return true; }};

} // namespace

const clap_host_standalone_features_t* deviceExtension(StandaloneEngine& engine) {
    gEngine = &engine;
    return &kTable;
}

} // namespace zvstandalone
