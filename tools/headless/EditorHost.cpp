/*
 * Hosts a CLAP plug-in's editor in a top-level X11 window and drives it from one poll loop on this
 * thread. The callbacks served by extension reach this object through the HeadlessHost's editor
 * pointer, which the constructor sets. They only record requests: timers, descriptors, a resize, a
 * close. open gathers the plug-in's extensions, connects to X, creates the editor and parents it
 * in our window. run repeats turn, which polls the registered descriptors and the X connection. A
 * turn then calls the descriptor handlers, the due timers, a requested main-thread callback, a
 * parameter flush, our X events, a pending resize and onIdle. close destroys the editor before the
 * window and the display.
 */
#include "tools/headless/EditorHost.h"

#include "tools/headless/HeadlessHost.h"
#include "tools/kitshot/x11_capture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

namespace zvhost {
namespace {

// The steady clock does not jump with the wall clock, and every timer due time is measured on it.
std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

Display* displayOf(void* display) {
    return static_cast<Display*>(display);
}

// A turn with no timer due waits at most this long, so closed_, stopped_ and the run's end are
// checked at least that often.
constexpr int kIdleWaitMs = 100;
// Timer periods are clamped to 1..10000 ms.
constexpr int kMaxTimerPeriodMs = 10'000;

} // namespace

// Holds only while an EditorHost is registered with the host: the constructor sets host.editor,
// and the destructor clears it.
EditorHost& EditorHost::self(const clap_host_t* host) {
    return *static_cast<HeadlessHost*>(host->host_data)->editor;
}

EditorHost::EditorHost(HeadlessHost& host, kit::WindowProgram& program)
    : host_(host), program_(program) {
    host_.editor = this;
    host_.editorExtension = extension;
}

EditorHost::~EditorHost() {
    // Before the pointers are cleared: the editor's destroy may unregister timers or descriptors
    // through callbacks that find this object through host.editor.
    close();
    host_.editor = nullptr;
    host_.editorExtension = nullptr;
}

const void* EditorHost::extension(const char* id) noexcept {
    // Function-local statics: one table serves every instance, since each callback finds its
    // EditorHost through the clap_host_t. Its entries are resize-hints (ignored), request-resize,
    // request-show (granted), request-hide (refused) and closed.
    static const clap_host_gui_t kGui{[](const clap_host_t*) {},
                                      [](const clap_host_t* h, uint32_t width, uint32_t height) {
                                          EditorHost& e = self(h);
                                          // Applied by resizeTo at the end of a turn, outside the
                                          // plug-in's own call; a second request before then
                                          // replaces the first.
                                          e.resizeRequested_ = true;
                                          e.requestedWidth_ = width;
                                          e.requestedHeight_ = height;
                                          return true;
                                      },
                                      [](const clap_host_t*) { return true; },
                                      [](const clap_host_t*) { return false; },
                                      [](const clap_host_t* h, bool) { self(h).closed_ = true; }};
    static const clap_host_timer_support_t kTimers{
        [](const clap_host_t* h, uint32_t periodMs, clap_id* id) {
            EditorHost& e = self(h);
            if (!id) return false;
            // A requested period of 0 becomes 1 ms, and 60000 becomes 10000.
            const auto period = std::clamp<uint32_t>(periodMs, 1, kMaxTimerPeriodMs);
            *id = e.nextTimerId_++;
            // The first firing is one period from now.
            e.timers_.push_back({*id, period, nowMs() + period});
            return true;
        },
        [](const clap_host_t* h, clap_id id) {
            auto& timers = self(h).timers_;
            const auto old = timers.size();
            std::erase_if(timers, [id](const Timer& t) { return t.id == id; });
            // True only when the id was registered.
            return timers.size() != old;
        }};
    static const clap_host_posix_fd_support_t kFds{
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            auto& fds = self(h).fds_;
            // Refuses a negative descriptor or one already registered; modify changes the flags of
            // a registered one instead.
            if (fd < 0 ||
                std::any_of(fds.begin(), fds.end(), [fd](const Fd& f) { return f.fd == fd; }))
                return false;
            fds.push_back({fd, flags});
            return true;
        },
        [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
            for (Fd& f : self(h).fds_) {
                if (f.fd == fd) {
                    f.flags = flags;
                    return true;
                }
            }
            return false;
        },
        [](const clap_host_t* h, int fd) {
            auto& fds = self(h).fds_;
            const auto old = fds.size();
            std::erase_if(fds, [fd](const Fd& f) { return f.fd == fd; });
            return fds.size() != old;
        }};
    if (std::strcmp(id, CLAP_EXT_GUI) == 0) return &kGui;
    if (std::strcmp(id, CLAP_EXT_TIMER_SUPPORT) == 0) return &kTimers;
    if (std::strcmp(id, CLAP_EXT_POSIX_FD_SUPPORT) == 0) return &kFds;
    return nullptr;
}

