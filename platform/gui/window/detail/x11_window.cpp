#include "platform/gui/window/detail/x11_window.h"

#include "platform/gui/graphics/clock.h"
#include "platform/gui/graphics/utf.h"
#include "platform/gui/window/application_window.h"
#include "platform/gui/window/detail/x11_keys.h"
#include "platform/gui/window/detail/x11_screen.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>
#include <X11/cursorfont.h>

#include <poll.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

namespace kit::detail {
namespace {

constexpr float kBaseDpi = 96.0f;
constexpr std::int64_t kClipboardTimeoutMs = 500;
// How long a closing window waits for a clipboard manager to save what it owns.
constexpr std::int64_t kClipboardHandOverMs = 1000;
constexpr std::size_t kMaxClipboardBytes = 16u << 20;

bool isStandardTrueColor(const Visual* visual, int depth) {
    return visual && visual->c_class == TrueColor && depth >= 24 && visual->red_mask == 0xff0000 &&
           visual->green_mask == 0x00ff00 && visual->blue_mask == 0x0000ff;
}

// The screen's own visual when it is the standard 24-bit true-colour one the surfaces are drawn
// for, else such a visual of the screen; false when it has none.
bool chooseVisual(Display* display, Visual*& visual, int& depth) {
    const int screen = DefaultScreen(display);
    visual = DefaultVisual(display, screen);
    depth = DefaultDepth(display, screen);
    if (isStandardTrueColor(visual, depth)) return true;
    XVisualInfo info{};
    if (!XMatchVisualInfo(display, screen, 24, TrueColor, &info) ||
        !isStandardTrueColor(info.visual, info.depth))
        return false;
    visual = info.visual;
    depth = info.depth;
    return true;
}

unsigned long pixelOf(const Color& color) {
    return premultiplied(color.withAlpha(1)) & 0xffffffu;
}

// The connections of the kit. A host may destroy its window, and with it our child, before it
// destroys the plug-in's editor; the calls that then reach a vanished window must not end the
// host, whose default X error handler exits. Nor may a connection of ours that breaks (killed, or
// the display gone): Xlib calls the process's I/O error handler first, then the connection's exit
// handler, and the process's handler is the host's where a plug-in runs, or Xlib's default one,
// which hosts' own handlers end in and which ends the process. While the kit has a connection,
// both handlers of the process are ours: they answer for our connections and leave the others to
// the handlers they replaced. Main thread only.
std::vector<Display*>& ourConnections() {
    static std::vector<Display*> connections;
    return connections;
}
XErrorHandler previousHandler = nullptr;
XIOErrorHandler previousConnectionHandler = nullptr;
void (*connectionLossListener)() = nullptr;
int ignoredErrors = 0;

bool isOurs(Display* display) {
    const auto& ours = ourConnections();
    return std::find(ours.begin(), ours.end(), display) != ours.end();
}

int onXError(Display* display, XErrorEvent* error) {
    if (isOurs(display) && (error->error_code == BadWindow || error->error_code == BadDrawable)) {
        ++ignoredErrors;
        return 0;
    }
    return previousHandler ? previousHandler(display, error) : 0;
}

// Returns, so that Xlib goes on to the connection's exit handler (which closes its window) and
// the call under way returns.
int onConnectionBroken(Display* display) {
    if (!isOurs(display)) return previousConnectionHandler ? previousConnectionHandler(display) : 0;
    if (connectionLossListener) connectionLossListener();
    return 0;
}

void registerConnection(Display* display) {
    auto& ours = ourConnections();
    if (ours.empty()) {
        previousHandler = XSetErrorHandler(onXError);
        previousConnectionHandler = XSetIOErrorHandler(onConnectionBroken);
    }
    ours.push_back(display);
}

// Sets `previous` back through `set`, unless someone replaced `ours` meanwhile: theirs stays.
template <typename Handler> void putBack(Handler (*set)(Handler), Handler ours, Handler& previous) {
    const Handler current = set(previous);
    if (current != ours) set(current);
    previous = nullptr;
}

// Puts the host's handlers back with the last connection, so an unloaded plug-in leaves none
// behind.
void unregisterConnection(Display* display) {
    auto& ours = ourConnections();
    ours.erase(std::remove(ours.begin(), ours.end(), display), ours.end());
    if (!ours.empty()) return;
    putBack(XSetErrorHandler, XErrorHandler(onXError), previousHandler);
    putBack(XSetIOErrorHandler, XIOErrorHandler(onConnectionBroken), previousConnectionHandler);
}

} // namespace

int ignoredWindowErrors() {
    return ignoredErrors;
}

void setConnectionLossListener(void (*listener)()) {
    connectionLossListener = listener;
}

float displayScaleOf(Display* display) {
    static const bool initialized = (XrmInitialize(), true);
    (void)initialized;
    const char* resources = XResourceManagerString(display);
    if (!resources) return 1.0f;
    XrmDatabase database = XrmGetStringDatabase(resources);
    float scale = 1.0f;
    char* type = nullptr;
    XrmValue value{};
    if (database && XrmGetResource(database, "Xft.dpi", "Xft.Dpi", &type, &value) && value.addr) {
        const float dpi = std::strtof(value.addr, nullptr);
        if (dpi > 0) scale = std::clamp(dpi / kBaseDpi, 0.5f, 4.0f);
    }
    if (database) XrmDestroyDatabase(database);
    return scale;
}

X11Window::X11Window(ApplicationWindow& owner, Display* display)
    : owner_(owner), display_(display), scale_(displayScaleOf(display)) {
    XSetIOErrorExitHandler(display_, connectionLost, this);
    frameTimer_.setCallback([this] { paint(); });
}

void X11Window::connectionLost(Display*, void* window) {
    auto& self = *static_cast<X11Window*>(window);
    self.window_ = 0; // nothing left to destroy
    self.closeRequested_ = true;
    self.connectionLost_ = true;
}

Display* openConnection() {
    Display* display = XOpenDisplay(nullptr);
    if (!display) return nullptr;
    registerConnection(display);
    XSetIOErrorExitHandler(
        display, [](Display*, void*) {}, nullptr);
    return display;
}

void closeConnection(Display* display) {
    XCloseDisplay(display); // its last requests' errors and breaks are still ours to answer
    unregisterConnection(display);
}

std::unique_ptr<X11Window> X11Window::open(ApplicationWindow& owner, std::uint64_t parent) {
    Display* display = openConnection();
    if (!display) return nullptr;
    std::unique_ptr<X11Window> window(new X11Window(owner, display));
    if (!window->create(parent)) return nullptr;
    return window;
}

bool canOpenWindow() {
    Display* display = openConnection();
    if (!display) return false;
    Visual* visual = nullptr;
    int depth = 0;
    const bool usable = chooseVisual(display, visual, depth);
    closeConnection(display);
    return usable;
}

bool X11Window::create(std::uint64_t parent) {
    const int screen = DefaultScreen(display_);
    if (!chooseVisual(display_, visual_, depth_)) return false;
    const Window parentWindow = parent ? Window(parent) : RootWindow(display_, screen);
    colormap_ = XCreateColormap(display_, parentWindow, visual_, AllocNone);

    float logicalWidth = owner_.width();
    float logicalHeight = owner_.height();
    if (logicalWidth <= 0 || logicalHeight <= 0) {
        XWindowAttributes parentAttributes{};
        const bool fromParent =
            parent && XGetWindowAttributes(display_, parentWindow, &parentAttributes);
        logicalWidth = fromParent ? float(parentAttributes.width) / scale_ : 800.0f;
        logicalHeight = fromParent ? float(parentAttributes.height) / scale_ : 600.0f;
    }
    width_ = std::max(1, int(std::lround(logicalWidth * scale_)));
    height_ = std::max(1, int(std::lround(logicalHeight * scale_)));

    XSetWindowAttributes attributes{};
    attributes.colormap = colormap_;
    attributes.background_pixel = pixelOf(owner_.backgroundColor_);
    attributes.border_pixel = 0;
    attributes.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | FocusChangeMask |
                            PropertyChangeMask;
    window_ = XCreateWindow(display_, parentWindow, 0, 0, unsigned(width_), unsigned(height_), 0,
                            depth_, InputOutput, visual_,
                            CWColormap | CWBackPixel | CWBorderPixel | CWEventMask, &attributes);
    if (!window_) return false;
    gc_ = XCreateGC(display_, window_, 0, nullptr);

    wmProtocols_ = XInternAtom(display_, "WM_PROTOCOLS", False);
    wmDeleteWindow_ = XInternAtom(display_, "WM_DELETE_WINDOW", False);
    clipboard_ = XInternAtom(display_, "CLIPBOARD", False);
    utf8String_ = XInternAtom(display_, "UTF8_STRING", False);
    targets_ = XInternAtom(display_, "TARGETS", False);
    incr_ = XInternAtom(display_, "INCR", False);
    transferProperty_ = XInternAtom(display_, "KIT_SELECTION", False);
    multiple_ = XInternAtom(display_, "MULTIPLE", False);
    atomPair_ = XInternAtom(display_, "ATOM_PAIR", False);
    clipboardManager_ = XInternAtom(display_, "CLIPBOARD_MANAGER", False);
    saveTargets_ = XInternAtom(display_, "SAVE_TARGETS", False);
    XSetWMProtocols(display_, window_, &wmDeleteWindow_, 1);
    // Held keys then repeat as presses alone, which tells repeats from new presses.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(display_, True, &supported);

    applyTitle();
    applyClass();
    applySizeHints();
    XMapWindow(display_, window_);
    XFlush(display_);
    return true;
}

X11Window::~X11Window() {
    releaseWindow();
    closeConnection(display_);
}

void X11Window::releaseWindow() {
    frameTimer_.stop();
    handOverClipboard();
    if (relativeMode_) XUngrabPointer(display_, CurrentTime);
    relativeMode_ = false;
    for (Cursor& cursor : cursors_) {
        if (cursor) XFreeCursor(display_, std::exchange(cursor, 0));
    }
    if (invisibleCursor_) XFreeCursor(display_, std::exchange(invisibleCursor_, 0));
    if (gc_) XFreeGC(display_, std::exchange(gc_, nullptr));
    if (window_) XDestroyWindow(display_, std::exchange(window_, 0));
    if (colormap_) XFreeColormap(display_, std::exchange(colormap_, 0));
    XSync(display_, False); // errors of the calls above still reach our handler
    // Whatever arrived for the window meanwhile is no longer ours to handle.
    dropPendingEvents();
}

void X11Window::dropPendingEvents() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
    }
}

