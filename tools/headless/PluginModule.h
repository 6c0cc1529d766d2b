#pragma once

#include "platform/clap/ext.h"

#include <string>

namespace zvhost {

// A CLAP plug-in module opened the way hosts open one: dlopen by path, look up clap_entry, check
// the CLAP version, call init with the path and ask for the plug-in factory.
class PluginModule {
public:
    PluginModule() = default;
    ~PluginModule();
    PluginModule(const PluginModule&) = delete;
    PluginModule& operator=(const PluginModule&) = delete;

    // False with `error` set when the module cannot be used.
    bool open(const std::string& path, std::string& error);
    [[nodiscard]] const clap_plugin_factory_t* factory() const noexcept { return factory_; }
    [[nodiscard]] const clap_plugin_entry_t* entry() const noexcept { return entry_; }

private:
    void* library_ = nullptr;
    const clap_plugin_entry_t* entry_ = nullptr;
    const clap_plugin_factory_t* factory_ = nullptr;
    bool initialized_ = false;
};

// Typed access to a created plug-in's extensions; a missing one is null.
struct PluginExtensions {
    explicit PluginExtensions(const clap_plugin_t* plugin);
    const clap_plugin_params_t* params;
    const clap_plugin_audio_ports_t* audioPorts;
    const clap_plugin_note_ports_t* notePorts;
    const clap_plugin_latency_t* latency;
    const clap_plugin_tail_t* tail;
    const clap_plugin_state_t* state;
    const clap_plugin_preset_load_t* presetLoad;
};

} // namespace zvhost