bool EditorHost::open(const clap_plugin_t* plugin, int width, int height, std::string& error) {
    plugin_ = plugin;
    // Any of these may be null; the timer, fd and params extensions are checked where they are
    // used.
    gui_ = static_cast<const clap_plugin_gui_t*>(plugin->get_extension(plugin, CLAP_EXT_GUI));
    timerSupport_ = static_cast<const clap_plugin_timer_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_TIMER_SUPPORT));
    fdSupport_ = static_cast<const clap_plugin_posix_fd_support_t*>(
        plugin->get_extension(plugin, CLAP_EXT_POSIX_FD_SUPPORT));
    params_ =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    // The `false` asks for an embedded editor, not a floating one.
    if (!gui_ || !gui_->is_api_supported(plugin, CLAP_WINDOW_API_X11, false)) {
        error = "the plug-in has no embeddable X11 editor";
        return false;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        error = "no X display (set DISPLAY, or run under xvfb-run)";
        return false;
    }
    // Set before the steps below, so that close() on each failure path closes this connection.
    display_ = display;
    // The connection lost (killed, or the display gone) closes our window, as its destruction
    // does: the run ends as on a close, the editor destroyed and the state taken, with nothing
    // of ours left to destroy. The program's run says so and stops; Xlib ends nothing.
    XSetIOErrorExitHandler(
        display,
        [](Display*, void* host) {
            auto& self = *static_cast<EditorHost*>(host);
            // Zeroed so that close() does not try to destroy the window through the lost
            // connection.
            self.window_ = 0;
            self.closed_ = true;
        },
        this);
    if (!gui_->create(plugin, CLAP_WINDOW_API_X11, false)) {
        error = "the plug-in refused to create its editor";
        close();
        return false;
    }
    // Tells close() to call the editor's destroy; it is set only once create has succeeded.
    created_ = true;
    uint32_t w = 0;
    uint32_t h = 0;
    // Say 500 x 300 is asked for and the editor's shape allows 480 x 300: adjust_size gives 480 x
    // 300, and get_size reads back whatever size the editor took.
    if (width > 0 && height > 0) {
        w = uint32_t(width);
        h = uint32_t(height);
        if (gui_->adjust_size(plugin, &w, &h)) gui_->set_size(plugin, w, h);
    }
    if (!gui_->get_size(plugin, &w, &h) || w == 0 || h == 0) {
        error = "the editor reports no size";
        close();
        return false;
    }
    const int screen = DefaultScreen(display);
    window_ = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, w, h, 0, 0,
                                  BlackPixel(display, screen));
    XStoreName(display, window_, title.c_str());
    // StructureNotifyMask brings the DestroyNotify and ConfigureNotify events that handleOwnEvents
    // reads. WM_DELETE_WINDOW makes a window manager's close arrive as a ClientMessage rather than
    // ending the connection.
    XSelectInput(display, window_, StructureNotifyMask);
    Atom deleteAtom = XInternAtom(display, "WM_DELETE_WINDOW", False);
    deleteAtom_ = deleteAtom;
    XSetWMProtocols(display, window_, &deleteAtom, 1);
    // The window must exist on the server before the plug-in parents into its id.
    XSync(display, False);
    const clap_window_t parent{CLAP_WINDOW_API_X11, {.x11 = window_}};
    if (!gui_->set_parent(plugin, &parent)) {
        error = "the editor could not be embedded";
        close();
        return false;
    }
    // Shown with the editor in it: the window never shows empty, and what reaches it goes to the
    // editor from the first.
    XMapWindow(display, window_);
    XFlush(display);
    return true;
}

std::int64_t EditorHost::msUntilNextTimer(std::int64_t now) const {
    std::int64_t wait = kIdleWaitMs;
    for (const Timer& t : timers_)
        wait = std::min(wait, std::max<std::int64_t>(t.dueMs - now, 0));
    return wait;
}

