#pragma once

#include "platform/clap/ext.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/window/window_program.h"

#include <poll.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zvhost {

class HeadlessHost;

// What zv-host offers a plug-in's editor, as a Linux desktop host does: the GUI host extension,
// timer-support and posix-fd-support, and a main loop that polls the registered descriptors and
// fires the registered timers on this (the main) thread. It opens a top-level X11 window of its
// own, in which the plug-in embeds its editor, as a window of the program's run: the run's end
// (a signal, a lost display) ends the loop as a close of the window does.
class EditorHost {
public:
    EditorHost(HeadlessHost& host, kit::WindowProgram& program);
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;

    // The host extensions served here (gui, timer-support, posix-fd-support); null for others.
    [[nodiscard]] static const void* extension(const char* id) noexcept;

    // Creates the plug-in's editor, sized `width` x `height` pixels when both are above 0 (the
    // plug-in adjusts them to its shape), and embeds it in a window of ours. False, with `error`
    // set, when the plug-in has no editor or there is no display.
    bool open(const clap_plugin_t* plugin, int width, int height, std::string& error);
    // Called on every turn of the main loop (after timers and callbacks); may be empty.
    std::function<void()> onIdle;
    // Our window's title.
    std::string title = "zv-host editor";

    // Our window is gone: the user closed it, another program destroyed it, or its connection
    // was lost.
    [[nodiscard]] bool closed() const noexcept { return closed_; }
    // Runs the main loop until the window is closed, the program's run stops or stop() is called
    // (runForMs < 0) or for that long. A stop comes with a last turn that waits for nothing:
    // what the editor was sent before it is handled.
    void run(int runForMs);
    // Ends run() after the current turn of its loop (from onIdle, say), the window still open.
    void stop() noexcept { stopped_ = true; }
    // Our window's pixels as the X server shows them; empty, with `error` set, when the window
    // does not fit on the screen.
    [[nodiscard]] kit::Bitmap capture(std::string& error) const;
    // Destroys the editor and our window; the plug-in must have unregistered everything.
    void close();

    // What is registered now: the host's view of leaks.
    [[nodiscard]] std::size_t timerCount() const noexcept { return timers_.size(); }
    [[nodiscard]] std::size_t fdCount() const noexcept { return fds_.size(); }

private:
    struct Timer {
        clap_id id;
        std::uint32_t periodMs;
        std::int64_t dueMs;
    };
    struct Fd {
        int fd;
        clap_posix_fd_flags_t flags;
    };
    static EditorHost& self(const clap_host_t* host);
    // One turn of the main loop: waits up to `waitMs` for a descriptor, then calls what is due.
    void turn(std::int64_t waitMs);
    void handleOwnEvents();
    // Takes the parameter changes the editor made and prints them, as a host records them.
    void flushParameters();
    void resizeTo(std::uint32_t width, std::uint32_t height);
    [[nodiscard]] std::int64_t msUntilNextTimer(std::int64_t now) const;

    HeadlessHost& host_;
    kit::WindowProgram& program_;
    const clap_plugin_t* plugin_ = nullptr;
    const clap_plugin_gui_t* gui_ = nullptr;
    const clap_plugin_timer_support_t* timerSupport_ = nullptr;
    const clap_plugin_posix_fd_support_t* fdSupport_ = nullptr;
    const clap_plugin_params_t* params_ = nullptr;
    void* display_ = nullptr; // Display*, kept out of this header
    unsigned long window_ = 0;
    unsigned long deleteAtom_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
    bool created_ = false;
    std::vector<Timer> timers_;
    std::vector<Fd> fds_;
    // What one turn of the main loop polls and calls.
    std::vector<pollfd> watch_;
    std::vector<Fd> fdsCalled_;
    std::vector<Timer> timersCalled_;
    clap_id nextTimerId_ = 1;
    bool resizeRequested_ = false;
    std::uint32_t requestedWidth_ = 0;
    std::uint32_t requestedHeight_ = 0;
};

} // namespace zvhost