// ---- Window properties ----

void X11Window::applyTitle() {
    const std::string& title = owner_.title();
    XStoreName(display_, window_, title.c_str());
    XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False), utf8String_, 8,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(title.data()),
                    int(title.size()));
}

void X11Window::applyClass() {
    std::string name = owner_.windowClass().empty() ? owner_.name() : owner_.windowClass();
    XClassHint hint{name.data(), name.data()};
    XSetClassHint(display_, window_, &hint);
}

void X11Window::applySizeHints() {
    XSizeHints* hints = XAllocSizeHints();
    if (!hints) return;
    if (owner_.minimumWidth_ > 0 || owner_.minimumHeight_ > 0) {
        hints->flags |= PMinSize;
        hints->min_width = int(std::lround(owner_.minimumWidth_ * scale_));
        hints->min_height = int(std::lround(owner_.minimumHeight_ * scale_));
    }
    if (owner_.aspectRatio_ > 0) {
        // The ratio as a fraction with three decimals.
        hints->flags |= PAspect;
        hints->min_aspect.x = hints->max_aspect.x = int(std::lround(owner_.aspectRatio_ * 1000));
        hints->min_aspect.y = hints->max_aspect.y = 1000;
    }
    XSetWMNormalHints(display_, window_, hints);
    XFree(hints);
}

