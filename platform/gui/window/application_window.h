// Native X11 windows for a frame tree: a top-level application window of a program's run
// (WindowProgram), or a child window inside a plug-in host's window driven from the host's main
// loop.
#pragma once

#include "platform/gui/ui/application_editor.h"

#include <cstdint>
#include <memory>
#include <string>

namespace kit {

namespace detail {
class X11Window;
}
class WindowProgram;

/// An ApplicationEditor shown in an X11 window. The frame tree's logical size times the display
/// scale is the window's native size; redraws are paced by a 16 ms kit timer and only changed
/// rectangles are sent to the server. The kit starts no thread: whoever owns the main loop calls
/// processPendingEvents when the connection's file descriptor is readable and timerTick when the
/// next kit timer is due (WindowProgram::runEventLoop does both for a top-level window, which only
/// a WindowProgram opens; a plug-in does it from the host's posix-fd and timer support). Main
/// thread only.
class ApplicationWindow : public ApplicationEditor {
public:
    static constexpr int kFrameIntervalMs = 16;

    explicit ApplicationWindow(std::string name = "window");
    ~ApplicationWindow() override;

    // ---- Settings (before or after opening) ----
    void setTitle(std::string title);
    [[nodiscard]] const std::string& title() const { return title_; }
    /// The X11 WM_CLASS of the window.
    void setWindowClass(std::string className);
    [[nodiscard]] const std::string& windowClass() const { return windowClass_; }
    /// Keeps the width to height ratio of the current size while the user resizes a top-level
    /// window (the window manager enforces it).
    void setFixedAspectRatio(bool fixed);
    /// The kept ratio, 0 when the ratio is free.
    [[nodiscard]] float fixedAspectRatio() const { return aspectRatio_; }
    /// Smallest logical size of a top-level window.
    void setMinimumSize(float width, float height);
    /// Colour of the window before and under the frames.
    void setBackgroundColor(Color color);

    // ---- Opening ----
    /// Whether WindowProgram::show would find a display and a true-colour visual, for programs that
    /// must not start at all without a window. Connects and disconnects; opens no window.
    [[nodiscard]] static bool canShow();
    /// Opens a child window inside the X11 window `parentWindow` (an XID), at the frame's size
    /// (or the parent's size when the frame has none) and the parent's display scale.
    bool attachToParent(std::uint64_t parentWindow);
    /// Closes the native window; the event loop returns. Also when the user closes it. Called
    /// from an event handler, it takes effect when the event's dispatch has returned (isOpen is
    /// false at once). Text the window put on the clipboard is first handed to a running
    /// clipboard manager (waiting up to a second for it), so that it outlives the window.
    /// A child window closed from an event handler or by itself (a close request, destroyed by
    /// another program or with its parent) keeps its connection, whose descriptor its host
    /// watches, until this is called outside a dispatch: the descriptor is never closed under
    /// the host, and what arrives on it meanwhile is dropped.
    void close();
    /// Whether a clipboard manager runs on the window's display: what the window puts on the
    /// clipboard then stays there once it closes. False without a native window.
    [[nodiscard]] bool hasClipboardManager() const;
    [[nodiscard]] bool isOpen() const;

    // ---- Driving from a host ----
    /// The X connection's file descriptor to watch for reading, -1 when closed.
    [[nodiscard]] int connectionFd() const;
    /// Handles every event waiting on the connection.
    void processPendingEvents();
    /// Handles only the events Xlib has already read from the connection, without touching it:
    /// those leave the descriptor quiet, so a host timer picks them up cheaply.
    void processQueuedEvents();
    /// Runs the kit timers that are due (redraw pacing among them) and sends the drawing.
    void timerTick();

    /// The default screen in logical pixels (its pixels over its display scale), for choosing a
    /// first window size; empty without a display.
    [[nodiscard]] static Bounds screenBounds();
    /// The default screen's display scale (Xft.dpi / 96), 1 without a display.
    [[nodiscard]] static float screenScale();
    /// The usable part of the screen under the pointer, in native pixels of the root window:
    /// the desktop's work area (the screen less its panels) where the window manager publishes
    /// one, else the whole screen, cut to the pointer's monitor. For sizing a window before it
    /// opens; empty without a display.
    [[nodiscard]] static Bounds pointerWorkArea();
    /// The same for the monitor holding the window's top-left corner; empty while it is closed.
    [[nodiscard]] Bounds workArea() const;
    /// The window's top-left corner in native pixels of the root window; (0, 0) while closed.
    [[nodiscard]] Point screenPosition() const;

    // ---- Native size ----
    /// Native pixels per logical pixel, from the X resource Xft.dpi (96 dpi is 1).
    [[nodiscard]] float displayScale() const;
    [[nodiscard]] std::uint64_t nativeHandle() const;
    [[nodiscard]] int nativeWidth() const;
    [[nodiscard]] int nativeHeight() const;
    /// Resizes the native window; the frame tree follows at the display scale.
    void setNativeSize(int width, int height);

    /// Reads back what the window last drew (device pixels).
    [[nodiscard]] const Bitmap& surface() const;

private:
    friend class detail::X11Window;
    friend class WindowProgram;
    /// A top-level window when `parentWindow` is 0.
    bool open(std::uint64_t parentWindow);

    std::string title_;
    std::string windowClass_;
    float aspectRatio_ = 0;
    float minimumWidth_ = 0;
    float minimumHeight_ = 0;
    Color backgroundColor_{0xff202020u};
    /// Closes a window whose close was requested while its events were handled.
    void closeAsRequested();

    std::unique_ptr<detail::X11Window> native_;
    std::unique_ptr<detail::X11Window> heldConnection_; // of a child window closed by itself
    bool child_ = false;
    bool dispatching_ = false; // inside native_->processPendingEvents
};

} // namespace kit
