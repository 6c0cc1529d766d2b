/*
 * Turns a window's raw input into calls on the frames of one tree, keeping hovered_, pressed_ and
 * focused_ current as it goes. Each public entry starts with beginDispatch, which empties
 * destroyed_; subtreeLeaving adds frames destroyed during the event, and later steps check that
 * list before touching a frame again. Mouse events go through deliver, which runs the frame's
 * handler and then the listener lists up its parent chain. Keys start at the focused frame and
 * bubble upwards.
 */
#include "platform/gui/ui/event_router.h"

#include "platform/gui/graphics/clock.h"

#include <algorithm>

namespace kit {
namespace {

// True when frame is subtree or lies below it, found by walking up the parent links; a null frame
// is inside nothing.
bool isInside(const Frame* frame, const Frame& subtree) {
    for (; frame; frame = frame->parent()) {
        if (frame == &subtree) return true;
    }
    return false;
}

} // namespace

// frameAt takes a point local to the frame it is called on, so the window position is first
// shifted by the root's own offset.
Frame* EventRouter::frameUnder(Point position) {
    return root_.frameAt(position - root_.position());
}

MouseEvent EventRouter::makeEvent(Frame& frame, Point position, int modifiers) const {
    MouseEvent event;
    // Example: a frame at window position (40, 10) receives a click at window (45, 12) as position
    // (5, 2).
    event.position = position - frame.positionInWindow();
    event.windowPosition = position;
    event.buttonState = buttonState_;
    event.modifiers = modifiers;
    event.clickCount = clickCount_;
    event.target = &frame;
    return event;
}

bool EventRouter::destroyedDuringDispatch(const Frame* frame) const {
    return std::find(destroyed_.begin(), destroyed_.end(), frame) != destroyed_.end();
}

void EventRouter::deliver(Frame& frame, MouseEvent event, MouseHandler handler,
                          MouseListenerList MouseListeners::*listeners) {
    event.target = &frame;
    (frame.*handler)(event);
    for (Frame* listening = &frame; listening; listening = listening->parent()) {
        // The original frame is checked before each list because a listener further up may destroy
        // it. The listening frame is checked afterwards because its parent() can no longer be read
        // once it is gone.
        if (destroyedDuringDispatch(&frame)) return;
        (listening->mouseListeners.*listeners).call(event);
        if (destroyedDuringDispatch(listening)) return;
    }
}

void EventRouter::setHovered(Frame* frame, Point position, int modifiers) {
    if (frame == hovered_) return;
    Frame* previous = hovered_;
    // hovered_ changes before the exit handler runs, so code called from that handler already sees
    // the new hover.
    hovered_ = frame;
    if (previous)
        deliver(*previous, makeEvent(*previous, position, modifiers), &Frame::mouseExit,
                &MouseListeners::exit);
    // The exit handler may have moved the hover again or destroyed the new frame; in either case
    // no enter is sent.
    if (frame && hovered_ == frame && !destroyedDuringDispatch(frame))
        deliver(*frame, makeEvent(*frame, position, modifiers), &Frame::mouseEnter,
                &MouseListeners::enter);
}

void EventRouter::mouseMove(Point position, int modifiers) {
    beginDispatch();
    lastPosition_ = position;
    // While a button holds the capture, moves become drags for the capturing frame and the hover
    // stays unchanged.
    if (pressed_) {
        deliver(*pressed_, makeEvent(*pressed_, position, modifiers), &Frame::mouseDrag,
                &MouseListeners::drag);
        return;
    }
    Frame* target = frameUnder(position);
    setHovered(target, position, modifiers);
    if (target && hovered_ == target && !destroyedDuringDispatch(target))
        deliver(*target, makeEvent(*target, position, modifiers), &Frame::mouseMove,
                &MouseListeners::move);
}

void EventRouter::mouseDown(Point position, int button, int modifiers) {
    beginDispatch();
    buttonState_ |= button;
    lastPosition_ = position;
    if (pressed_) { // another button while one is held: the capturing frame takes it
        MouseEvent event = makeEvent(*pressed_, position, modifiers);
        event.button = button;
        deliver(*pressed_, event, &Frame::mouseDown, &MouseListeners::down);
        return;
    }
    const std::int64_t now = steadyMs();
    // Example: two left presses 300 ms apart at (0, 0) and (3, 4) lie 5 apart, within both limits,
    // so the second gets clickCount 2. A different button restarts the count at 1.
    const bool continues = button == lastClickButton_ && now - lastClickMs_ <= kMultiClickMs &&
                           (position - lastClickPosition_).length() <= kMultiClickDistance;
    clickCount_ = continues ? clickCount_ + 1 : 1;
    lastClickButton_ = button;
    lastClickMs_ = now;
    lastClickPosition_ = position;

    Frame* target = frameUnder(position);
    setHovered(target, position, modifiers);
    if (target && destroyedDuringDispatch(target)) return;
    // Focus goes to the nearest frame at or above the target that accepts keystrokes. If there is
    // none, setFocus(nullptr) takes the focus from its current holder.
    Frame* focusable = target;
    while (focusable && !focusable->acceptsKeystrokes())
        focusable = focusable->parent();
    setFocus(focusable, true);
    // Focus handlers run before the press and may destroy the target, so the target is checked
    // again.
    if (!target || destroyedDuringDispatch(target)) return;
    // The capture is set before delivery, so the press handler already appears as pressedFrame.
    pressed_ = target;
    MouseEvent event = makeEvent(*target, position, modifiers);
    event.button = button;
    deliver(*target, event, &Frame::mouseDown, &MouseListeners::down);
}

void EventRouter::mouseUp(Point position, int button, int modifiers) {
    beginDispatch();
    buttonState_ &= ~button;
    lastPosition_ = position;
    if (Frame* frame = pressed_) {
        // The capture ends only when every button is up. With left and right held, releasing right
        // still goes to the capturing frame, and the capture stays.
        if (buttonState_ == 0) pressed_ = nullptr;
        MouseEvent event = makeEvent(*frame, position, modifiers);
        event.button = button;
        deliver(*frame, event, &Frame::mouseUp, &MouseListeners::up);
    }
    // Enter and exit were held back during the capture, so the hover catches up with the pointer
    // once the capture ends.
    if (buttonState_ == 0 && !pressed_) setHovered(frameUnder(position), position, modifiers);
}

void EventRouter::mouseExit() {
    beginDispatch();
    if (!pressed_) setHovered(nullptr, lastPosition_, 0);
}

bool EventRouter::mouseWheel(Point position, float deltaX, float deltaY, int modifiers,
                             bool precise, bool reversed) {
    beginDispatch();
    for (Frame* frame = frameUnder(position); frame; frame = frame->parent()) {
        // frameAt can return a child of a frame that passes mouse events on, so such ancestors are
        // skipped while the wheel bubbles.
        if (frame->ignoresMouseEvents()) continue;
        MouseEvent event = makeEvent(*frame, position, modifiers);
        event.wheelDeltaX = deltaX;
        event.wheelDeltaY = deltaY;
        event.preciseWheel = precise;
        event.reversedWheel = reversed;
        if (frame->mouseWheel(event)) return true;
        // A destroyed frame's parent() cannot be followed, so the wheel stops unused.
        if (destroyedDuringDispatch(frame)) return false;
    }
    return false;
}

template <typename Handler> bool EventRouter::bubbleKey(const KeyEvent& event, Handler handler) {
    beginDispatch();
    for (Frame* frame = focused_; frame; frame = frame->parent()) {
        if (handler(*frame, event)) return true;
        if (destroyedDuringDispatch(frame)) return false;
    }
    return false;
}

bool EventRouter::keyPress(const KeyEvent& event) {
    return bubbleKey(event, [](Frame& f, const KeyEvent& e) { return f.keyPress(e); });
}

bool EventRouter::keyRelease(const KeyEvent& event) {
    return bubbleKey(event, [](Frame& f, const KeyEvent& e) { return f.keyRelease(e); });
}

void EventRouter::textInput(const std::string& text) {
    beginDispatch();
    // Text goes to the focused frame alone, without bubbling; empty text is dropped.
    if (focused_ && !text.empty()) focused_->textInput(text);
}

void EventRouter::windowFocusLost() {
    beginDispatch();
    setFocus(nullptr, false);
}

void EventRouter::setFocus(Frame* frame, bool wasClicked) {
    // A frame that is hidden, or has a hidden ancestor, cannot take the focus. Asking for the
    // current holder does nothing.
    if (frame == focused_ || (frame && !frame->isShowing())) return;
    Frame* previous = focused_;
    focused_ = frame;
    if (previous) previous->focusChanged(false, wasClicked);
    if (frame && focused_ == frame && !destroyedDuringDispatch(frame))
        frame->focusChanged(true, wasClicked);
}

void EventRouter::subtreeLeaving(Frame& subtree, bool dying) {
    if (dying) destroyed_.push_back(&subtree);
    // The pointers are cleared without exit or release events, because the frames are leaving the
    // tree.
    if (isInside(hovered_, subtree)) hovered_ = nullptr;
    if (isInside(pressed_, subtree)) pressed_ = nullptr;
    if (isInside(focused_, subtree)) {
        Frame* previous = focused_;
        focused_ = nullptr;
        // A dying subtree root is in its destructor and gets no call. A focused frame below it is
        // still intact, so that frame is told it lost the focus.
        if (!(dying && previous == &subtree)) previous->focusChanged(false, false);
    }
}

} // namespace kit
