// Delivery of a window's input events to the frames of its tree.
#pragma once

#include "platform/gui/ui/frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace kit {

/// Routes input to a frame tree and tracks the frames that are hovered, pressed (mouse capture)
/// and focused. Positions are logical window coordinates.
/// - Mouse moves, presses and wheels go to the deepest frame under the pointer (Frame::frameAt).
///   While a button is held, drags and the release go to the frame that took the press,
///   wherever the pointer is.
/// - Enter and exit go to the hovered frame alone, when it changes.
/// - After a frame handled a mouse event, the listeners of it and of its ancestors see it.
/// - A press gives the keyboard focus to the nearest frame up from the pressed one that accepts
///   keystrokes (none: nobody keeps it), before the press is delivered.
/// - Keys go to the focused frame; unused keys and wheels go on up the parents.
class EventRouter {
public:
    explicit EventRouter(Frame& root) : root_(root) {}

    void mouseMove(Point position, int modifiers);
    void mouseDown(Point position, int button, int modifiers);
    void mouseUp(Point position, int button, int modifiers);
    /// The pointer left the window.
    void mouseExit();
    bool mouseWheel(Point position, float deltaX, float deltaY, int modifiers, bool precise,
                    bool reversed);
    bool keyPress(const KeyEvent& event);
    bool keyRelease(const KeyEvent& event);
    void textInput(const std::string& text);
    /// The window lost the keyboard: the focused frame loses the focus.
    void windowFocusLost();

    void setFocus(Frame* frame, bool wasClicked);
    void subtreeLeaving(Frame& subtree, bool dying);

    [[nodiscard]] Frame* hovered() const { return hovered_; }
    [[nodiscard]] Frame* pressed() const { return pressed_; }
    [[nodiscard]] Frame* focused() const { return focused_; }

    /// Presses this close in time (kit clock) and place count as one multiple click.
    static constexpr std::int64_t kMultiClickMs = 400;
    static constexpr float kMultiClickDistance = 5.0f;

private:
    [[nodiscard]] Frame* frameUnder(Point position);
    [[nodiscard]] MouseEvent makeEvent(Frame& frame, Point position, int modifiers) const;
    using MouseHandler = void (Frame::*)(const MouseEvent&);
    using MouseListenerList = CallbackList<void(const MouseEvent&)>;
    /// Calls `handler` on the frame, then the frame's and its ancestors' `listeners`, unless
    /// the handler destroyed the frame.
    void deliver(Frame& frame, MouseEvent event, MouseHandler handler,
                 MouseListenerList MouseListeners::*listeners);
    void setHovered(Frame* frame, Point position, int modifiers);
    /// Offers a key to the focused frame, then to its parents until one uses it.
    template <typename Handler> bool bubbleKey(const KeyEvent& event, Handler handler);
    [[nodiscard]] bool destroyedDuringDispatch(const Frame* frame) const;
    void beginDispatch() { destroyed_.clear(); }

    Frame& root_;
    Frame* hovered_ = nullptr;
    Frame* pressed_ = nullptr;
    Frame* focused_ = nullptr;
    Point lastPosition_;
    int buttonState_ = 0;
    int clickCount_ = 0;
    int lastClickButton_ = kMouseButtonNone;
    std::int64_t lastClickMs_ = 0;
    Point lastClickPosition_;
    std::vector<const Frame*> destroyed_;
};

} // namespace kit
