// X11 window tests; run on a private Xvfb server (run_under_xvfb.sh).
#include "platform/gui/graphics/clock.h"
#include "platform/gui/window/application_window.h"
#include "platform/gui/window/window_program.h"
#include "tests/platform/gui/recording_frame.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "platform/gui/window/detail/x11_window.h" // after gtest: Xlib's macros
#include "support/CloseRequest.h"
#include "support/ScopedRootCardinals.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

// The run its top-level windows belong to.
const char kit::WindowProgram::kName[] = "zv_tests_platform_gui_window";

namespace kit {
namespace {

using test::EventLog;
using test::RecordingFrame;

// A window that notes every width its frames take.
class LoggingWindow : public ApplicationWindow {
public:
    using ApplicationWindow::ApplicationWindow;
    std::vector<float> widths;
    void resized() override { widths.push_back(width()); }
};

// The test's own connection plays the host: it owns the parent window and sends events.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        root = DefaultRootWindow(display);
        parent = XCreateSimpleWindow(display, root, 0, 0, 400, 300, 0, 0, 0x102030);
        XMapWindow(display, parent);
        XSync(display, False);
        window.setBounds(0, 0, 300, 200);
        window.addChild(&button);
        button.setAcceptsKeystrokes(true);
    }
    void TearDown() override {
        window.close();
        if (display) {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    // Pumps the kit window until `done` or twenty seconds have passed: what is awaited comes in
    // milliseconds, the margin is for a busy machine.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20'000) {
        const std::int64_t deadline = steadyMs() + timeoutMs;
        while (steadyMs() < deadline) {
            window.processPendingEvents();
            window.timerTick();
            if (done()) return true;
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    bool waitUntilViewable() {
        return pumpUntil([&] {
            XWindowAttributes attributes{};
            return XGetWindowAttributes(display, Window(window.nativeHandle()), &attributes) &&
                   attributes.map_state == IsViewable;
        });
    }
    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }
    void sendButton(int type, int x, int y) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = Window(window.nativeHandle());
        event.xbutton.root = root;
        event.xbutton.x = x;
        event.xbutton.y = y;
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(display, event.xbutton.window, True,
                   type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
        // Delivered before the kit is pumped: a press that closes the window cannot remove it
        // while a release sent after it still waits in the server.
        XSync(display, False);
    }
    std::uint32_t serverPixel(int x, int y) {
        XImage* image =
            XGetImage(display, Window(window.nativeHandle()), x, y, 1, 1, AllPlanes, ZPixmap);
        if (!image) return 0;
        const auto pixel = std::uint32_t(XGetPixel(image, 0, 0)) & 0xffffffu;
        XDestroyImage(image);
        return pixel;
    }

    Display* display = nullptr;
    Window root = 0;
    Window parent = 0;
    EventLog log;
    WindowProgram program;
    LoggingWindow window{"plugin"};
    RecordingFrame button{"button", log, {50, 50, 100, 60}};
};

TEST_F(WindowTest, ChildWindowInHostParentReceivesASyntheticClick) {
    ASSERT_TRUE(window.attachToParent(parent));
    ASSERT_TRUE(waitUntilViewable());
    Window rootReturn = 0, parentReturn = 0, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, Window(window.nativeHandle()), &rootReturn, &parentReturn, &children,
               &count);
    if (children) XFree(children);
    EXPECT_EQ(parentReturn, parent);
    EXPECT_EQ(ApplicationWindow::screenBounds(), Bounds(0, 0, 1280, 1024));
    EXPECT_GE(window.connectionFd(), 0);

    sendButton(ButtonPress, 70, 80);
    sendButton(ButtonRelease, 72, 81);
    ASSERT_TRUE(pumpUntil([&] { return logged("button up"); }));
    EXPECT_TRUE(logged("button down"));
    EXPECT_EQ(button.lastMouse.position, Point(22, 31));
    EXPECT_TRUE(button.hasKeyboardFocus());
}

TEST_F(WindowTest, DrawingReachesTheServerPacedByTheFrameTimer) {
    ASSERT_TRUE(window.attachToParent(parent));
    ASSERT_TRUE(waitUntilViewable());
    ASSERT_TRUE(pumpUntil([&] { return serverPixel(100, 80) == 0xffffff; }));
    EXPECT_EQ(serverPixel(10, 10), 0x202020u); // the window's background colour
    button.setVisible(false);
    EXPECT_TRUE(pumpUntil([&] { return serverPixel(100, 80) == 0x202020; }));
}

// A redraw after a pause is painted in the same pass that asked for it (a host's wake-up for a
// timer sends it too); redraws in a row keep the frame pace.
TEST_F(WindowTest, ARedrawAfterAPauseIsPaintedAtOnceAndLaterOnesKeepTheFramePace) {
    ASSERT_TRUE(window.attachToParent(parent));
    ASSERT_TRUE(waitUntilViewable());
    ASSERT_TRUE(pumpUntil([&] { return button.draws > 0 && !window.needsRedraw(); }));
    ManualClock clock;
    clock.advanceNs(steadyNs() - clock.nowNs()); // on from the time the window has seen
    ScopedClock useClock(clock);
    clock.advanceMs(100);
    const int drawn = button.draws;
    button.redraw();
    window.timerTick();
    EXPECT_EQ(button.draws, drawn + 1) << "not painted at once after a pause";
    button.redraw();
    clock.advanceMs(ApplicationWindow::kFrameIntervalMs - 1);
    window.timerTick();
    EXPECT_EQ(button.draws, drawn + 1) << "painted before the frame pace allows";
    clock.advanceMs(1);
    window.timerTick();
    EXPECT_EQ(button.draws, drawn + 2);
}

TEST_F(WindowTest, KeysAndTextReachTheFocusedFrame) {
    ASSERT_TRUE(window.attachToParent(parent));
    ASSERT_TRUE(waitUntilViewable());
    button.requestKeyboardFocus();
    XEvent event{};
    event.xkey.type = KeyPress;
    event.xkey.display = display;
    event.xkey.window = Window(window.nativeHandle());
    event.xkey.root = root;
    event.xkey.keycode = XKeysymToKeycode(display, XK_a);
    event.xkey.state = ShiftMask;
    event.xkey.same_screen = True;
    XSendEvent(display, event.xkey.window, True, KeyPressMask, &event);
    event.xkey.type = KeyRelease;
    XSendEvent(display, event.xkey.window, True, KeyReleaseMask, &event);
    XFlush(display);
    ASSERT_TRUE(pumpUntil([&] { return logged("button keyup"); }));
    EXPECT_TRUE(logged("button text A")); // typed with Shift
    EXPECT_EQ(button.lastKey.key, 'a');   // the unshifted key
    EXPECT_TRUE(button.lastKey.isShiftDown());
}

TEST_F(WindowTest, DisplayScaleComesFromXftDpiAndHostResizesFollow) {
    const std::string resources = "Xft.dpi:\t192\n";
    XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(resources.data()),
                    int(resources.size()));
    XSync(display, False);
    EXPECT_EQ(ApplicationWindow::screenBounds(), Bounds(0, 0, 640, 512)); // 1280 x 1024 at 2x
    const bool attached = window.attachToParent(parent);
    XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
    XSync(display, False);
    ASSERT_TRUE(attached);
    EXPECT_FLOAT_EQ(window.displayScale(), 2.0f);
    EXPECT_EQ(window.nativeWidth(), 600);
    EXPECT_EQ(window.nativeHeight(), 400);
    EXPECT_FLOAT_EQ(button.dpiScale(), 2.0f);

