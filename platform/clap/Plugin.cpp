#include "platform/clap/Plugin.h"

#include <cstdio>
#include <cstring>

namespace clap::helpers {

// The C entries of clap_plugin_t and of every extension. Each one finds the object, checks the
// call and forwards it; nothing here throws.
struct PluginEntries {
    using State = Plugin::State;

    static Plugin* self(const clap_plugin_t* plugin) noexcept {
        return plugin ? static_cast<Plugin*>(plugin->plugin_data) : nullptr;
    }

    static void misuse(const Plugin& p, const char* call, const char* what) noexcept {
        char text[256];
        std::snprintf(text, sizeof text, "Host called %s %s", call, what);
        p.logHostMisbehaving(text);
    }

    // Wrong-thread calls are logged and then carried out, as the checking base does.
    static void checkMainThread(const Plugin& p, const char* call) noexcept {
        if (!p.host_.isMainThread()) misuse(p, call, "outside the main thread");
    }
    static void checkAudioThread(const Plugin& p, const char* call) noexcept {
        if (!p.host_.isAudioThread()) misuse(p, call, "outside the audio thread");
    }

    // Runs a main-thread operation; an exception becomes the fallback result and a log line.
    template <class R, class F>
    static R guarded(const Plugin& p, const char* call, R fallback, F&& body) noexcept {
        try {
            return body();
        } catch (...) {
            char text[256];
            std::snprintf(text, sizeof text, "%s failed inside the plug-in", call);
            p.host_.log(CLAP_LOG_ERROR, text);
            return fallback;
        }
    }

    // Finds the object and checks the main thread; null when the record is unusable.
    // Every main-thread entry also passes on what the audio thread logged meanwhile.
    static Plugin* mainCall(const clap_plugin_t* plugin, const char* call) noexcept {
        Plugin* p = self(plugin);
        if (!p) return p;
        p->host_.drainLog();
        checkMainThread(*p, call);
        return p;
    }

    // ---- clap_plugin ----

    static bool init(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin.init()");
        if (!p) return false;
        if (p->state() != State::Created) {
            misuse(*p, "clap_plugin.init()", "twice");
            return false;
        }
        p->host_.init();
        if (!guarded(*p, "clap_plugin.init()", false, [&] { return p->init(); })) return false;
        p->setState(State::Initialized);
        return true;
    }

    static void destroy(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin.destroy()");
        if (!p) return;
        if (p->state() == State::Processing) {
            misuse(*p, "clap_plugin.destroy()", "while processing");
            p->stopProcessing();
        }
        if (p->state() >= State::Active) {
            misuse(*p, "clap_plugin.destroy()", "while active");
            p->deactivate();
        }
        if (p->guiCreated_) {
            misuse(*p, "clap_plugin.destroy()", "with its editor open");
            p->gui()->destroy();
            p->guiCreated_ = false;
        }
        delete p;
    }

    static bool activate(const clap_plugin_t* plugin, double rate, uint32_t minFrames,
                         uint32_t maxFrames) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin.activate()");
        if (!p) return false;
        if (p->state() == State::Created) {
            misuse(*p, "clap_plugin.activate()", "before init()");
            return false;
        }
        if (p->state() != State::Initialized) {
            misuse(*p, "clap_plugin.activate()", "while already active");
            return false;
        }
        if (!guarded(*p, "clap_plugin.activate()", false,
                     [&] { return p->activate(rate, minFrames, maxFrames); }))
            return false;
        p->setState(State::Active);
        return true;
    }

    static void deactivate(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin.deactivate()");
        if (!p) return;
        if (p->state() < State::Active) {
            misuse(*p, "clap_plugin.deactivate()", "while not active");
            return;
        }
        if (p->state() == State::Processing) {
            misuse(*p, "clap_plugin.deactivate()", "while processing");
            p->stopProcessing();
        }
        p->deactivate();
        p->setState(State::Initialized);
    }

    static bool startProcessing(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return false;
        checkAudioThread(*p, "clap_plugin.start_processing()");
        if (p->state() != State::Active) {
            misuse(*p, "clap_plugin.start_processing()",
                   p->state() == State::Processing ? "while already processing"
                                                   : "while not active");
            return false;
        }
        if (!p->startProcessing()) return false;
        p->setState(State::Processing);
        return true;
    }

    static void stopProcessing(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        checkAudioThread(*p, "clap_plugin.stop_processing()");
        if (p->state() != State::Processing) {
            misuse(*p, "clap_plugin.stop_processing()", "while not processing");
            return;
        }
        p->stopProcessing();
        p->setState(State::Active);
    }

    static void reset(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        checkAudioThread(*p, "clap_plugin.reset()");
        if (p->state() < State::Active) {
            misuse(*p, "clap_plugin.reset()", "while not active");
            return;
        }
        p->reset();
    }

