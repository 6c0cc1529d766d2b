// The X11 side of an ApplicationWindow; internal to the kit.
#pragma once

#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/ui/event_timer.h"
#include "platform/gui/ui/window_port.h"

#include <X11/Xlib.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>

namespace kit {
class ApplicationWindow;
}

namespace kit::detail {

/// Native pixels per logical pixel on `display`: its Xft.dpi resource over 96 dpi, 1 when unset.
[[nodiscard]] float displayScaleOf(Display* display);

/// A connection to the display whose loss ends nothing: while it is open, the process's X error
/// and I/O error handlers are the kit's, which answer for it (and leave other connections to the
/// handlers they replaced), and its exit handler returns, where Xlib's own ends the process.
/// Null without a display. Every connection of the kit is one; closeConnection closes it.
[[nodiscard]] Display* openConnection();
void closeConnection(Display* display);

/// Called when a connection of the kit breaks (killed, or the display gone), before its window
/// closes; null for none.
void setConnectionLossListener(void (*listener)());

/// Whether a window could be opened: a display to connect to, with a usable visual.
[[nodiscard]] bool canOpenWindow();

/// How many BadWindow and BadDrawable errors on our connections were recorded and ignored
/// (the host destroyed the window holding ours first).
[[nodiscard]] int ignoredWindowErrors();

/// One X connection and one window showing an ApplicationWindow's frame tree.
class X11Window final : public WindowPort {
public:
    /// Connects and creates the window (a child of `parent`, or top-level when it is 0); null
    /// when there is no display or no usable visual.
    static std::unique_ptr<X11Window> open(ApplicationWindow& owner, std::uint64_t parent);
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    [[nodiscard]] int fd() const { return ConnectionNumber(display_); }
    [[nodiscard]] Window handle() const { return window_; }
    [[nodiscard]] float scale() const { return scale_; }
    [[nodiscard]] int width() const { return width_; }
    [[nodiscard]] int height() const { return height_; }
    [[nodiscard]] const Bitmap& surface() const { return surface_; }
    /// The window's top-left corner on the root window, in its pixels.
    [[nodiscard]] Point screenPosition() const;
    /// The usable part of the screen the window's top-left corner is on (workAreaAt).
    [[nodiscard]] Bounds workArea() const;
    /// False once the user asked to close the window.
    [[nodiscard]] bool closeRequested() const { return closeRequested_; }
    /// Stops handling further waiting events; the owner closes once the dispatch returns.
    void requestClose() { closeRequested_ = true; }

    void processPendingEvents();
    void processQueuedEvents();
    /// Gives back the window and what it drew with, keeping the connection: a child window's
    /// host watches the connection's descriptor until it learns that the window closed.
    void releaseWindow();
    /// Reads and drops what waits on the connection, so that its descriptor goes quiet.
    void dropPendingEvents();
    /// Sends the requests made since the last flush; nothing (no I/O at all) when there are none,
    /// so an idle window costs its host's timer no system call.
    void flush();
    void resize(int width, int height);
    void applyTitle();
    void applyClass();
    void applySizeHints();
    void applyBackground();

    // WindowPort
    void redrawRequested() override;
    void showCursor(MouseCursor cursor, bool visible) override;
    void setRelativeMouseMode(bool relative) override;
    void keyboardFocusRequested() override;
    [[nodiscard]] std::string clipboardText() override;
    void setClipboardText(const std::string& text) override;
    /// Whether a clipboard manager holds the CLIPBOARD_MANAGER selection of the display.
    [[nodiscard]] bool hasClipboardManager() const;

private:
    X11Window(ApplicationWindow& owner, Display* display);
    bool create(std::uint64_t parent);
    /// Xlib's exit handler of our connection, called after the kit's I/O error handler: a broken
    /// connection (killed, or the X server gone) closes the window, as its destruction by another
    /// program does, and ends nothing else. It returns, so Xlib does not end the process, and our
    /// later calls on the connection return at once.
    static void connectionLost(Display* display, void* window);
    /// Handles the events read before the connection was lost: what the user did is theirs.
    void processEventsReadBeforeLoss();
    void handle(XEvent& event);
    void handleButton(const XButtonEvent& event, bool press);
    void handleMotion(XMotionEvent event);
    void handleKey(XKeyEvent& event, bool press);
    void handleConfigure(const XConfigureEvent& event);
    void handleSelectionRequest(const XSelectionRequestEvent& request);
    /// Writes the owned text into `property` of `requestor` as `target`; false for a target
    /// other than TARGETS or a text type, or text too large for one property.
    bool convertClipboard(Window requestor, Atom target, Atom property);
    /// Answers a MULTIPLE request: each pair of its property converted, or its property set
    /// to None. False when the pairs cannot be read.
    bool convertMultiple(Window requestor, Atom property);
    /// Before the window goes: asks a running clipboard manager to save what the window owns
    /// on the clipboard, and serves its requests until it confirms or the wait ends.
    void handOverClipboard();
    void paint();
    void putRect(int x, int y, int width, int height);
    [[nodiscard]] Point logical(int x, int y) const;
    [[nodiscard]] Cursor cursorFor(MouseCursor cursor);
    /// Waits (up to the deadline) for an event of `type` on the window; false on timeout.
    bool waitForEvent(int type, XEvent& event, std::int64_t deadlineMs);
    [[nodiscard]] std::string readSelectionProperty(Atom property, Atom& type);

    ApplicationWindow& owner_;
    Display* display_ = nullptr;
    Window window_ = 0;
    Visual* visual_ = nullptr;
    Colormap colormap_ = 0;
    GC gc_ = nullptr;
    int depth_ = 0;
    float scale_ = 1.0f;
    int width_ = 0;
    int height_ = 0;
    Bitmap surface_;
    EventTimer frameTimer_;
    std::int64_t lastPaintNs_ = 0; // kit clock
    bool closeRequested_ = false;
    bool connectionLost_ = false;
    unsigned long flushedRequest_ = 0;
    unsigned long resizeRequest_ = 0; // the serial of our latest resize of the window

    std::array<Cursor, 6> cursors_{};
    Cursor invisibleCursor_ = 0;
    bool relativeMode_ = false;
    int anchorX_ = 0;
    int anchorY_ = 0;
    int pointerX_ = 0;
    int pointerY_ = 0;
    std::bitset<256> keysDown_;

    Atom wmProtocols_ = 0;
    Atom wmDeleteWindow_ = 0;
    Atom clipboard_ = 0;
    Atom utf8String_ = 0;
    Atom targets_ = 0;
    Atom incr_ = 0;
    Atom transferProperty_ = 0;
    Atom multiple_ = 0;
    Atom atomPair_ = 0;
    Atom clipboardManager_ = 0;
    Atom saveTargets_ = 0;
    std::string ownedClipboard_;
    bool ownsClipboard_ = false;
};

} // namespace kit::detail
