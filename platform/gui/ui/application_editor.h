// The root frame of a window: routes its input, collects redraw requests and draws.
#pragma once

#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/ui/event_router.h"
#include "platform/gui/ui/frame.h"
#include "platform/gui/ui/redraw_region.h"
#include "platform/gui/ui/window_port.h"

#include <string>
#include <vector>

namespace kit {

/// The root of a frame tree shown in a window, or headless in tests and tools. It feeds input
/// to its frames (see EventRouter), merges their redraw requests and draws only what changed.
/// A native window (ApplicationWindow) or a test calls the handle... functions with logical
/// window coordinates. Main thread only.
class ApplicationEditor : public Frame, private FrameHost {
public:
    explicit ApplicationEditor(std::string name = "editor");
    ~ApplicationEditor() override;

    // ---- Input ----
    void handleMouseMove(Point position, int modifiers = 0);
    void handleMouseDown(Point position, int button = kMouseButtonLeft, int modifiers = 0);
    void handleMouseUp(Point position, int button = kMouseButtonLeft, int modifiers = 0);
    /// The pointer left the window.
    void handleMouseExit();
    /// Wheel notches (deltaY positive upwards, deltaX positive to the left); returns whether a
    /// frame used them.
    bool handleMouseWheel(Point position, float deltaX, float deltaY, int modifiers = 0,
                          bool precise = false, bool reversed = false);
    bool handleKeyPress(const KeyEvent& event);
    bool handleKeyRelease(const KeyEvent& event);
    /// Typed characters (UTF-8) for the focused frame.
    void handleTextInput(const std::string& text);
    /// The window lost the keyboard focus.
    void handleFocusLost();

    // ---- Drawing ----
    [[nodiscard]] bool needsRedraw() const { return !pending_.isEmpty(); }
    /// Size in device pixels: the logical size times the dpi scale, rounded.
    [[nodiscard]] int deviceWidth() const;
    [[nodiscard]] int deviceHeight() const;
    /// Colour laid under the frames wherever they are drawn again (transparent by default).
    void setBackground(Color color);
    /// Draws everything asked for since the last call into `target`; a target of another size
    /// is first resized to the device size and drawn whole, and so is everything after a size
    /// change. Nothing is drawn outside the target. Returns the device rectangles drawn.
    std::vector<PixelRect> drawPending(Bitmap& target);
    /// The whole tree drawn into a new bitmap of the device size.
    [[nodiscard]] Bitmap renderToBitmap();

    /// Connects the native window (null: headless).
    void setWindowPort(WindowPort* port);

    // ---- State a window or a test reads ----
    [[nodiscard]] MouseCursor cursor() const { return cursor_; }
    [[nodiscard]] bool isCursorVisible() const { return cursorVisible_; }
    [[nodiscard]] bool isRelativeMouseMode() const { return relativeMouseMode_; }
    [[nodiscard]] Frame* hoveredFrame() const { return router_.hovered(); }
    [[nodiscard]] Frame* pressedFrame() const { return router_.pressed(); }
    [[nodiscard]] Frame* focusedFrame() const { return router_.focused(); }

private:
    // FrameHost
    void invalidateArea(const Bounds& windowArea) override;
    void subtreeLeaving(Frame& subtree, bool dying) override;
    void keyboardFocusRequested(Frame& frame) override;
    [[nodiscard]] Frame* currentKeyboardFocus() const override { return router_.focused(); }
    void cursorRequested(MouseCursor cursor) override;
    void cursorVisibilityRequested(bool visible) override;
    void relativeMouseModeRequested(bool relative) override;
    [[nodiscard]] std::string readClipboard() override;
    void writeClipboard(const std::string& text) override;

    /// Whether the pending areas were gathered at the present device size.
    [[nodiscard]] bool pendingAtDeviceSize() const;
    /// Drops the pending areas and asks for the whole device size instead.
    void forgetPendingAreas();
    void drawRect(Bitmap& target, Canvas& canvas, const PixelRect& rect);

    EventRouter router_{*this};
    RedrawRegion pending_;
    int pendingWidth_ = 0; // the device size pending_ was gathered at
    int pendingHeight_ = 0;
    WindowPort* port_ = nullptr;
    Color background_;
    MouseCursor cursor_ = MouseCursor::Arrow;
    bool cursorVisible_ = true;
    bool relativeMouseMode_ = false;
    std::string clipboard_; // headless clipboard
};

} // namespace kit