    log.clear();
    window.setNativeSize(500, 300);
    EXPECT_FLOAT_EQ(window.width(), 250);
    EXPECT_FLOAT_EQ(window.height(), 150);
    ASSERT_TRUE(pumpUntil([&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, Window(window.nativeHandle()), &attributes);
        return attributes.width == 500 && attributes.height == 300;
    }));
    ASSERT_TRUE(waitUntilViewable());
    EXPECT_TRUE(pumpUntil([&] { return serverPixel(200, 160) == 0xffffff; })); // drawn at 2x
}

TEST_F(WindowTest, WorkAreaIsTheCurrentDesktopsPublishedOneOnTheScreen) {
    XMoveWindow(display, parent, 100, 50);
    XSync(display, False);
    EXPECT_TRUE(window.workArea().isEmpty()) << "no window yet";
    ASSERT_TRUE(window.attachToParent(parent));
    EXPECT_EQ(window.screenPosition(), Point(100, 50));
    const Bounds screen(0, 0, 1280, 1024);
    EXPECT_EQ(window.workArea(), screen) << "none published: the whole screen";
    EXPECT_EQ(ApplicationWindow::pointerWorkArea(), screen);
    {
        // Two desktops, the second current: a left panel of 40 and a lower one of 60 pixels.
        const zvtest::ScopedRootCardinals area(display, "_NET_WORKAREA",
                                               {0, 0, 1280, 1024, 40, 0, 1240, 964});
        const zvtest::ScopedRootCardinals desktop(display, "_NET_CURRENT_DESKTOP", {1});
        EXPECT_EQ(window.workArea(), Bounds(40, 0, 1240, 964));
        EXPECT_EQ(ApplicationWindow::pointerWorkArea(), Bounds(40, 0, 1240, 964));
    }
    {
        const zvtest::ScopedRootCardinals past(display, "_NET_WORKAREA", {0, 0, 3000, 900});
        EXPECT_EQ(window.workArea(), Bounds(0, 0, 1280, 900)) << "cut to the screen";
    }
}

