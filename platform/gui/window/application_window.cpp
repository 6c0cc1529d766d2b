/*
 * Implements ApplicationWindow on top of a detail::X11Window held in native_, which exists only
 * while a window is open. Settings are kept in members and pushed to the native window when there
 * is one, and the accessors fall back to the editor's own size and scale when there is none.
 * Events are dispatched through processPendingEvents or processQueuedEvents, and each is followed
 * by closeAsRequested, so a close asked for during dispatch takes effect only after the dispatch
 * returns. A child window closed that way keeps its connection in heldConnection_ until close runs
 * outside a dispatch.
 */
#include "platform/gui/window/application_window.h"

#include "platform/gui/window/detail/x11_screen.h"
#include "platform/gui/window/detail/x11_window.h"

#include <algorithm>
#include <utility>

namespace kit {

ApplicationWindow::ApplicationWindow(std::string name) : ApplicationEditor(std::move(name)) {
    setBackground(backgroundColor_);
}

ApplicationWindow::~ApplicationWindow() {
    close();
}

void ApplicationWindow::setTitle(std::string title) {
    title_ = std::move(title);
    if (native_) native_->applyTitle();
}

void ApplicationWindow::setWindowClass(std::string className) {
    windowClass_ = std::move(className);
    if (native_) native_->applyClass();
}

void ApplicationWindow::setFixedAspectRatio(bool fixed) {
    // The ratio comes from the current logical size, so 800 by 600 keeps about 1.333; a zero
    // height, or fixed false, stores 0, the free ratio.
    aspectRatio_ = fixed && height() > 0 ? width() / height() : 0.0f;
    if (native_) native_->applySizeHints();
}

void ApplicationWindow::setMinimumSize(float width, float height) {
    minimumWidth_ = std::max(width, 0.0f);
    minimumHeight_ = std::max(height, 0.0f);
    if (native_) native_->applySizeHints();
}

void ApplicationWindow::setBackgroundColor(Color color) {
    // The alpha is set to 1, so the stored background is fully opaque.
    backgroundColor_ = color.withAlpha(1);
    setBackground(backgroundColor_);
    if (native_) native_->applyBackground();
}

bool ApplicationWindow::canShow() {
    return detail::canOpenWindow();
}

bool ApplicationWindow::attachToParent(std::uint64_t parentWindow) {
    // A zero XID would make open create a top-level window, so it is refused here.
    return parentWindow != 0 && open(parentWindow);
}

bool ApplicationWindow::open(std::uint64_t parentWindow) {
    close();
    native_ = detail::X11Window::open(*this, parentWindow);
    if (!native_) return false;
    child_ = parentWindow != 0;
    // The scale is set before the resize, so the frame tree's logical size comes out as the native
    // size divided by this scale.
    setDpiScale(native_->scale());
    native_->resize(native_->width(), native_->height());
    // The port is set after the size, so the redraw below reaches the native window at its final
    // size.
    setWindowPort(native_.get());
    redraw();
    return true;
}

void ApplicationWindow::close() {
    // A connection kept from a child window that closed itself is released here.
    heldConnection_.reset();
    if (!native_) return;
    // From an event handler (a Close button, Escape, a click outside) the native window is
    // still inside its dispatch: it goes once that has returned.
    if (dispatching_) {
        // native_ is not destroyed mid-dispatch; closeAsRequested finishes the close after
        // processPendingEvents returns.
        native_->requestClose();
        return;
    }
    setWindowPort(nullptr);
    native_.reset();
}

void ApplicationWindow::closeAsRequested() {
    // This acts only on a close the native window has requested.
    if (!native_ || !native_->closeRequested()) return;
    if (!child_) {
        close();
        return;
    }
    // A child gives up its X window but moves into heldConnection_, so the descriptor its host
    // watches stays open and connectionFd still returns it.
    setWindowPort(nullptr);
    native_->releaseWindow();
    heldConnection_ = std::move(native_);
}

bool ApplicationWindow::hasClipboardManager() const {
    return native_ && native_->hasClipboardManager();
}

bool ApplicationWindow::isOpen() const {
    return native_ != nullptr && !native_->closeRequested();
}

int ApplicationWindow::connectionFd() const {
    if (native_) return native_->fd();
    return heldConnection_ ? heldConnection_->fd() : -1;
}

void ApplicationWindow::processPendingEvents() {
    // Whatever arrives on a held connection is discarded, so the descriptor does not stay
    // readable.
    if (heldConnection_) heldConnection_->dropPendingEvents();
    // Refusing to re-enter prevents a nested call from dispatching again while a dispatch is
    // already running.
    if (!native_ || dispatching_) return;
    dispatching_ = true;
    native_->processPendingEvents();
    dispatching_ = false;
    // dispatching_ is already false here, so a close that closeAsRequested makes destroys the
    // window instead of requesting again.
    closeAsRequested();
}

void ApplicationWindow::processQueuedEvents() {
    if (!native_) return;
    native_->processQueuedEvents();
    closeAsRequested();
}

void ApplicationWindow::timerTick() {
    runDueTimers();
    // Flushing sends the drawing that the due timers queued.
    if (native_) native_->flush();
}

Bounds ApplicationWindow::screenBounds() {
    // The static helpers open their own short-lived connection, since no window needs to exist; a
    // 3840-pixel-wide screen at scale 2 gives a width of 1920.
    Display* display = detail::openConnection();
    if (!display) return {};
    const int screen = DefaultScreen(display);
    const float scale = detail::displayScaleOf(display);
    const Bounds bounds{0, 0, float(DisplayWidth(display, screen)) / scale,
                        float(DisplayHeight(display, screen)) / scale};
    detail::closeConnection(display);
    return bounds;
}

float ApplicationWindow::screenScale() {
    Display* display = detail::openConnection();
    if (!display) return 1.0f;
    const float scale = detail::displayScaleOf(display);
    detail::closeConnection(display);
    return scale;
}

Bounds ApplicationWindow::pointerWorkArea() {
    Display* display = detail::openConnection();
    if (!display) return {};
    const Bounds area = detail::workAreaAt(display, detail::pointerPosition(display));
    detail::closeConnection(display);
    return area;
}

Bounds ApplicationWindow::workArea() const {
    return native_ ? native_->workArea() : Bounds{};
}

Point ApplicationWindow::screenPosition() const {
    return native_ ? native_->screenPosition() : Point{};
}

float ApplicationWindow::displayScale() const {
    // Without a native window, this is the scale last set on the editor.
    return native_ ? native_->scale() : dpiScale();
}

std::uint64_t ApplicationWindow::nativeHandle() const {
    return native_ ? native_->handle() : 0;
}

int ApplicationWindow::nativeWidth() const {
    return native_ ? native_->width() : deviceWidth();
}

int ApplicationWindow::nativeHeight() const {
    return native_ ? native_->height() : deviceHeight();
}

void ApplicationWindow::setNativeSize(int width, int height) {
    if (native_)
        native_->resize(width, height);
    else
        setBounds(0, 0, float(width) / dpiScale(), float(height) / dpiScale());
}

const Bitmap& ApplicationWindow::surface() const {
    // A static empty bitmap lets a reference be returned while the window is closed.
    static const Bitmap empty;
    return native_ ? native_->surface() : empty;
}

} // namespace kit
