#include "PluginHarness.h"

#include "platform/clap/ByteStreams.h"

namespace zvtest {

PluginHarness::PluginHarness(uint32_t maxFrames, double rate, HostOffer offer, const char* hostName)
    : host(offer, hostName) {
    object_ = new zorvalinth::ZorvalinthPlugin(host.host());
    plugin = object_->clapPlugin();
    plugin->init(plugin);
    plugin->activate(plugin, rate, 1, maxFrames);
    host.onAudioThread = true;
    plugin->start_processing(plugin);
}

void PluginHarness::reactivate(double rate, uint32_t maxFrames) {
    plugin->stop_processing(plugin);
    host.onAudioThread = false;
    plugin->deactivate(plugin);
    plugin->activate(plugin, rate, 1, maxFrames);
    host.onAudioThread = true;
    plugin->start_processing(plugin);
}

PluginHarness::~PluginHarness() {
    plugin->destroy(plugin);
}

clap_process_status PluginHarness::runPort(uint32_t frames, const Events& in,
                                           clap_audio_buffer_t& port,
                                           const clap_event_transport_t* transport) {
    out.clear();
    clap_process_t p{0, frames, transport, nullptr, &port, 0, 1, in.list(), out.list()};
    return plugin->process(plugin, &p);
}

clap_process_status PluginHarness::run(uint32_t frames, const Events& in, uint32_t channels,
                                       const clap_event_transport_t* transport) {
    buffers.assign(channels, std::vector<float>(frames, 7.0f));
    wide.clear();
    pointers_.clear();
    for (auto& b : buffers)
        pointers_.push_back(b.data());
    clap_audio_buffer_t port{pointers_.data(), nullptr, channels, 0, 0};
    return runPort(frames, in, port, transport);
}

clap_process_status PluginHarness::run64(uint32_t frames, const Events& in, uint32_t channels) {
    wide.assign(channels, std::vector<double>(frames, 7.0));
    buffers.clear();
    widePointers_.clear();
    for (auto& b : wide)
        widePointers_.push_back(b.data());
    clap_audio_buffer_t port{nullptr, widePointers_.data(), channels, 0, 0};
    return runPort(frames, in, port, nullptr);
}

std::vector<uint8_t> PluginHarness::saveState() {
    const auto* ext =
        static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    clap::helpers::ByteSink sink;
    return ext->save(plugin, sink.stream()) ? sink.bytes : std::vector<uint8_t>{};
}

bool PluginHarness::loadState(const std::vector<uint8_t>& bytes) {
    const auto* ext =
        static_cast<const clap_plugin_state_t*>(plugin->get_extension(plugin, CLAP_EXT_STATE));
    const clap::helpers::ByteSource source(bytes);
    return ext->load(plugin, source.stream());
}

bool PluginHarness::loadPreset(uint32_t kind, const char* location) {
    const auto* ext = static_cast<const clap_plugin_preset_load_t*>(
        plugin->get_extension(plugin, CLAP_EXT_PRESET_LOAD));
    return ext->from_location(plugin, kind, location, nullptr);
}

std::vector<const clap_event_note_t*> PluginHarness::noteEnds() const {
    std::vector<const clap_event_note_t*> ends;
    for (size_t i = 0; i < out.size(); ++i)
        if (out.at(i)->type == CLAP_EVENT_NOTE_END) ends.push_back(&out.as<clap_event_note_t>(i));
    return ends;
}

} // namespace zvtest