// The same server with a second, smaller monitor over the first one's top-left part, as
// mirrored displays are (XVFB_SCREENS="1280x1024 800x600").
using WindowOnTwoMonitors = WindowTest;

TEST_F(WindowOnTwoMonitors, WorkAreaIsWhatEveryMonitorAtTheWindowsCornerShows) {
    ASSERT_TRUE(window.attachToParent(parent));
    const struct {
        int x, y;
        Bounds area;
    } cases[] = {
        {100, 50, {0, 0, 800, 600}},     // on both: what the smaller one shows
        {900, 700, {0, 0, 1280, 1024}},  // on the larger only
        {1000, -40, {0, 0, 1280, 1024}}, // above both: the nearest
    };
    for (const auto& c : cases) {
        XMoveWindow(display, parent, c.x, c.y);
        XSync(display, False);
        EXPECT_EQ(window.workArea(), c.area) << c.x << ", " << c.y;
        XWarpPointer(display, None, root, 0, 0, 0, 0, std::max(c.x, 0), std::max(c.y, 0));
        XSync(display, False);
        EXPECT_EQ(ApplicationWindow::pointerWorkArea(), c.area) << c.x << ", " << c.y;
    }
}

// Resizes in a row (a grip drag) leave their sizes' notices queued behind them: the frames go
// from size to size forward and never back to one they left. Another client's resize of the
// window later is still followed.
TEST_F(WindowTest, QueuedNoticesOfEarlierSizesDoNotBounceTheFramesBack) {
    ASSERT_TRUE(window.attachToParent(parent));
    ASSERT_TRUE(waitUntilViewable());
    const auto windowWidth = [&] {
        XWindowAttributes attributes{};
        XGetWindowAttributes(display, Window(window.nativeHandle()), &attributes);
        return attributes.width;
    };
    window.widths.clear();
    for (const int width : {320, 340, 360, 380})
        window.setNativeSize(width, 200);
    XSync(display, False);
    ASSERT_TRUE(pumpUntil([&] { return windowWidth() == 380; }));
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(window.widths, (std::vector<float>{320, 340, 360, 380}));

    XResizeWindow(display, Window(window.nativeHandle()), 420, 220);
    XSync(display, False);
    EXPECT_TRUE(pumpUntil([&] { return window.width() == 420 && window.height() == 220; }));
}

TEST_F(WindowTest, ClosingTheTopLevelWindowEndsTheEventLoop) {
    window.setTitle("Kit window test");
    ASSERT_TRUE(program.show(window));
    ASSERT_TRUE(waitUntilViewable());
    zvtest::askToClose(display, Window(window.nativeHandle()));
    XFlush(display);
    program.runEventLoop(window); // returns once the close request arrives
    EXPECT_FALSE(window.isOpen());
    EXPECT_EQ(window.connectionFd(), -1);
}

// A window another program destroys, not asking it to close (a top-level window, or an embedded
// one with the host's window it lives in): the window reads as closed, its event loop ends, and
// nothing of it is destroyed twice (no X error). A child window's connection, which its host
// watches, stays open until its owner closes it.
TEST_F(WindowTest, AWindowDestroyedByAnotherProgramIsClosed) {
    for (const bool topLevel : {true, false}) {
        SCOPED_TRACE(topLevel ? "top-level window" : "child window");
        const int errors = detail::ignoredWindowErrors();
        ASSERT_TRUE(topLevel ? program.show(window) : window.attachToParent(parent));
        ASSERT_TRUE(waitUntilViewable());
        if (topLevel) {
            XDestroyWindow(display, Window(window.nativeHandle()));
        } else {
            XDestroyWindow(display, parent);
            parent = XCreateSimpleWindow(display, root, 0, 0, 400, 300, 0, 0, 0x102030);
        }
        XSync(display, False);
        program.runEventLoop(window); // returns once the window is gone
        EXPECT_FALSE(window.isOpen());
        EXPECT_EQ(window.connectionFd() == -1, topLevel);
        window.close();
        EXPECT_EQ(window.connectionFd(), -1);
        EXPECT_EQ(detail::ignoredWindowErrors(), errors) << "destroyed again";
    }
}