void X11Window::applyBackground() {
    XSetWindowBackground(display_, window_, pixelOf(owner_.backgroundColor_));
}

void X11Window::resize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width != width_ || height != height_) {
        resizeRequest_ = NextRequest(display_);
        XResizeWindow(display_, window_, unsigned(width), unsigned(height));
    }
    width_ = width;
    height_ = height;
    owner_.setBounds(0, 0, float(width_) / scale_, float(height_) / scale_);
}

Point X11Window::screenPosition() const {
    int x = 0;
    int y = 0;
    Window child = 0;
    if (!XTranslateCoordinates(display_, window_, DefaultRootWindow(display_), 0, 0, &x, &y,
                               &child))
        return {};
    return {float(x), float(y)};
}

Bounds X11Window::workArea() const {
    return workAreaAt(display_, screenPosition());
}

// ---- Events ----

void X11Window::processPendingEvents() {
    while (!closeRequested_ && XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
    processEventsReadBeforeLoss();
}

void X11Window::processEventsReadBeforeLoss() {
    // Xlib keeps them queued; taking them reads nothing from the connection.
    while (connectionLost_ && XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
}

void X11Window::flush() {
    const unsigned long next = XNextRequest(display_);
    if (next == flushedRequest_) return;
    XFlush(display_);
    flushedRequest_ = next;
}

void X11Window::processQueuedEvents() {
    while (!closeRequested_ && XEventsQueued(display_, QueuedAlready) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        handle(event);
    }
    processEventsReadBeforeLoss();
}

Point X11Window::logical(int x, int y) const {
    return {float(x) / scale_, float(y) / scale_};
}

void X11Window::handle(XEvent& event) {
    switch (event.type) {
    case Expose:
        putRect(event.xexpose.x, event.xexpose.y, event.xexpose.width, event.xexpose.height);
        break;
    case ConfigureNotify:
        handleConfigure(event.xconfigure);
        break;
    case ButtonPress:
    case ButtonRelease:
        handleButton(event.xbutton, event.type == ButtonPress);
        break;
    case MotionNotify:
        handleMotion(event.xmotion);
        break;
    case EnterNotify:
        pointerX_ = event.xcrossing.x;
        pointerY_ = event.xcrossing.y;
        owner_.handleMouseMove(logical(pointerX_, pointerY_),
                               modifiersOfState(event.xcrossing.state));
        break;
    case LeaveNotify:
        if (event.xcrossing.mode == NotifyNormal) owner_.handleMouseExit();
        break;
    case KeyPress:
    case KeyRelease:
        handleKey(event.xkey, event.type == KeyPress);
        break;
    case FocusOut:
        if (event.xfocus.detail != NotifyPointer) {
            keysDown_.reset();
            owner_.handleFocusLost();
        }
        break;
    case ClientMessage:
        if (event.xclient.message_type == wmProtocols_ &&
            Atom(event.xclient.data.l[0]) == wmDeleteWindow_)
            closeRequested_ = true;
        break;
    case DestroyNotify:
        // Destroyed by another program, or with the host's window it was embedded in: closed,
        // as a close request closes it, with nothing of ours left to destroy.
        if (event.xdestroywindow.window == window_) {
            window_ = 0;
            closeRequested_ = true;
        }
        break;
    case SelectionRequest:
        handleSelectionRequest(event.xselectionrequest);
        break;
    case SelectionClear:
        if (event.xselectionclear.selection == clipboard_) {
            ownsClipboard_ = false;
            ownedClipboard_.clear();
        }
        break;
    default:
        break;
    }
}

void X11Window::handleConfigure(const XConfigureEvent& event) {
    if (event.window != window_ || (event.width == width_ && event.height == height_)) return;
    // A size the server gave before our latest resize was done with: taking it would bounce the
    // frames back to a size they have left (every step of a grip drag), then forward again.
    if (event.serial < resizeRequest_) return;
    width_ = event.width;
    height_ = event.height;
    owner_.setBounds(0, 0, float(width_) / scale_, float(height_) / scale_);
}

void X11Window::handleButton(const XButtonEvent& event, bool press) {
    pointerX_ = event.x;
    pointerY_ = event.y;
    const Point position = logical(event.x, event.y);
    const int modifiers = modifiersOfState(event.state);
    switch (event.button) {
    case Button4:
    case Button5:
    case 6:
    case 7: // wheel notches come as presses of buttons 4 to 7
        if (press) {
            const float step = event.button == Button4 || event.button == 6 ? 1.0f : -1.0f;
            const bool horizontal = event.button >= 6;
            owner_.handleMouseWheel(position, horizontal ? step : 0, horizontal ? 0 : step,
                                    modifiers);
        }
        return;
    default:
        break;
    }
    const int button = event.button == Button1   ? kMouseButtonLeft
                       : event.button == Button2 ? kMouseButtonMiddle
                       : event.button == Button3 ? kMouseButtonRight
                                                 : kMouseButtonNone;
    if (button == kMouseButtonNone) return;
    if (!press) {
        owner_.handleMouseUp(position, button, modifiers);
        return;
    }
    owner_.handleMouseDown(position, button, modifiers);
    // Embedded windows get keys only when they hold the focus: take it when a frame wants keys.
    if (owner_.focusedFrame()) keyboardFocusRequested();
}

void X11Window::handleMotion(XMotionEvent event) {
    // Only the latest of a burst of moves matters.
    XEvent next;
    while (XCheckTypedWindowEvent(display_, window_, MotionNotify, &next))
        event = next.xmotion;
    if (relativeMode_) {
        if (event.x == anchorX_ && event.y == anchorY_) return; // the echo of our own warp
        XWarpPointer(display_, None, window_, 0, 0, 0, 0, anchorX_, anchorY_);
    }
    pointerX_ = event.x;
    pointerY_ = event.y;
    owner_.handleMouseMove(logical(event.x, event.y), modifiersOfState(event.state));
}

void X11Window::handleKey(XKeyEvent& event, bool press) {
    char buffer[32];
    KeySym typed = NoSymbol;
    XLookupString(&event, buffer, sizeof buffer, &typed, nullptr);
    KeyEvent key;
    key.key = keyCodeOfKeysym(XLookupKeysym(&event, 0));
    key.modifiers = modifiersOfState(event.state);
    const unsigned code = event.keycode & 0xffu;
    if (!press) {
        keysDown_.reset(code);
        owner_.handleKeyRelease(key);
        return;
    }
    key.isRepeat = keysDown_.test(code);
    keysDown_.set(code);
    owner_.handleKeyPress(key);
    const char32_t character = characterOfKeysym(typed);
    if (character >= 0x20 && character != 0x7f && !key.hasShortcutModifier())
        owner_.handleTextInput(toUtf8(std::u32string(1, character)));
}

// ---- Drawing ----

void X11Window::redrawRequested() {
    if (frameTimer_.isRunning()) return;
    // Frames keep their pace, but a redraw after a pause goes out at once: asked for by a timer,
    // it joins the same wake-up instead of costing a second one a frame later.
    constexpr std::int64_t kFrameNs = std::int64_t(ApplicationWindow::kFrameIntervalMs) * 1'000'000;
    frameTimer_.startAfter(lastPaintNs_ + kFrameNs - steadyNs(),
                           ApplicationWindow::kFrameIntervalMs);
}

void X11Window::paint() {
    lastPaintNs_ = steadyNs();
    for (const PixelRect& rect : owner_.drawPending(surface_))
        putRect(rect.x, rect.y, rect.width, rect.height);
    flush();
    if (!owner_.needsRedraw()) frameTimer_.stop();
}

void X11Window::putRect(int x, int y, int width, int height) {
    if (!window_) return; // gone
    const int right = std::min(x + width, surface_.width());
    const int bottom = std::min(y + height, surface_.height());
    x = std::max(x, 0);
    y = std::max(y, 0);
    if (right <= x || bottom <= y) return;
    // The server reads our premultiplied pixels as 0x00RRGGBB words; frames paint opaque over
    // the window's background colour.
    XImage* image = XCreateImage(
        display_, visual_, unsigned(depth_), ZPixmap, 0,
        reinterpret_cast<char*>(const_cast<std::uint32_t*>(surface_.pixels())),
        unsigned(surface_.width()), unsigned(surface_.height()), 32, surface_.width() * 4);
    if (!image) return;
    XPutImage(display_, window_, gc_, image, x, y, x, y, unsigned(right - x), unsigned(bottom - y));
    image->data = nullptr; // the pixels belong to the surface
    XDestroyImage(image);
}

// ---- Cursor and pointer ----

Cursor X11Window::cursorFor(MouseCursor cursor) {
    // Font cursor shapes by MouseCursor value (0 is unused).
    static constexpr unsigned kShapes[] = {XC_left_ptr, XC_left_ptr, XC_xterm,
                                           XC_fleur,    XC_hand2,    XC_bottom_right_corner};
    static_assert(std::size(kShapes) == std::tuple_size_v<decltype(cursors_)>);
    const auto index = std::size_t(cursor);
    if (index >= cursors_.size()) return 0;
    if (!cursors_[index]) cursors_[index] = XCreateFontCursor(display_, kShapes[index]);
    return cursors_[index];
}

void X11Window::showCursor(MouseCursor cursor, bool visible) {
    if (!visible && !invisibleCursor_) {
        static const char blank[1] = {0};
        const Pixmap pixmap = XCreateBitmapFromData(display_, window_, blank, 1, 1);
        XColor black{};
        invisibleCursor_ = XCreatePixmapCursor(display_, pixmap, pixmap, &black, &black, 0, 0);
        XFreePixmap(display_, pixmap);
    }
    XDefineCursor(display_, window_, visible ? cursorFor(cursor) : invisibleCursor_);
    XFlush(display_);
}

void X11Window::setRelativeMouseMode(bool relative) {
    if (relative == relativeMode_) return;
    relativeMode_ = relative;
    if (relative) {
        anchorX_ = pointerX_;
        anchorY_ = pointerY_;
        XGrabPointer(display_, window_, False,
                     ButtonPressMask | ButtonReleaseMask | PointerMotionMask, GrabModeAsync,
                     GrabModeAsync, None, None, CurrentTime);
    } else {
        XUngrabPointer(display_, CurrentTime);
    }
    XFlush(display_);
}

void X11Window::keyboardFocusRequested() {
    if (!window_) return; // gone
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display_, window_, &attributes) && attributes.map_state == IsViewable)
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
}