void EditorHost::run(int runForMs) {
    // Negative means no time limit: only a close, a stop or the program's run ends the loop.
    const std::int64_t end = runForMs < 0 ? INT64_MAX : nowMs() + runForMs;
    // Reset, so that a stop() from an earlier run does not end this one.
    stopped_ = false;
    while (!closed_ && !stopped_ && plugin_ && nowMs() < end) {
        // A signal may have cut the last wait short before the editor's descriptors were read.
        const bool last = program_.stopped();
        const std::int64_t now = nowMs();
        // The wait never reaches past `end`; with end - now negative it is 0.
        turn(last ? 0 : std::min(msUntilNextTimer(now), std::max<std::int64_t>(end - now, 0)));
        if (last) return;
    }
}

void EditorHost::turn(std::int64_t waitMs) {
    std::vector<pollfd>& watch = watch_;
    watch.clear();
    for (const Fd& f : fds_)
        watch.push_back({f.fd,
                         short((f.flags & CLAP_POSIX_FD_READ ? POLLIN : 0) |
                               (f.flags & CLAP_POSIX_FD_WRITE ? POLLOUT : 0)),
                         0});
    // The X connection goes last: watch.back() is its entry, and watch[i] for i < fds_.size()
    // lines up with fds_.
    watch.push_back({ConnectionNumber(displayOf(display_)), POLLIN, 0});
    // The result is unused; each entry's revents, 0 until poll sets it, tells what is ready.
    poll(watch.data(), watch.size(), int(waitMs));

    // Copies (kept between turns, so a turn allocates nothing): a callback may register or
    // unregister.
    std::vector<Fd>& fds = fdsCalled_;
    // fds_ has not changed since watch was built, so the copy's indices match watch while
    // callbacks change fds_.
    fds = fds_;
    for (std::size_t i = 0; i < fds.size(); ++i) {
        if (watch[i].revents & POLLNVAL) {
            // Closed behind its registration: polled again it would wake every turn.
            std::fprintf(stderr, "descriptor %d was closed while registered; no longer watched\n",
                         fds[i].fd);
            // Erased from fds_ only; the copy keeps its place so that later indices still match
            // watch.
            std::erase_if(fds_, [fd = fds[i].fd](const Fd& f) { return f.fd == fd; });
            continue;
        }
        // Without the plug-in's fd extension, readiness is dropped.
        if (!watch[i].revents || !fdSupport_) continue;
        clap_posix_fd_flags_t flags = 0;
        if (watch[i].revents & POLLIN) flags |= CLAP_POSIX_FD_READ;
        if (watch[i].revents & POLLOUT) flags |= CLAP_POSIX_FD_WRITE;
        if (watch[i].revents & (POLLERR | POLLHUP)) flags |= CLAP_POSIX_FD_ERROR;
        fdSupport_->on_fd(plugin_, fds[i].fd, flags);
    }
    const std::int64_t after = nowMs();
    timersCalled_ = timers_;
    for (const Timer& t : timersCalled_) {
        if (t.dueMs > after || !timerSupport_) continue;
        for (Timer& live : timers_) {
            // Rescheduled from `after`, not from the old due time: a timer with a 100 ms period
            // that is 250 ms late fires once, then again 100 ms on.
            if (live.id == t.id) live.dueMs = after + live.periodMs;
        }
        timerSupport_->on_timer(plugin_, t.id);
    }
    // The flag is cleared before the call, so a request made inside on_main_thread is kept for the
    // next turn.
    if (host_.callbackRequested.exchange(false)) plugin_->on_main_thread(plugin_);
    if (host_.takeMainThreadFlush()) flushParameters();
    // Events already read into Xlib's queue by earlier X calls leave the socket idle, so poll
    // alone would miss them.
    if (watch.back().revents || XEventsQueued(displayOf(display_), QueuedAlready) > 0)
        handleOwnEvents();
    if (resizeRequested_) {
        resizeRequested_ = false;
        resizeTo(requestedWidth_, requestedHeight_);
    }
    if (onIdle) onIdle();
}

