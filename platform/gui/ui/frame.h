// Frames: the retained tree the GUI is built of.
#pragma once

#include "platform/gui/graphics/canvas.h"
#include "platform/gui/graphics/geometry.h"
#include "platform/gui/ui/callback_list.h"
#include "platform/gui/ui/events.h"
#include "platform/gui/ui/palette.h"

#include <string>
#include <vector>

namespace kit {

class Frame;

/// What a frame tree needs of the object that shows it. ApplicationEditor provides it for the
/// tree below it; a tree without one (still being built, or drawn with renderFrame) simply
/// draws when asked and has no focus, cursor or clipboard.
class FrameHost {
public:
    /// Redraw this window area (logical units) at the next display frame.
    virtual void invalidateArea(const Bounds& windowArea) = 0;
    /// `subtree` leaves the showing tree: removed, hidden, or being destroyed (`dying`: its own
    /// handlers must not be called any more). Hover, capture and focus inside it are dropped.
    virtual void subtreeLeaving(Frame& subtree, bool dying) = 0;
    virtual void keyboardFocusRequested(Frame& frame) = 0;
    [[nodiscard]] virtual Frame* currentKeyboardFocus() const = 0;
    virtual void cursorRequested(MouseCursor cursor) = 0;
    virtual void cursorVisibilityRequested(bool visible) = 0;
    virtual void relativeMouseModeRequested(bool relative) = 0;
    [[nodiscard]] virtual std::string readClipboard() = 0;
    virtual void writeClipboard(const std::string& text) = 0;

protected:
    ~FrameHost() = default;
};

/// Listeners that see the mouse events of a frame and of all its descendants, after the frame
/// the event went to (MouseEvent::target) has handled it.
struct MouseListeners {
    CallbackList<void(const MouseEvent&)> enter;
    CallbackList<void(const MouseEvent&)> exit;
    CallbackList<void(const MouseEvent&)> down;
    CallbackList<void(const MouseEvent&)> up;
    CallbackList<void(const MouseEvent&)> move;
    CallbackList<void(const MouseEvent&)> drag;
};

/// A rectangle of the GUI that draws itself and takes input. Frames form a tree: a parent lists
/// its children (it does not own them) and a later child draws and hit-tests above earlier ones,
/// except that children kept on top stay above the others. Bounds are logical units relative to
/// the parent. A frame draws clipped to its own bounds; its children may draw beyond them unless
/// the frame is masked. Main thread only. Destroying a frame takes it out of its parent.
class Frame {
public:
    explicit Frame(std::string name = {});
    virtual ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // ---- Tree ----
    /// Adds `child` at the top of its siblings (below those kept on top), visible or hidden;
    /// a child of another frame moves here, a child of this one is raised. The child takes this
    /// frame's dpi scale.
    void addChild(Frame* child, bool visible = true);
    void removeChild(Frame* child);
    void removeAllChildren();
    [[nodiscard]] Frame* parent() const { return parent_; }
    /// Children in drawing order (bottom first).
    [[nodiscard]] const std::vector<Frame*>& children() const { return children_; }
    /// Keeps the frame above its siblings (popups, tooltips, drag ghosts).
    void setOnTop(bool onTop);
    [[nodiscard]] bool isOnTop() const { return onTop_; }

    // ---- Geometry ----
    void setBounds(const Bounds& bounds);
    void setBounds(float x, float y, float width, float height) {
        setBounds({x, y, width, height});
    }
    void setPosition(Point position) { setBounds(position.x, position.y, width(), height()); }
    [[nodiscard]] const Bounds& bounds() const { return bounds_; }
    /// (0, 0, width, height).
    [[nodiscard]] Bounds localBounds() const { return {0, 0, bounds_.width, bounds_.height}; }
    [[nodiscard]] float x() const { return bounds_.x; }
    [[nodiscard]] float y() const { return bounds_.y; }
    [[nodiscard]] float width() const { return bounds_.width; }
    [[nodiscard]] float height() const { return bounds_.height; }
    [[nodiscard]] Point position() const { return bounds_.position(); }
    [[nodiscard]] Point positionInWindow() const;
    [[nodiscard]] Bounds boundsInWindow() const;

    void setVisible(bool visible);
    [[nodiscard]] bool isVisible() const { return visible_; }
    /// Visible, with every ancestor visible.
    [[nodiscard]] bool isShowing() const;

    /// Device pixels per logical unit; set on the root by its window and passed down.
    void setDpiScale(float scale);
    [[nodiscard]] float dpiScale() const { return dpiScale_; }

