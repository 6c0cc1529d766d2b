/*
 * Builds the CLAP host record and the fixed extension tables a plug-in may ask for. Each callback
 * finds its HeadlessHost again through host_data, which the constructor sets to this. It then
 * raises an atomic flag, stores a message or prints a note, and the loops that read those flags do
 * the answering. getExtension matches built-in tables first, then moreExtensions, then the
 * editor's lookup.
 */
#include "tools/headless/HeadlessHost.h"

#include "tools/headless/EditorHost.h"

#include <cstdio>
#include <cstring>

namespace zvhost {
namespace {

const char* severityName(clap_log_severity s) {
    switch (s) {
    case CLAP_LOG_DEBUG:
        return "debug";
    case CLAP_LOG_INFO:
        return "info";
    case CLAP_LOG_WARNING:
        return "warning";
    case CLAP_LOG_ERROR:
        return "error";
    case CLAP_LOG_FATAL:
        return "fatal";
    case CLAP_LOG_HOST_MISBEHAVING:
        return "host misbehaving";
    case CLAP_LOG_PLUGIN_MISBEHAVING:
        return "plug-in misbehaving";
    default:
        return "log";
    }
}

// Valid only for a clap_host_t built by HeadlessHost, whose host_data points back at its owner.
HeadlessHost& hostOf(const clap_host_t* h) {
    return *static_cast<HeadlessHost*>(h->host_data);
}

void logMessage(const clap_host_t* h, clap_log_severity s, const char* msg) {
    ++hostOf(h).logCount;
    // Only an error-severity message beginning with kNotSaved marks unsaved changes; the same text
    // at another severity is only printed.
    if (s == CLAP_LOG_ERROR && msg && std::string_view(msg).starts_with(HeadlessHost::kNotSaved))
        hostOf(h).changesNotSaved = true;
    std::fprintf(stderr, "[plug-in %s] %s\n", severityName(s), msg ? msg : "");
}

// Silent unless verbose, so the callbacks that only call this record nothing.
void note(const clap_host_t* h, const char* what) {
    if (hostOf(h).verbose) std::fprintf(stderr, "[host] plug-in %s\n", what);
}

constexpr clap_host_log_t kLog{logMessage};
constexpr clap_host_params_t kParams{
    [](const clap_host_t* h, clap_param_rescan_flags) { note(h, "asked for a parameter rescan"); },
    [](const clap_host_t* h, clap_id, clap_param_clear_flags) { note(h, "cleared a parameter"); },
    [](const clap_host_t* h) {
        note(h, "asked for a parameter flush");
        hostOf(h).flushRequested = true;
    }};
constexpr clap_host_state_t kState{[](const clap_host_t* h) { hostOf(h).stateDirty = true; }};
constexpr clap_host_latency_t kLatency{
    [](const clap_host_t* h) { hostOf(h).latencyChanged = true; }};
constexpr clap_host_tail_t kTail{[](const clap_host_t* h) { note(h, "changed its tail"); }};
// Answers false for every rescan flag asked about; a rescan itself is only noted.
constexpr clap_host_audio_ports_t kAudioPorts{
    [](const clap_host_t*, uint32_t) { return false; },
    [](const clap_host_t* h, uint32_t) { note(h, "rescanned its audio ports"); }};
// Only the message of a failed preset load is kept, replacing the previous one; a null message
// leaves it empty.
constexpr clap_host_preset_load_t kPresetLoad{
    [](const clap_host_t* h, uint32_t, const char*, const char*, int32_t, const char* msg) {
        hostOf(h).presetError = msg ? msg : "";
    },
    [](const clap_host_t* h, uint32_t, const char*, const char*) { note(h, "loaded a preset"); }};
constexpr clap_host_note_ports_t kNotePorts{
    [](const clap_host_t*) -> uint32_t { return CLAP_NOTE_DIALECT_CLAP | CLAP_NOTE_DIALECT_MIDI; },
    [](const clap_host_t* h, uint32_t) { note(h, "rescanned its note ports"); }};

} // namespace

// The lambdas fill request_restart, request_process (ignored) and request_callback, in
// clap_host_t's field order after get_extension.
HeadlessHost::HeadlessHost(const char* name)
    : host_{CLAP_VERSION_INIT,
            this,
            name,
            "Ostrova",
            "",
            "1.0.0",
            &HeadlessHost::getExtension,
            [](const clap_host_t* h) { hostOf(h).restartRequested = true; },
            [](const clap_host_t*) {},
            [](const clap_host_t* h) { hostOf(h).callbackRequested = true; }} {}

const void* HeadlessHost::getExtension(const clap_host_t* h, const char* id) noexcept {
    // is_main_thread is the exact negation of is_audio_thread, so every call falls in exactly one
    // role.
    static const clap_host_thread_check_t kThreadCheck{
        [](const clap_host_t* host) { return !self(host).onAudioThread(); },
        [](const clap_host_t* host) { return self(host).onAudioThread(); }};
    if (!h || !id) return nullptr;
    const auto is = [id](const char* name) { return std::strcmp(id, name) == 0; };
    if (is(CLAP_EXT_LOG)) return &kLog;
    if (is(CLAP_EXT_THREAD_CHECK)) return &kThreadCheck;
    if (is(CLAP_EXT_PARAMS)) return &kParams;
    if (is(CLAP_EXT_STATE)) return &kState;
    if (is(CLAP_EXT_LATENCY)) return &kLatency;
    if (is(CLAP_EXT_TAIL)) return &kTail;
    if (is(CLAP_EXT_AUDIO_PORTS)) return &kAudioPorts;
    if (is(CLAP_EXT_NOTE_PORTS)) return &kNotePorts;
    if (is(CLAP_EXT_PRESET_LOAD)) return &kPresetLoad;
    // Built-in tables win over moreExtensions for the same id, and the editor is asked only when
    // both editor and editorExtension are set.
    if (self(h).moreExtensions) {
        if (const void* more = self(h).moreExtensions(id)) return more;
    }
    if (self(h).editor && self(h).editorExtension) return self(h).editorExtension(id);
    return nullptr;
}

} // namespace zvhost