void EditorHost::flushParameters() {
    if (!params_) return;
    // An empty input list: the flush only gathers what the editor changed.
    static const clap_input_events_t kNoInput{
        nullptr, [](const clap_input_events_t*) { return 0u; },
        [](const clap_input_events_t*, uint32_t) -> const clap_event_header_t* { return nullptr; }};
    static const clap_output_events_t kPrint{
        nullptr, [](const clap_output_events_t*, const clap_event_header_t* e) {
            // Events of other spaces are accepted and dropped; true tells the plug-in the event
            // was taken.
            if (!e || e->space_id != CLAP_CORE_EVENT_SPACE_ID) return true;
            if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ||
                e->type == CLAP_EVENT_PARAM_GESTURE_END)
                std::printf("Gesture   %s %u\n",
                            e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? "begin" : "end",
                            reinterpret_cast<const clap_event_param_gesture_t*>(e)->param_id);
            if (e->type == CLAP_EVENT_PARAM_VALUE) {
                const auto* v = reinterpret_cast<const clap_event_param_value_t*>(e);
                std::printf("Value     %u = %g\n", v->param_id, v->value);
            }
            // Flushed per event, so a reader on a pipe sees each line as it happens.
            std::fflush(stdout);
            return true;
        }};
    params_->flush(plugin_, &kNoInput, &kPrint);
}

void EditorHost::handleOwnEvents() {
    Display* display = displayOf(display_);
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        // A WM_PROTOCOLS message carries the protocol's atom in its first word.
        if (event.type == ClientMessage && Atom(event.xclient.data.l[0]) == deleteAtom_)
            closed_ = true;
        if (event.type == DestroyNotify && event.xdestroywindow.window == window_) {
            // Destroyed by another program, the editor's window with it: closed, with nothing
            // of ours left to destroy.
            window_ = 0;
            closed_ = true;
        }
        if (event.type == ConfigureNotify && event.xconfigure.window == window_ && gui_) {
            // The user resized our window: let the editor take the size its shape allows.
            uint32_t w = uint32_t(event.xconfigure.width);
            uint32_t h = uint32_t(event.xconfigure.height);
            uint32_t cw = 0;
            uint32_t ch = 0;
            gui_->get_size(plugin_, &cw, &ch);
            // Dragged to 500 x 300 with the editor at 400 x 300 and a shape allowing only 480 x
            // 300: the window is set back to 480 x 300. Its next ConfigureNotify already fits, so
            // no further resize follows.
            if ((w != cw || h != ch) && gui_->adjust_size(plugin_, &w, &h) &&
                gui_->set_size(plugin_, w, h) &&
                (w != uint32_t(event.xconfigure.width) || h != uint32_t(event.xconfigure.height)))
                XResizeWindow(display, window_, w, h);
        }
    }
}

void EditorHost::resizeTo(std::uint32_t width, std::uint32_t height) {
    // Ignored once our window is gone or for a zero size.
    if (!gui_ || !window_ || width == 0 || height == 0) return;
    XResizeWindow(displayOf(display_), window_, width, height);
    gui_->set_size(plugin_, width, height);
    XFlush(displayOf(display_));
}

kit::Bitmap EditorHost::capture(std::string& error) const {
    Display* display = displayOf(display_);
    if (!display || !window_) return {};
    // Drawing requests still in Xlib's buffer reach the server before the pixels are read.
    XSync(display, False);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window_, &attributes);
    const int screen = DefaultScreen(display);
    // The server keeps no pixels for the parts of a window off the screen.
    if (attributes.width > DisplayWidth(display, screen) ||
        attributes.height > DisplayHeight(display, screen)) {
        error = "the editor (" + std::to_string(attributes.width) + " x " +
                std::to_string(attributes.height) + ") is larger than the screen";
        return {};
    }
    return kitshot::captureWindow(window_);
}

void EditorHost::close() {
    if (created_) {
        // Only after a successful create; destroy may call back into the timer and fd callbacks.
        gui_->destroy(plugin_);
        // A field the editor entered as it went asks for a flush that the loop is no longer
        // there to answer.
        if (host_.takeMainThreadFlush()) flushParameters();
    }
    created_ = false;
    gui_ = nullptr;
    Display* display = displayOf(display_);
    // window_ is 0 when another program destroyed the window or the connection was lost.
    if (display && window_) XDestroyWindow(display, window_);
    window_ = 0;
    if (display) XCloseDisplay(display);
    // Closing again does nothing: created_ is false and display_ is null, so the destructor's
    // close after an earlier one is harmless.
    display_ = nullptr;
}

} // namespace zvhost