    static clap_process_status process(const clap_plugin_t* plugin,
                                       const clap_process_t* process) noexcept {
        Plugin* p = self(plugin);
        if (!p) return CLAP_PROCESS_ERROR;
        checkAudioThread(*p, "clap_plugin.process()");
        if (p->state() != State::Processing) {
            misuse(*p, "clap_plugin.process()", "while not processing");
            return CLAP_PROCESS_ERROR;
        }
        if (!process) {
            misuse(*p, "clap_plugin.process()", "with a null process record");
            return CLAP_PROCESS_ERROR;
        }
        return p->process(*process);
    }

    static const void* getExtension(const clap_plugin_t* plugin, const char* id) noexcept;

    static void onMainThread(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin.on_main_thread()");
        if (!p) return;
        guarded(*p, "clap_plugin.on_main_thread()", 0, [&] {
            p->onMainThread();
            if (PluginGui* gui = p->gui()) gui->onMainThread();
            return 0;
        });
    }

    // ---- extensions ----

    static uint32_t latencyGet(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_latency.get()");
        return p ? p->latencyGet() : 0;
    }

    static uint32_t tailGet(const clap_plugin_t* plugin) noexcept {
        Plugin* p = self(plugin);
        return p ? p->tailGet() : 0;
    }

    static bool stateSave(const clap_plugin_t* plugin, const clap_ostream_t* stream) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_state.save()");
        if (!p || !stream || !stream->write) return false;
        return guarded(*p, "clap_plugin_state.save()", false,
                       [&] { return p->stateSave(*stream); });
    }

    static bool stateLoad(const clap_plugin_t* plugin, const clap_istream_t* stream) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_state.load()");
        if (!p || !stream || !stream->read) return false;
        return guarded(*p, "clap_plugin_state.load()", false,
                       [&] { return p->stateLoad(*stream); });
    }

    static bool presetLoad(const clap_plugin_t* plugin, uint32_t kind, const char* location,
                           const char* key) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_preset_load.from_location()");
        if (!p) return false;
        return guarded(*p, "clap_plugin_preset_load.from_location()", false,
                       [&] { return p->presetLoadFromLocation(kind, location, key); });
    }

    static uint32_t audioPortsCount(const clap_plugin_t* plugin, bool isInput) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_audio_ports.count()");
        return p ? p->audioPortsCount(isInput) : 0;
    }

    static bool audioPortsGet(const clap_plugin_t* plugin, uint32_t index, bool isInput,
                              clap_audio_port_info_t* info) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_audio_ports.get()");
        return p && info && p->audioPortsInfo(index, isInput, *info);
    }

    static uint32_t notePortsCount(const clap_plugin_t* plugin, bool isInput) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_note_ports.count()");
        return p ? p->notePortsCount(isInput) : 0;
    }

    static bool notePortsGet(const clap_plugin_t* plugin, uint32_t index, bool isInput,
                             clap_note_port_info_t* info) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_note_ports.get()");
        return p && info && p->notePortsInfo(index, isInput, *info);
    }

    static uint32_t paramsCount(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_params.count()");
        return p ? p->paramsCount() : 0;
    }

    static bool paramsInfo(const clap_plugin_t* plugin, uint32_t index,
                           clap_param_info_t* info) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_params.get_info()");
        if (!p || !info) return false;
        return guarded(*p, "clap_plugin_params.get_info()", false,
                       [&] { return p->paramsInfo(index, *info); });
    }

    static bool paramsValue(const clap_plugin_t* plugin, clap_id id, double* value) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_params.get_value()");
        return p && value && p->paramsValue(id, *value);
    }

    static bool paramsValueToText(const clap_plugin_t* plugin, clap_id id, double value, char* text,
                                  uint32_t capacity) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_params.value_to_text()");
        if (!p || !text || capacity == 0) return false;
        return guarded(*p, "clap_plugin_params.value_to_text()", false,
                       [&] { return p->paramsValueToText(id, value, text, capacity); });
    }

    static bool paramsTextToValue(const clap_plugin_t* plugin, clap_id id, const char* text,
                                  double* value) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_params.text_to_value()");
        if (!p || !text || !value) return false;
        return guarded(*p, "clap_plugin_params.text_to_value()", false,
                       [&] { return p->paramsTextToValue(id, text, *value); });
    }

    static uint32_t emptySize(const clap_input_events_t*) noexcept { return 0; }
    static const clap_event_header_t* noEvent(const clap_input_events_t*, uint32_t) noexcept {
        return nullptr;
    }
    static bool dropEvent(const clap_output_events_t*, const clap_event_header_t*) noexcept {
        return false;
    }

    static void paramsFlush(const clap_plugin_t* plugin, const clap_input_events_t* in,
                            const clap_output_events_t* out) noexcept {
        Plugin* p = self(plugin);
        if (!p) return;
        if (p->isActive())
            checkAudioThread(*p, "clap_plugin_params.flush()");
        else
            checkMainThread(*p, "clap_plugin_params.flush()");
        static const clap_input_events_t kNoInput{nullptr, emptySize, noEvent};
        static const clap_output_events_t kNoOutput{nullptr, dropEvent};
        const bool inUsable = in && in->size && in->get;
        const bool outUsable = out && out->try_push;
        p->paramsFlush(inUsable ? *in : kNoInput, outUsable ? *out : kNoOutput);
    }

    static uint32_t remoteControlsCount(const clap_plugin_t* plugin) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_remote_controls.count()");
        return p ? p->remoteControlsCount() : 0;
    }

    static bool remoteControlsGet(const clap_plugin_t* plugin, uint32_t index,
                                  clap_remote_controls_page_t* page) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_remote_controls.get()");
        if (!p || !page) return false;
        return guarded(*p, "clap_plugin_remote_controls.get()", false,
                       [&] { return p->remoteControlsGet(index, *page); });
    }

    static bool voiceInfoGet(const clap_plugin_t* plugin, clap_voice_info_t* info) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_voice_info.get()");
        return p && info && p->voiceInfoGet(*info);
    }

    // ---- clap.gui and the main-loop hooks ----

    // The editor side for a call that needs a created editor; null (logged) otherwise.
    static PluginGui* createdGui(const clap_plugin_t* plugin, const char* call) noexcept {
        Plugin* p = mainCall(plugin, call);
        if (!p || !p->gui()) return nullptr;
        if (!p->guiCreated_) {
            misuse(*p, call, "without a created editor");
            return nullptr;
        }
        return p->gui();
    }

    static bool guiIsApiSupported(const clap_plugin_t* plugin, const char* api,
                                  bool floating) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_gui.is_api_supported()");
        return p && p->gui() && api && p->gui()->isApiSupported(api, floating);
    }

    static bool guiGetPreferredApi(const clap_plugin_t*, const char**, bool*) noexcept {
        return false;
    }

    static bool guiCreate(const clap_plugin_t* plugin, const char* api, bool floating) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_gui.create()");
        if (!p || !p->gui() || !api) return false;
        if (p->guiCreated_) {
            misuse(*p, "clap_plugin_gui.create()", "while an editor exists");
            return false;
        }
        p->guiCreated_ = guarded(*p, "clap_plugin_gui.create()", false,
                                 [&] { return p->gui()->create(api, floating); });
        return p->guiCreated_;
    }

    static void guiDestroy(const clap_plugin_t* plugin) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.destroy()");
        if (!gui) return;
        gui->destroy();
        self(plugin)->guiCreated_ = false;
    }

    static bool guiSetScale(const clap_plugin_t* plugin, double scale) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.set_scale()");
        return gui && gui->setScale(scale);
    }

    static bool guiGetSize(const clap_plugin_t* plugin, uint32_t* width,
                           uint32_t* height) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.get_size()");
        return gui && width && height && gui->getSize(*width, *height);
    }

    static bool guiCanResize(const clap_plugin_t* plugin) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.can_resize()");
        return gui && gui->canResize();
    }

    static bool guiGetResizeHints(const clap_plugin_t* plugin,
                                  clap_gui_resize_hints_t* hints) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.get_resize_hints()");
        return gui && hints && gui->getResizeHints(*hints);
    }

    static bool guiAdjustSize(const clap_plugin_t* plugin, uint32_t* width,
                              uint32_t* height) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.adjust_size()");
        return gui && width && height && gui->adjustSize(*width, *height);
    }

    static bool guiSetSize(const clap_plugin_t* plugin, uint32_t width, uint32_t height) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.set_size()");
        return gui && guarded(*self(plugin), "clap_plugin_gui.set_size()", false,
                              [&] { return gui->setSize(width, height); });
    }

    static bool guiSetParent(const clap_plugin_t* plugin, const clap_window_t* window) noexcept {
        PluginGui* gui = createdGui(plugin, "clap_plugin_gui.set_parent()");
        if (!gui) return false;
        if (!window || !window->api) {
            misuse(*self(plugin), "clap_plugin_gui.set_parent()", "without a window");
            return false;
        }
        return guarded(*self(plugin), "clap_plugin_gui.set_parent()", false,
                       [&] { return gui->setParent(*window); });
    }

    static bool guiSetTransient(const clap_plugin_t*, const clap_window_t*) noexcept {
        return false;
    }
    static void guiSuggestTitle(const clap_plugin_t*, const char*) noexcept {}
    static bool guiShow(const clap_plugin_t*) noexcept { return false; }
    static bool guiHide(const clap_plugin_t*) noexcept { return false; }

    static void onTimer(const clap_plugin_t* plugin, clap_id timerId) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_timer_support.on_timer()");
        if (!p || !p->gui()) return;
        guarded(*p, "clap_plugin_timer_support.on_timer()", 0, [&] {
            p->gui()->onTimer(timerId);
            return 0;
        });
    }

    static void onPosixFd(const clap_plugin_t* plugin, int fd,
                          clap_posix_fd_flags_t flags) noexcept {
        Plugin* p = mainCall(plugin, "clap_plugin_posix_fd_support.on_fd()");
        if (!p || !p->gui()) return;
        guarded(*p, "clap_plugin_posix_fd_support.on_fd()", 0, [&] {
            p->gui()->onPosixFd(fd, flags);
            return 0;
        });
    }

    static constexpr clap_plugin_gui_t kGui{
        guiIsApiSupported, guiGetPreferredApi, guiCreate,         guiDestroy,    guiSetScale,
        guiGetSize,        guiCanResize,       guiGetResizeHints, guiAdjustSize, guiSetSize,
        guiSetParent,      guiSetTransient,    guiSuggestTitle,   guiShow,       guiHide};
    static constexpr clap_plugin_timer_support_t kTimerSupport{onTimer};
    static constexpr clap_plugin_posix_fd_support_t kPosixFdSupport{onPosixFd};

    static constexpr clap_plugin_latency_t kLatency{latencyGet};
    static constexpr clap_plugin_tail_t kTail{tailGet};
    static constexpr clap_plugin_state_t kState{stateSave, stateLoad};
    static constexpr clap_plugin_preset_load_t kPresetLoad{presetLoad};
    static constexpr clap_plugin_audio_ports_t kAudioPorts{audioPortsCount, audioPortsGet};
    static constexpr clap_plugin_note_ports_t kNotePorts{notePortsCount, notePortsGet};
    static constexpr clap_plugin_params_t kParams{
        paramsCount, paramsInfo, paramsValue, paramsValueToText, paramsTextToValue, paramsFlush};
    static constexpr clap_plugin_remote_controls_t kRemoteControls{remoteControlsCount,
                                                                   remoteControlsGet};
    static constexpr clap_plugin_voice_info_t kVoiceInfo{voiceInfoGet};
};

