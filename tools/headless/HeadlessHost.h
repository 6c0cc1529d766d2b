#pragma once

#include "platform/clap/ext.h"

#include <atomic>
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace zvhost {
class EditorHost;
}

namespace zvhost {

// The host record handed to the plug-in, with the extensions a plain host offers: log,
// thread-check, params, state, latency, tail, audio-ports, note-ports and preset-load. It records
// what the plug-in asked for; the render loop runs the "audio thread" on the same OS thread, so the
// thread check answers by the role the loop is in.
class HeadlessHost {
public:
    // `name` is what the plug-in sees as the host's name.
    explicit HeadlessHost(const char* name = "zv-host");
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    [[nodiscard]] const clap_host_t* host() const noexcept { return &host_; }

    // Marks the calls in between as audio-thread calls.
    void enterAudioThread() noexcept { inAudio_ = true; }
    void leaveAudioThread() noexcept { inAudio_ = false; }
    // For a host whose audio runs on threads of its own: the thread that built this host is the
    // main thread, every other one an audio thread (calls marked as above count as audio too).
    void useAudioThreads() noexcept { threaded_ = true; }

    bool verbose = false;
    std::atomic<int> logCount{0};
    std::atomic<bool> restartRequested{false};
    std::atomic<bool> latencyChanged{false};
    std::atomic<bool> stateDirty{false};
    // Set by request_callback; the editor loop answers with on_main_thread.
    std::atomic<bool> callbackRequested{false};
    // Set by the params request_flush; the editor loop answers with a flush.
    std::atomic<bool> flushRequested{false};
    // Kept by a host that activates the plug-in while its editor runs: an active plug-in's
    // flush belongs to the audio thread, and its next process() takes what a flush would.
    std::atomic<bool> pluginActive{false};
    // Takes a flush request the main thread may answer now: none while the plug-in is active,
    // when the request waits until it is not.
    [[nodiscard]] bool takeMainThreadFlush() noexcept {
        return !pluginActive && flushRequested.exchange(false);
    }
    // Serves the editor's host extensions while zv-host shows the editor; not owned. Its
    // extensions are asked through `editorExtension`, so that a host without an editor links
    // nothing of it.
    EditorHost* editor = nullptr;
    const void* (*editorExtension)(const char* id) = nullptr;
    // Further host extensions (asked before the editor's); may be empty.
    std::function<const void*(const char* id)> moreExtensions;
    // What the plug-in said when it last could not load a preset.
    std::string presetError;
    // Set when the plug-in logged, as an error, that a change the user made was not saved (a
    // message starting with kNotSaved, which it logs at its end for each change still waiting for
    // its file): the program then ends with a failure. The message is printed as every log is.
    std::atomic<bool> changesNotSaved{false};
    static constexpr std::string_view kNotSaved = "not saved: ";

private:
    static const void* getExtension(const clap_host_t* host, const char* id) noexcept;
    [[nodiscard]] bool onAudioThread() const noexcept {
        return inAudio_ || (threaded_ && std::this_thread::get_id() != mainThread_);
    }
    static HeadlessHost& self(const clap_host_t* host) noexcept {
        return *static_cast<HeadlessHost*>(host->host_data);
    }

    clap_host_t host_;
    bool inAudio_ = false;
    bool threaded_ = false;
    std::thread::id mainThread_ = std::this_thread::get_id();
};

} // namespace zvhost
