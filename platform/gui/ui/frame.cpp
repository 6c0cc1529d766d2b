/*
 * Frames form a tree through parent_ and the ordered children_ list; later children draw above
 * earlier ones and are hit first. Requests for redraw, focus, cursor and clipboard climb to the
 * root and go to its FrameHost, and do nothing when the root has no host. Each frame caches
 * drawExtent, and any change that could alter it clears the cache up the tree. Removal, hiding and
 * destruction inform the host before the frame leaves, so the host can redraw the area and drop
 * hover, capture and focus inside it.
 */
#include "platform/gui/ui/frame.h"

#include <algorithm>

namespace kit {
namespace {

// Walks from frame to the root and returns the first palette entry found; lookup yields an
// optional-like value that is empty when a palette lacks the entry.
template <typename Entry, typename Lookup>
Entry nearestPaletteEntry(const Frame* frame, Entry fallback, Lookup lookup) {
    for (; frame; frame = frame->parent()) {
        if (const Palette* palette = frame->palette()) {
            if (auto entry = lookup(*palette)) return *entry;
        }
    }
    return fallback;
}

} // namespace

Frame::Frame(std::string name) : name_(std::move(name)) {}

Frame::~Frame() {
    // Detaching informs the host with dying set while the parent links still hold. The children
    // are only orphaned, not destroyed.
    if (parent_) parent_->detachChild(*this, true);
    for (Frame* child : children_)
        child->parent_ = nullptr;
}

FrameHost* Frame::host() const {
    const Frame* frame = this;
    while (frame->parent_)
        frame = frame->parent_;
    return frame->host_;
}

void Frame::addChild(Frame* child, bool visible) {
    if (!child || child == this) return;
    if (child->parent_ == this) { // raised: it keeps its focus and hover
        // Re-adding an existing child only moves it to the top of its group, so it keeps its hover
        // and focus unless it is now being hidden.
        placeAmongSiblings(*child);
        child->setVisible(visible);
        child->redraw();
        return;
    }
    // Leaving the old parent informs the old host, when there is one and the child is showing.
    if (child->parent_) child->parent_->removeChild(child);
    const bool visibilityChanges = child->visible_ != visible;
    // visible_ is set directly rather than through setVisible; visibilityChanged still runs when
    // the value differs.
    child->visible_ = visible;
    child->parent_ = this;
    placeAmongSiblings(*child);
    forgetExtent();
    // The child and its descendants take on this frame's dpi scale.
    child->propagateDpiScale(dpiScale_);
    if (visibilityChanges) child->visibilityChanged();
    child->redraw();
}

void Frame::removeChild(Frame* child) {
    if (child && child->parent_ == this) detachChild(*child, false);
}

void Frame::removeAllChildren() {
    while (!children_.empty())
        detachChild(*children_.back(), false);
}

void Frame::detachChild(Frame& child, bool dying) {
    // The area and the host are read while the child is still in the tree, because both follow the
    // parent chain.
    if (FrameHost* h = host(); h && child.isShowing()) {
        h->invalidateArea(child.visibleWindowArea());
        h->subtreeLeaving(child, dying);
    }
    std::erase(children_, &child);
    child.parent_ = nullptr;
    forgetExtent();
}

void Frame::placeAmongSiblings(Frame& child) {
    std::erase(children_, &child);
    // On-top children stay after all others; within each group the newest is last.
    const auto firstOnTop =
        child.onTop_ ? children_.end()
                     : std::find_if(children_.begin(), children_.end(),
                                    [](const Frame* sibling) { return sibling->onTop_; });
    children_.insert(firstOnTop, &child);
}

void Frame::setOnTop(bool onTop) {
    if (onTop_ == onTop) return;
    onTop_ = onTop;
    if (parent_) {
        parent_->placeAmongSiblings(*this);
        redraw();
    }
}

void Frame::setBounds(const Bounds& bounds) {
    if (bounds == bounds_) return;
    const bool sizeChanged = bounds.width != bounds_.width || bounds.height != bounds_.height;
    // Redrawn once at the old bounds and once at the new ones, so both the uncovered and the
    // covered areas are drawn again.
    redraw();
    bounds_ = bounds;
    forgetExtent();
    redraw();
    if (sizeChanged) resized();
}

Point Frame::positionInWindow() const {
    Point position = bounds_.position();
    for (const Frame* frame = parent_; frame; frame = frame->parent_)
        position += frame->bounds_.position();
    return position;
}

Bounds Frame::boundsInWindow() const {
    return localBounds().translated(positionInWindow());
}

Bounds Frame::visibleWindowArea() const {
    Bounds area = boundsInWindow();
    for (const Frame* frame = parent_; frame; frame = frame->parent_) {
        // A masked ancestor clips its descendants to its own bounds.
        if (frame->masked_) area = area.intersection(frame->boundsInWindow());
    }
    return area;
}

void Frame::setVisible(bool visible) {
    if (visible_ == visible) return;
    if (!visible) {
        // The host is informed before visible_ changes, while isShowing still holds and the area
        // can be measured. When showing, redraw comes after the change for the same reason.
        if (FrameHost* h = host(); h && isShowing()) {
            h->invalidateArea(visibleWindowArea());
            h->subtreeLeaving(*this, false);
        }
    }
    visible_ = visible;
    if (parent_) parent_->forgetExtent();
    if (visible) redraw();
    visibilityChanged();
}

bool Frame::isShowing() const {
    for (const Frame* frame = this; frame; frame = frame->parent_) {
        if (!frame->visible_) return false;
    }
    return true;
}

void Frame::setDpiScale(float scale) {
    // Scales of zero or less are ignored.
    if (scale > 0) propagateDpiScale(scale);
}

void Frame::propagateDpiScale(float scale) {
    if (scale != dpiScale_) {
        dpiScale_ = scale;
        dpiChanged();
        redraw();
    }
    for (Frame* child : children_)
        child->propagateDpiScale(scale);
}

void Frame::redraw() {
    if (FrameHost* h = host(); h && isShowing()) h->invalidateArea(visibleWindowArea());
}

void Frame::redraw(const Bounds& area) {
    FrameHost* h = host();
    if (!h || !isShowing()) return;
    const Point origin = positionInWindow();
    // area is in this frame's coordinates. With the frame at (10, 20) in the window, {5, 5, 30,
    // 30} becomes {15, 25, 30, 30} before it is clipped to the visible area.
    const Bounds part =
        Bounds{origin.x + area.x, origin.y + area.y, area.width, area.height}.intersection(
            visibleWindowArea());
    if (part.width > 0 && part.height > 0) h->invalidateArea(part);
}

void Frame::setMasked(bool masked) {
    if (masked_ != masked) {
        masked_ = masked;
        forgetExtent();
        redraw();
    }
}

const Bounds& Frame::drawExtent() const {
    if (!extentKnown_) {
        Bounds extent = localBounds();
        // A masked frame draws nothing outside its bounds, so its children do not widen its
        // extent.
        if (!masked_) {
            for (const Frame* child : children_)
                if (child->visible_)
                    extent = extent.united(child->drawExtent().translated(child->position()));
        }
        extent_ = extent;
        extentKnown_ = true;
    }
    return extent_;
}

void Frame::forgetExtent() {
    // A frame whose extent is not known has no ancestor that relies on it.
    for (Frame* frame = this; frame && frame->extentKnown_; frame = frame->parent_)
        frame->extentKnown_ = false;
}

void Frame::setIgnoresMouseEvents(bool ignore, bool passToChildren) {
    mouseMode_ = !ignore          ? MouseMode::Receive
                 : passToChildren ? MouseMode::PassToChildren
                                  : MouseMode::Ignore;
}

void Frame::requestKeyboardFocus() {
    if (FrameHost* h = host()) h->keyboardFocusRequested(*this);
}

bool Frame::hasKeyboardFocus() const {
    const FrameHost* h = host();
    return h && h->currentKeyboardFocus() == this;
}

Frame* Frame::frameAt(Point point) {
    // point is local to this frame. A frame in Ignore mode hides its whole subtree from the mouse.
    if (!visible_ || mouseMode_ == MouseMode::Ignore || !localBounds().contains(point))
        return nullptr;
    // Children are tried from the last one, the topmost, downwards, so the frame drawn on top
    // wins.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (Frame* hit = (*it)->frameAt(point - (*it)->position())) return hit;
    }
    // A PassToChildren frame lets only its children be hit.
    return mouseMode_ == MouseMode::Receive ? this : nullptr;
}

Color Frame::paletteColor(PaletteColor id, Color fallback) const {
    return nearestPaletteEntry(this, fallback, [id](const Palette& p) { return p.color(id); });
}

float Frame::paletteValue(PaletteValue id, float fallback) const {
    return nearestPaletteEntry(this, fallback, [id](const Palette& p) { return p.value(id); });
}

void Frame::setCursor(MouseCursor cursor) {
    if (FrameHost* h = host()) h->cursorRequested(cursor);
}

void Frame::setCursorVisible(bool visible) {
    if (FrameHost* h = host()) h->cursorVisibilityRequested(visible);
}

void Frame::setRelativeMouseMode(bool relative) {
    if (FrameHost* h = host()) h->relativeMouseModeRequested(relative);
}

std::string Frame::clipboardText() {
    FrameHost* h = host();
    return h ? h->readClipboard() : std::string();
}

void Frame::setClipboardText(const std::string& text) {
    if (FrameHost* h = host()) h->writeClipboard(text);
}

} // namespace kit