// ---- Clipboard ----

void X11Window::setClipboardText(const std::string& text) {
    ownedClipboard_ = text;
    XSetSelectionOwner(display_, clipboard_, window_, CurrentTime);
    ownsClipboard_ = XGetSelectionOwner(display_, clipboard_) == window_;
    XFlush(display_);
}

void X11Window::handleSelectionRequest(const XSelectionRequestEvent& request) {
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.display = request.display;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = None;
    // Old clients name no property: then the target's name is the property.
    const Atom property = request.property != None ? request.property : request.target;
    if (ownsClipboard_ && request.selection == clipboard_) {
        const bool converted =
            request.target == multiple_
                ? request.property != None && convertMultiple(request.requestor, property)
                : convertClipboard(request.requestor, request.target, property);
        if (converted) reply.property = property;
    }
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
}

bool X11Window::convertClipboard(Window requestor, Atom target, Atom property) {
    if (target == targets_) {
        const Atom offered[] = {targets_, multiple_, saveTargets_, utf8String_, XA_STRING};
        XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(offered), int(std::size(offered)));
        return true;
    }
    const std::size_t maxBytes = std::size_t(XMaxRequestSize(display_)) * 4 - 64;
    if ((target != utf8String_ && target != XA_STRING) || ownedClipboard_.size() > maxBytes)
        return false;
    XChangeProperty(display_, requestor, property, target, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(ownedClipboard_.data()),
                    int(ownedClipboard_.size()));
    return true;
}

