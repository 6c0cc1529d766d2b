// A plug-in that plays silence and, destroyed, logs what it could not save at CLAP_LOG_ERROR, as
// Zorvalinth does for a change still waiting for another program's lock: what its host does then.
#include "platform/clap/ext.h"

#include <cstring>

namespace {

constexpr char kUnsaved[] =
    "not saved: /home/user/.local/share/Ostrova/Zorvalinth/Zorvalinth_globals.txt: tooltips "
    "(held by process 4242 (flock))";

const clap_plugin_descriptor_t kDescriptor{CLAP_VERSION_INIT,
                                           "com.ostrova.test.unsaved",
                                           "Unsaved",
                                           "Ostrova",
                                           "",
                                           "",
                                           "",
                                           "1.0.0",
                                           "",
                                           nullptr};

const void* noExtension(const clap_plugin_t*, const char*) {
    return nullptr;
}

void destroy(const clap_plugin_t* plugin) {
    const auto* host = static_cast<const clap_host_t*>(plugin->plugin_data);
    if (const auto* log =
            static_cast<const clap_host_log_t*>(host->get_extension(host, CLAP_EXT_LOG)))
        log->log(host, CLAP_LOG_ERROR, kUnsaved);
    delete plugin;
}

clap_process_status process(const clap_plugin_t*, const clap_process_t* p) {
    for (uint32_t i = 0; i < p->audio_outputs_count; ++i)
        for (uint32_t c = 0; c < p->audio_outputs[i].channel_count; ++c)
            std::memset(p->audio_outputs[i].data32[c], 0, p->frames_count * sizeof(float));
    return CLAP_PROCESS_CONTINUE;
}

const clap_plugin_t* create(const clap_plugin_factory_t*, const clap_host_t* host, const char* id) {
    if (std::strcmp(id, kDescriptor.id) != 0) return nullptr;
    return new clap_plugin_t{&kDescriptor,
                             const_cast<clap_host_t*>(host),
                             [](const clap_plugin_t*) { return true; },
                             &destroy,
                             [](const clap_plugin_t*, double, uint32_t, uint32_t) { return true; },
                             [](const clap_plugin_t*) {},
                             [](const clap_plugin_t*) { return true; },
                             [](const clap_plugin_t*) {},
                             [](const clap_plugin_t*) {},
                             &process,
                             &noExtension,
                             [](const clap_plugin_t*) {}};
}

const clap_plugin_factory_t kFactory{[](const clap_plugin_factory_t*) { return 1u; },
                                     [](const clap_plugin_factory_t*, uint32_t index) {
                                         return index == 0 ? &kDescriptor : nullptr;
                                     },
                                     &create};

} // namespace

extern "C" __attribute__((visibility("default"))) const clap_plugin_entry_t clap_entry{
    CLAP_VERSION_INIT, [](const char*) { return true; }, [] {},
    [](const char* id) -> const void* {
        return std::strcmp(id, CLAP_PLUGIN_FACTORY_ID) == 0 ? &kFactory : nullptr;
    }};