    // ---- Drawing ----
    /// Asks for the frame to be drawn again at the next display frame. Requests are merged; one
    /// made while drawing is served by the following frame (continuous animation).
    void redraw();
    /// The same for a part of the frame only (its own coordinates), cut to what it may draw in.
    void redraw(const Bounds& area);
    /// Makes the children draw and hit-test only inside this frame (scroll viewports).
    void setMasked(bool masked);
    [[nodiscard]] bool isMasked() const { return masked_; }
    /// The area (this frame's coordinates) the frame and its visible descendants may draw in:
    /// its bounds, joined by its visible children's areas unless it is masked. A partial redraw
    /// skips the subtrees whose area it misses. Kept until something in the subtree moves,
    /// resizes, shows, hides, is added or is removed.
    [[nodiscard]] const Bounds& drawExtent() const;

    // ---- Input settings ----
    /// Mouse events pass through this frame: with `passToChildren` its children still get them,
    /// without it the whole subtree is skipped.
    void setIgnoresMouseEvents(bool ignore, bool passToChildren);
    [[nodiscard]] bool ignoresMouseEvents() const { return mouseMode_ != MouseMode::Receive; }
    void setAcceptsKeystrokes(bool accepts) { acceptsKeystrokes_ = accepts; }
    [[nodiscard]] bool acceptsKeystrokes() const { return acceptsKeystrokes_; }
    void requestKeyboardFocus();
    [[nodiscard]] bool hasKeyboardFocus() const;

    /// The deepest showing frame under `point` (this frame's coordinates) that takes mouse
    /// events, children before their parent; null when none.
    [[nodiscard]] Frame* frameAt(Point point);

    MouseListeners mouseListeners;

    // ---- Theme ----
    /// Installs a palette (not owned; it must outlive its installation) for this subtree.
    void setPalette(Palette* palette) { palette_ = palette; }
    [[nodiscard]] Palette* palette() const { return palette_; }
    /// The nearest palette entry up the tree, or `fallback`.
    [[nodiscard]] Color paletteColor(PaletteColor id, Color fallback) const;
    [[nodiscard]] float paletteValue(PaletteValue id, float fallback) const;

    // ---- Window services (ignored, or empty, without a window) ----
    void setCursor(MouseCursor cursor);
    void setCursorVisible(bool visible);
    /// Relative mode keeps the pointer where it is while drags keep reporting movement.
    void setRelativeMouseMode(bool relative);
    [[nodiscard]] std::string clipboardText();
    void setClipboardText(const std::string& text);

    // ---- Events, for subclasses ----
    virtual void draw(Canvas& canvas) { (void)canvas; }
    /// The size changed.
    virtual void resized() {}
    virtual void dpiChanged() {}
    /// The frame's own visibility flag changed.
    virtual void visibilityChanged() {}
    virtual void focusChanged(bool hasFocus, bool wasClicked) { (void)hasFocus, (void)wasClicked; }
    virtual void mouseEnter(const MouseEvent& event) { (void)event; }
    virtual void mouseExit(const MouseEvent& event) { (void)event; }
    virtual void mouseDown(const MouseEvent& event) { (void)event; }
    virtual void mouseUp(const MouseEvent& event) { (void)event; }
    virtual void mouseMove(const MouseEvent& event) { (void)event; }
    virtual void mouseDrag(const MouseEvent& event) { (void)event; }
    /// Returns whether the wheel was used; an unused wheel goes on to the parent.
    virtual bool mouseWheel(const MouseEvent& event) { return (void)event, false; }
    /// Returns whether the key was used; an unused key goes on to the parent.
    virtual bool keyPress(const KeyEvent& event) { return (void)event, false; }
    virtual bool keyRelease(const KeyEvent& event) { return (void)event, false; }
    /// Characters typed while the frame has the keyboard focus (UTF-8).
    virtual void textInput(const std::string& text) { (void)text; }

protected:
    /// Makes this frame the root of a hosted tree (ApplicationEditor).
    void setHost(FrameHost* host) { host_ = host; }

private:
    enum class MouseMode { Receive, PassToChildren, Ignore };

    [[nodiscard]] FrameHost* host() const;
    /// Window area the frame may draw in: its bounds cut by masked ancestors.
    [[nodiscard]] Bounds visibleWindowArea() const;
    void detachChild(Frame& child, bool dying);
    void placeAmongSiblings(Frame& child);
    void propagateDpiScale(float scale);
    /// This frame's and its ancestors' draw extents must be worked out again.
    void forgetExtent();

    std::string name_;
    Frame* parent_ = nullptr;
    std::vector<Frame*> children_;
    FrameHost* host_ = nullptr;
    Palette* palette_ = nullptr;
    Bounds bounds_;
    mutable Bounds extent_;
    mutable bool extentKnown_ = false; // then every visible child's extent is known too
    float dpiScale_ = 1.0f;
    MouseMode mouseMode_ = MouseMode::Receive;
    bool visible_ = true;
    bool onTop_ = false;
    bool masked_ = false;
    bool acceptsKeystrokes_ = false;
};

} // namespace kit