bool X11Window::convertMultiple(Window requestor, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, requestor, property, 0, 1024, False, atomPair_, &type, &format,
                           &count, &remaining, &data) != Success ||
        !data) {
        if (data) XFree(data);
        return false;
    }
    if (type != atomPair_ || format != 32) {
        XFree(data);
        return false;
    }
    // Format 32 comes as longs. A pair that cannot be converted gets None for its property.
    std::vector<Atom> pairs(reinterpret_cast<Atom*>(data), reinterpret_cast<Atom*>(data) + count);
    XFree(data);
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        if (pairs[i] == multiple_ || !convertClipboard(requestor, pairs[i], pairs[i + 1]))
            pairs[i + 1] = None;
    XChangeProperty(display_, requestor, property, atomPair_, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(pairs.data()), int(pairs.size()));
    return true;
}

bool X11Window::hasClipboardManager() const {
    return XGetSelectionOwner(display_, clipboardManager_) != None;
}

void X11Window::handOverClipboard() {
    if (!window_ || !ownsClipboard_ || !hasClipboardManager()) return;
    // The manager converts the clipboard to the targets listed here, then confirms.
    const Atom saved[] = {utf8String_, XA_STRING};
    XChangeProperty(display_, window_, transferProperty_, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(saved), int(std::size(saved)));
    XConvertSelection(display_, clipboardManager_, saveTargets_, transferProperty_, window_,
                      CurrentTime);
    XFlush(display_);
    const std::int64_t deadline = steadyMs() + kClipboardHandOverMs;
    for (std::int64_t left = kClipboardHandOverMs; left > 0; left = deadline - steadyMs()) {
        while (XPending(display_)) {
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionRequest)
                handleSelectionRequest(event.xselectionrequest);
            else if (event.type == SelectionNotify &&
                     event.xselection.selection == clipboardManager_)
                return;
        }
        pollfd watch{fd(), POLLIN, 0};
        poll(&watch, 1, int(std::min<std::int64_t>(left, 50)));
    }
}

