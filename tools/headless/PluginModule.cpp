#include "tools/headless/PluginModule.h"

#include <dlfcn.h>

namespace zvhost {

PluginModule::~PluginModule() {
    if (initialized_ && entry_->deinit) entry_->deinit();
    if (library_) dlclose(library_);
}

bool PluginModule::open(const std::string& path, std::string& error) {
    // Kept mapped after dlclose: a plug-in may pull in libraries (GLib's type system among them)
    // that cannot be unloaded safely.
    // A name without a slash would send dlopen through the library search path; a path given
    // is the file there, relative to the current folder as any other.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    library_ = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library_) {
        const char* why = dlerror();
        error = why ? why : "cannot open " + path;
        return false;
    }
    entry_ = static_cast<const clap_plugin_entry_t*>(dlsym(library_, "clap_entry"));
    if (!entry_) {
        error = path + " exports no clap_entry";
        return false;
    }
    if (entry_->clap_version.major != CLAP_VERSION_MAJOR) {
        error = path + " was built for another CLAP major version";
        return false;
    }
    if (!entry_->init || !entry_->get_factory || !entry_->init(file.c_str())) {
        error = "clap_entry.init failed";
        return false;
    }
    initialized_ = true;
    factory_ =
        static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
    if (!factory_ || !factory_->get_plugin_count || !factory_->get_plugin_descriptor ||
        !factory_->create_plugin) {
        error = path + " has no usable plug-in factory";
        return false;
    }
    return true;
}

namespace {
template <class Ext> const Ext* extension(const clap_plugin_t* plugin, const char* id) {
    return static_cast<const Ext*>(plugin->get_extension(plugin, id));
}
} // namespace

PluginExtensions::PluginExtensions(const clap_plugin_t* plugin)
    : params(extension<clap_plugin_params_t>(plugin, CLAP_EXT_PARAMS)),
      audioPorts(extension<clap_plugin_audio_ports_t>(plugin, CLAP_EXT_AUDIO_PORTS)),
      notePorts(extension<clap_plugin_note_ports_t>(plugin, CLAP_EXT_NOTE_PORTS)),
      latency(extension<clap_plugin_latency_t>(plugin, CLAP_EXT_LATENCY)),
      tail(extension<clap_plugin_tail_t>(plugin, CLAP_EXT_TAIL)),
      state(extension<clap_plugin_state_t>(plugin, CLAP_EXT_STATE)),
      presetLoad(extension<clap_plugin_preset_load_t>(plugin, CLAP_EXT_PRESET_LOAD)) {
    if (!presetLoad)
        presetLoad = extension<clap_plugin_preset_load_t>(plugin, CLAP_EXT_PRESET_LOAD_COMPAT);
}

} // namespace zvhost