// A Close button, Escape or a click outside closes the window from inside the event's dispatch:
// the native window must outlive that dispatch (it used to be destroyed under its own feet).
TEST_F(WindowTest, ClosingFromAnEventHandlerWaitsForTheDispatchToReturn) {
    for (const bool topLevel : {true, false}) {
        SCOPED_TRACE(topLevel ? "top-level window" : "child window");
        ASSERT_TRUE(topLevel ? program.show(window) : window.attachToParent(parent));
        ASSERT_TRUE(waitUntilViewable());
        button.onDown = [&] {
            window.close();
            EXPECT_FALSE(window.isOpen()) << "closed as far as the caller can tell";
        };
        sendButton(ButtonPress, 70, 80);
        sendButton(ButtonRelease, 72, 81);
        ASSERT_TRUE(pumpUntil([&] { return window.nativeHandle() == 0; }));
        EXPECT_TRUE(logged("button down"));
        EXPECT_FALSE(window.isOpen());
        EXPECT_EQ(window.connectionFd() == -1, topLevel) << "a child's until its owner closes it";
        window.close();
        EXPECT_EQ(window.connectionFd(), -1);
        program.runEventLoop(window); // returns at once
        button.onDown = nullptr;
        log.clear();
    }
}

// Waits up to twenty seconds for the next event; false when none came. On the serving thread:
// the system's clock, never the kit's (which belongs to the main thread).
bool nextEvent(Display* display, XEvent& event) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!XPending(display)) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    XNextEvent(display, &event);
    return true;
}

// Another client on a thread of its own: its own connection and a small window that owns
// `selection`; `ready` is set once it does.
struct SelectionOwner {
    SelectionOwner(const char* selection, std::atomic<bool>& ready)
        : display(XOpenDisplay(nullptr)),
          window(XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0)) {
        XSetSelectionOwner(display, XInternAtom(display, selection, False), window, CurrentTime);
        XSync(display, False);
        ready = true;
    }
    ~SelectionOwner() {
        XSync(display, False);
        XDestroyWindow(display, window);
        XCloseDisplay(display);
    }
    SelectionOwner(const SelectionOwner&) = delete;
    SelectionOwner& operator=(const SelectionOwner&) = delete;

    Display* display;
    Window window;
};

// The test's connection owns CLIPBOARD on a thread and serves it, in one piece or in INCR
// chunks, while the kit window asks for it.
void serveClipboard(const std::string& text, std::size_t chunk, std::atomic<bool>& ready) {
    const SelectionOwner owner("CLIPBOARD", ready);
    Display* display = owner.display;
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom incr = XInternAtom(display, "INCR", False);
    XEvent event;
    if (!nextEvent(display, event) || event.type != SelectionRequest) return; // none came
    const XSelectionRequestEvent request = event.xselectionrequest;
    XSelectionEvent reply{SelectionNotify,
                          0,
                          True,
                          display,
                          request.requestor,
                          request.selection,
                          request.target,
                          request.property,
                          request.time};
    if (text.size() <= chunk) {
        XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
    } else {
        XSelectInput(display, request.requestor, PropertyChangeMask);
        const long size = long(text.size());
        XChangeProperty(display, request.requestor, request.property, incr, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&size), 1);
        XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        for (std::size_t sent = 0;;) {
            // Each chunk goes once the requestor deleted the previous one; an empty one ends.
            do {
                if (!nextEvent(display, event)) return;
            } while (!(event.type == PropertyNotify && event.xproperty.state == PropertyDelete));
            const std::size_t n = std::min(chunk, text.size() - sent);
            XChangeProperty(display, request.requestor, request.property, utf8, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(text.data() + sent), int(n));
            XFlush(display);
            sent += n;
            if (n == 0) break;
        }
    }
}

// The kit's time at a twentieth of the real pace: the half second the kit waits for a clipboard
// becomes ten, which a serving thread on a busy machine always meets, and a lost reply still
// ends the wait.
class SlowClock final : public Clock {
public:
    [[nodiscard]] std::int64_t nowNs() const override {
        using namespace std::chrono;
        return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count() / 20;
    }
};