bool X11Window::waitForEvent(int type, XEvent& event, std::int64_t deadlineMs) {
    while (true) {
        if (XCheckTypedWindowEvent(display_, window_, type, &event)) return true;
        const std::int64_t left = deadlineMs - steadyMs();
        if (left <= 0) return false;
        pollfd watch{fd(), POLLIN, 0};
        poll(&watch, 1, int(std::min<std::int64_t>(left, 50)));
    }
}

std::string X11Window::readSelectionProperty(Atom property, Atom& type) {
    std::string bytes;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display_, window_, property, 0, long(kMaxClipboardBytes / 4), True,
                           AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data) {
        if (format == 8) bytes.assign(reinterpret_cast<const char*>(data), count);
        XFree(data);
    }
    return bytes;
}

std::string X11Window::clipboardText() {
    if (ownsClipboard_) return ownedClipboard_;
    if (XGetSelectionOwner(display_, clipboard_) == None) return {};
    const std::int64_t deadline = steadyMs() + kClipboardTimeoutMs;
    for (const Atom target : {utf8String_, Atom(XA_STRING)}) {
        XConvertSelection(display_, clipboard_, target, transferProperty_, window_, CurrentTime);
        XFlush(display_);
        XEvent event;
        if (!waitForEvent(SelectionNotify, event, deadline)) return {};
        if (event.xselection.property == None)
            continue; // the owner cannot give this type: try the next
        Atom type = None;
        std::string text = readSelectionProperty(transferProperty_, type);
        if (type == incr_) {
            // Large selections come in chunks, each announced by a new property value; an
            // empty chunk ends the transfer.
            text.clear();
            while (true) {
                if (!waitForEvent(PropertyNotify, event, deadline)) return {};
                if (event.xproperty.atom != transferProperty_ ||
                    event.xproperty.state != PropertyNewValue)
                    continue;
                const std::string chunk = readSelectionProperty(transferProperty_, type);
                if (type == None) continue; // a notice older than the property's current state
                if (chunk.empty() || text.size() + chunk.size() > kMaxClipboardBytes) break;
                text += chunk;
            }
        }
        if (target == utf8String_) return text;
        std::u32string latin1; // STRING is Latin-1
        for (unsigned char c : text)
            latin1.push_back(c);
        return toUtf8(latin1);
    }
    return {};
}

} // namespace kit::detail
