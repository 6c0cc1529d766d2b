#include "platform/gui/ui/application_editor.h"

#include "platform/gui/graphics/clock.h"
#include "platform/gui/ui/frame_renderer.h"

#include <algorithm>
#include <cmath>

namespace kit {

ApplicationEditor::ApplicationEditor(std::string name) : Frame(std::move(name)) {
    setHost(this);
}

ApplicationEditor::~ApplicationEditor() {
    // Frames still attached now outlive the editor's services.
    setHost(nullptr);
}

void ApplicationEditor::handleMouseMove(Point position, int modifiers) {
    router_.mouseMove(position, modifiers);
}

void ApplicationEditor::handleMouseDown(Point position, int button, int modifiers) {
    router_.mouseDown(position, button, modifiers);
}

void ApplicationEditor::handleMouseUp(Point position, int button, int modifiers) {
    router_.mouseUp(position, button, modifiers);
}

void ApplicationEditor::handleMouseExit() {
    router_.mouseExit();
}

bool ApplicationEditor::handleMouseWheel(Point position, float deltaX, float deltaY, int modifiers,
                                         bool precise, bool reversed) {
    return router_.mouseWheel(position, deltaX, deltaY, modifiers, precise, reversed);
}

bool ApplicationEditor::handleKeyPress(const KeyEvent& event) {
    return router_.keyPress(event);
}

bool ApplicationEditor::handleKeyRelease(const KeyEvent& event) {
    return router_.keyRelease(event);
}

void ApplicationEditor::handleTextInput(const std::string& text) {
    router_.textInput(text);
}

void ApplicationEditor::handleFocusLost() {
    router_.windowFocusLost();
}

int ApplicationEditor::deviceWidth() const {
    return int(std::lround(width() * dpiScale()));
}

int ApplicationEditor::deviceHeight() const {
    return int(std::lround(height() * dpiScale()));
}

void ApplicationEditor::setBackground(Color color) {
    background_ = color;
    redraw();
}

void ApplicationEditor::setWindowPort(WindowPort* port) {
    port_ = port;
    if (port_) {
        port_->showCursor(cursor_, cursorVisible_);
        if (needsRedraw()) port_->redrawRequested();
    }
}

void ApplicationEditor::invalidateArea(const Bounds& windowArea) {
    const bool wasIdle = pending_.isEmpty();
    if (!pendingAtDeviceSize()) {
        forgetPendingAreas();
    } else {
        const float dpi = dpiScale();
        const int left = int(std::floor(windowArea.x * dpi));
        const int top = int(std::floor(windowArea.y * dpi));
        const int right = int(std::ceil(windowArea.right() * dpi));
        const int bottom = int(std::ceil(windowArea.bottom() * dpi));
        pending_.add(PixelRect{left, top, right - left, bottom - top}.clippedTo(pendingWidth_,
                                                                                pendingHeight_));
    }
    if (wasIdle && !pending_.isEmpty() && port_) port_->redrawRequested();
}

bool ApplicationEditor::pendingAtDeviceSize() const {
    return pendingWidth_ == deviceWidth() && pendingHeight_ == deviceHeight();
}

void ApplicationEditor::forgetPendingAreas() {
    // Areas gathered at another size may reach past this one; a new size is drawn whole anyway.
    pendingWidth_ = deviceWidth();
    pendingHeight_ = deviceHeight();
    pending_.clear();
    pending_.add({0, 0, pendingWidth_, pendingHeight_});
}

void ApplicationEditor::drawRect(Bitmap& target, Canvas& canvas, const PixelRect& rect) {
    const std::uint32_t clear = premultiplied(background_);
    for (int row = rect.y; row < rect.bottom(); ++row) {
        std::uint32_t* line = target.pixels() + std::size_t(row) * std::size_t(target.width());
        std::fill(line + rect.x, line + rect.right(), clear);
    }
    const float dpi = dpiScale();
    drawFrameTree(*this, canvas,
                  {float(rect.x) / dpi, float(rect.y) / dpi, float(rect.width) / dpi,
                   float(rect.height) / dpi});
}

std::vector<PixelRect> ApplicationEditor::drawPending(Bitmap& target) {
    const int w = deviceWidth();
    const int h = deviceHeight();
    if (target.width() != w || target.height() != h) {
        target = Bitmap(w, h);
        forgetPendingAreas();
    } else if (!pendingAtDeviceSize()) {
        forgetPendingAreas();
    }
    // Requests made while drawing belong to the next frame.
    const std::vector<PixelRect> asked = pending_.rects();
    pending_.clear();
    if (asked.empty() || target.isEmpty()) return {};
    Canvas canvas(target, dpiScale());
    canvas.setTime(double(steadyNs()) * 1e-9);
    std::vector<PixelRect> drawn;
    for (const PixelRect& rect : asked) {
        // Cut to the target it is drawn into, whatever size it was asked at.
        const PixelRect inside = rect.clippedTo(target.width(), target.height());
        if (inside.isEmpty()) continue;
        drawRect(target, canvas, inside);
        drawn.push_back(inside);
    }
    return drawn;
}

Bitmap ApplicationEditor::renderToBitmap() {
    Bitmap bitmap;
    (void)drawPending(bitmap);
    return bitmap;
}

void ApplicationEditor::subtreeLeaving(Frame& subtree, bool dying) {
    router_.subtreeLeaving(subtree, dying);
}

void ApplicationEditor::keyboardFocusRequested(Frame& frame) {
    router_.setFocus(&frame, false);
    if (port_) port_->keyboardFocusRequested();
}

void ApplicationEditor::cursorRequested(MouseCursor cursor) {
    cursor_ = cursor;
    if (port_) port_->showCursor(cursor_, cursorVisible_);
}

void ApplicationEditor::cursorVisibilityRequested(bool visible) {
    cursorVisible_ = visible;
    if (port_) port_->showCursor(cursor_, cursorVisible_);
}

void ApplicationEditor::relativeMouseModeRequested(bool relative) {
    relativeMouseMode_ = relative;
    if (port_) port_->setRelativeMouseMode(relative);
}

std::string ApplicationEditor::readClipboard() {
    return port_ ? port_->clipboardText() : clipboard_;
}

void ApplicationEditor::writeClipboard(const std::string& text) {
    if (port_)
        port_->setClipboardText(text);
    else
        clipboard_ = text;
}

} // namespace kit
