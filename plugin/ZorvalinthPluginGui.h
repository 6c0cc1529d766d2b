#pragma once

#include "platform/clap/HostProxy.h"
#include "platform/clap/PluginGui.h"
#include "platform/gui/window/timer_descriptor.h"
#include "plugin/WaitingChangesKeeper.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <utility>

namespace zorvalinth {

class ZorvalinthEditor;
class ZorvalinthPlugin;

// The plug-in's editor hosting: answers the host's GUI calls, keeps the editor on the fixed
// 1080:750 shape within scale-dependent limits, follows scale changes from the host or the
// display, passes the editor's resize wishes to the host and remembers size and scale in the
// settings, once per resize the user makes (a grip drag as it ends, a host's resize of the shown
// window as it comes). On this platform the editor is an X11 child of the host's window, driven
// from the host's main loop: a timer descriptor, re-armed to the kit's next timer after every call,
// wakes it only when a timer is due (at the frame pace while something animates, at the tick's
// otherwise), and the X connection's descriptor brings its events. A host that refuses the timer
// descriptor drives the kit's timers from a host timer at the frame pace instead. The timer
// descriptor (or host timer) is registered in create and the connection in setParent, all given
// back in destroy: hosts walk their tables while they call onTimer and onPosixFd, so neither
// callback ever changes them (re-arming the descriptor leaves the host's table alone). A window
// that ends by itself (a close request sent to it, destroyed by another program, its connection
// killed or the display gone) tells the host at once that it is gone (the GUI extension's
// closed, which asks the host to destroy the editor), and gives its hooks back at the next
// main-thread callback if the host has not destroyed it by then, so that nothing wakes the host
// for it.
// Main thread only, except the resize hook's flag.
class ZorvalinthPluginGui final : public clap::helpers::PluginGui {
public:
    static constexpr double kAspect = 1080.0 / 750.0;

    ZorvalinthPluginGui(ZorvalinthPlugin& plugin, const clap::helpers::HostProxy& host);
    ~ZorvalinthPluginGui() override;

    [[nodiscard]] bool isApiSupported(const char* api, bool floating) const noexcept override;
    bool create(const char* api, bool floating) override;
    void destroy() noexcept override;
    bool setScale(double scale) override;
    bool getSize(uint32_t& width, uint32_t& height) override;
    [[nodiscard]] bool canResize() const noexcept override { return true; }
    bool getResizeHints(clap_gui_resize_hints_t& hints) override;
    bool adjustSize(uint32_t& width, uint32_t& height) override;
    bool setSize(uint32_t width, uint32_t height) override;
    bool setParent(const clap_window_t& window) override;
    void onTimer(clap_id timerId) override;
    void onPosixFd(int fd, clap_posix_fd_flags_t flags) override;
    void onMainThread() override;

    // Keeps a size on the 1.44 shape within lround(500 s)..lround(2000 s) pixels at the editor
    // scale s; the height follows the width.
    void constrainSize(int& width, int& height) const noexcept;
    [[nodiscard]] ZorvalinthEditor* editor() const noexcept { return editor_.get(); }
    [[nodiscard]] float editorScale() const noexcept { return editorScale_; }

private:
    void setEditorScale(float scale);
    void resizeEditor(int width, int height);
    void requestEditorResize();
    // Closes the editor, which enters what its fields hold, and gives back the host's hooks.
    void closeEditor() noexcept;
    void saveSize(int width, int height);
    // The host's size, or the editor's while the host still answers with the size it knew
    // before a display-scale change.
    void substituteEcho(int& width, int& height) const noexcept;
    [[nodiscard]] int editorWidth() const;
    [[nodiscard]] int editorHeight() const;
    void restoreStoredSize();
    // Brings a size larger than the work area of the screen the editor opens on within it, on
    // the shape (a grip past the screen's edge could never be dragged back).
    void fitScreen(int& width, int& height) const;
    // lround(500 s) and lround(2000 s) pixels at the editor scale s.
    [[nodiscard]] std::pair<int, int> widthLimits() const noexcept;
    // Whether the editor can take a size as it is: a width within the limits, a height on the
    // shape.
    [[nodiscard]] bool isEditorSize(int width, int height) const noexcept;
    void installResizeHook();
    void unwatchConnection() noexcept;
    // Ends the host's callbacks that handle the editor's events and timers.
    void afterEditorEvents();
    // After the editor's event handling: a window that ended by itself is told to the host; its
    // hooks go back later, from onMainThread, as the host's tables may not change inside its
    // callbacks. The host may destroy the editor as it is told.
    void noticeClosedWindow();
    // Registers what wakes the kit's timers: the timer descriptor, else a host timer.
    bool watchTimers();
    void unwatchTimers() noexcept;
    // Points the timer descriptor at the kit's next timer; after anything that may start one.
    void armWakeup() const noexcept;
    // Ends every call the host makes into the editor, its destruction included: re-arms the
    // wake-up and asks the host for a parameter flush while the editor's changes wait for it,
    // so that whatever the call entered reaches the host.
    void afterEditorCall() const noexcept;

    ZorvalinthPlugin& plugin_;
    const clap::helpers::HostProxy& host_;
    // Tries the changes that wait for a lock while the editor is closed; the last instance
    // of the module to go logs what was not saved.
    WaitingChangesKeeper keeper_;
    std::unique_ptr<ZorvalinthEditor> editor_;
    float editorScale_ = 1.0f;
    float hostScale_ = 0.0f; // 0: the host never set one
    int preScaleWidth_ = 0;  // 0: no display-scale change waits for the host
    int preScaleHeight_ = 0;
    std::atomic<bool> resizePending_{false};
    bool hostResizing_ = false;
    std::unique_ptr<kit::TimerDescriptor> wakeup_; // made at the first create, kept
    bool wakeupWatched_ = false;                   // registered with the host
    clap_id timerId_ = CLAP_INVALID_ID; // at the kit's frame pace when the host refused wakeup_
    int fd_ = -1;                       // the connection, registered with the host while >= 0
    bool attached_ = false;             // in the host's window, and not ended by itself
    bool windowGone_ = false;           // the window ended by itself; its hooks go back next
};

} // namespace zorvalinth