const void* PluginEntries::getExtension(const clap_plugin_t* plugin, const char* id) noexcept {
    Plugin* p = self(plugin);
    if (!p || !id) return nullptr;
    const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
    if (is(CLAP_EXT_LATENCY) && p->implementsLatency()) return &kLatency;
    if (is(CLAP_EXT_TAIL) && p->implementsTail()) return &kTail;
    if (is(CLAP_EXT_STATE) && p->implementsState()) return &kState;
    if ((is(CLAP_EXT_PRESET_LOAD) || is(CLAP_EXT_PRESET_LOAD_COMPAT)) && p->implementsPresetLoad())
        return &kPresetLoad;
    if (is(CLAP_EXT_AUDIO_PORTS) && p->implementsAudioPorts()) return &kAudioPorts;
    if (is(CLAP_EXT_NOTE_PORTS) && p->implementsNotePorts()) return &kNotePorts;
    if (is(CLAP_EXT_PARAMS) && p->implementsParams()) return &kParams;
    if ((is(CLAP_EXT_REMOTE_CONTROLS) || is(CLAP_EXT_REMOTE_CONTROLS_COMPAT)) &&
        p->implementsRemoteControls())
        return &kRemoteControls;
    if (is(CLAP_EXT_VOICE_INFO) && p->implementsVoiceInfo()) return &kVoiceInfo;
    if (p->gui()) {
        if (is(CLAP_EXT_GUI)) return &kGui;
        if (is(CLAP_EXT_TIMER_SUPPORT)) return &kTimerSupport;
        if (is(CLAP_EXT_POSIX_FD_SUPPORT)) return &kPosixFdSupport;
    }
    return nullptr;
}

Plugin::Plugin(const clap_plugin_descriptor_t* descriptor, const clap_host_t* host) noexcept
    : plugin_{descriptor,
              this,
              PluginEntries::init,
              PluginEntries::destroy,
              PluginEntries::activate,
              PluginEntries::deactivate,
              PluginEntries::startProcessing,
              PluginEntries::stopProcessing,
              PluginEntries::reset,
              PluginEntries::process,
              PluginEntries::getExtension,
              PluginEntries::onMainThread},
      host_(host) {}

} // namespace clap::helpers