TEST_F(WindowTest, ClipboardIsReadFromOtherClientsWholeOrInChunks) {
    ASSERT_TRUE(window.attachToParent(parent));
    ASSERT_TRUE(waitUntilViewable());
    SlowClock slow;
    ScopedClock useClock(slow);
    std::string large(50'000, 'x');
    large += " end \u00e9";
    for (const auto& [text, chunk] :
         {std::pair<std::string, std::size_t>{"small \u00e9", 1 << 20}, {large, 4096}}) {
        std::atomic<bool> ready = false;
        std::thread owner(serveClipboard, text, chunk, std::ref(ready));
        while (!ready)
            std::this_thread::yield();
        const std::string received = button.clipboardText();
        EXPECT_EQ(received.size(), text.size());
        EXPECT_TRUE(received == text);
        owner.join();
    }
    button.setClipboardText("from the kit");
    EXPECT_EQ(button.clipboardText(), "from the kit"); // owned: answered at once
}

// A clipboard manager on its own connection and thread: it holds CLIPBOARD_MANAGER and, asked
// to SAVE_TARGETS, converts the clipboard to the first target listed, alone or through a
// MULTIPLE request as some managers do, keeps the text and confirms.
struct FakeClipboardManager {
    bool throughMultiple = false;
    std::atomic<bool> ready = false;
    std::vector<std::string> targets; // what the closing window asked to save
    std::string saved;

    std::string readProperty(Display* display, Window window, Atom property) {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, remaining = 0;
        unsigned char* bytes = nullptr;
        XGetWindowProperty(display, window, property, 0, 1024, False, AnyPropertyType, &type,
                           &format, &count, &remaining, &bytes);
        const std::size_t size = !bytes ? 0 : format == 32 ? count * sizeof(long) : count;
        std::string value(reinterpret_cast<char*>(bytes), size);
        if (bytes) XFree(bytes);
        return value;
    }

    void run() {
        const SelectionOwner owner("CLIPBOARD_MANAGER", ready);
        Display* display = owner.display;
        const Window self = owner.window;
        const Atom manager = XInternAtom(display, "CLIPBOARD_MANAGER", False);
        const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
        const Atom copy = XInternAtom(display, "FAKE_MANAGER_COPY", False);
        const Atom pairs = XInternAtom(display, "FAKE_MANAGER_PAIRS", False);
        XEvent event;
        if (nextEvent(display, event) && event.type == SelectionRequest) {
            const XSelectionRequestEvent request = event.xselectionrequest;
            const std::string listed = readProperty(display, request.requestor, request.property);
            std::vector<Atom> wanted(listed.size() / sizeof(long));
            std::memcpy(wanted.data(), listed.data(), wanted.size() * sizeof(long));
            for (const Atom target : wanted) {
                char* name = XGetAtomName(display, target);
                targets.emplace_back(name);
                XFree(name);
            }
            if (!wanted.empty()) {
                if (throughMultiple) {
                    const Atom pair[] = {wanted.front(), copy};
                    XChangeProperty(display, self, pairs, XInternAtom(display, "ATOM_PAIR", False),
                                    32, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(pair), 2);
                }
                XConvertSelection(display, clipboard,
                                  throughMultiple ? XInternAtom(display, "MULTIPLE", False)
                                                  : wanted.front(),
                                  throughMultiple ? pairs : copy, self, CurrentTime);
                XFlush(display);
                while (nextEvent(display, event) && event.type != SelectionNotify) {
                }
                saved = readProperty(display, self, copy);
            }
            XSelectionEvent done{SelectionNotify,   0,       True,           display,
                                 request.requestor, manager, request.target, request.property,
                                 request.time};
            XSendEvent(display, request.requestor, False, 0, reinterpret_cast<XEvent*>(&done));
        }
    }
};

// What the window put on the clipboard outlives it where a clipboard manager runs: closing, the
// window hands the text over and serves the manager's request before it goes.
TEST_F(WindowTest, ClosingHandsTheClipboardToAClipboardManager) {
    SlowClock slow; // the second the window waits becomes twenty
    ScopedClock useClock(slow);
    for (const bool throughMultiple : {false, true}) {
        SCOPED_TRACE(throughMultiple ? "MULTIPLE" : "one target");
        ASSERT_TRUE(window.attachToParent(parent));
        ASSERT_TRUE(waitUntilViewable());
        EXPECT_FALSE(window.hasClipboardManager());
        FakeClipboardManager manager;
        manager.throughMultiple = throughMultiple;
        std::thread running([&] { manager.run(); });
        while (!manager.ready)
            std::this_thread::yield();
        EXPECT_TRUE(window.hasClipboardManager());
        button.setClipboardText("support@ostrova.audio");
        window.close();
        running.join();
        EXPECT_EQ(manager.targets, (std::vector<std::string>{"UTF8_STRING", "STRING"}));
        EXPECT_EQ(manager.saved, "support@ostrova.audio");
    }
}

} // namespace
} // namespace kit
