// The editor embedded through the plug-in's GUI extension in an X11 window of the test, which
// plays the host: it owns the parent window, serves the timer and descriptor hooks and sends
// input. Runs on a private Xvfb server (run_under_xvfb.sh).

// GoogleTest and the plug-in before Xlib, whose macros (None, Bool) clash with them.
#include <gtest/gtest.h>

#include "EmbeddingHost.h"
#include "editor/ZorvalinthEditor.h"
#include "presets/Globals.h"

#include "platform/clap/EventBuffers.h"
#include "support/CloseRequest.h"
#include "support/ScopedRootCardinals.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

class EditorWindow : public ::testing::Test, protected zvtest::EmbeddingHost {
protected:
    void SetUp() override { ASSERT_NE(display, nullptr) << "no X display"; }
    void TearDown() override {
        if (host) {
            EXPECT_EQ(host->tableChangesInCallbacks, 0);
            EXPECT_EQ(host->closedWhileWatched, 0);
        }
    }
};

TEST_F(EditorWindow, EmbedsAsANamedChildThatDrawsAndTakesAClick) {
    ASSERT_TRUE(open());
    EXPECT_TRUE(host->timers.empty());
    EXPECT_EQ(host->fds.size(), 2u) << "the timer descriptor and the X connection";
    const std::vector<Window> embedded = children();
    ASSERT_EQ(embedded.size(), 1u);
    const Window child = embedded[0];

    char* name = nullptr;
    ASSERT_TRUE(XFetchName(display, child, &name));
    EXPECT_STREQ(name, "Zorvalinth");
    XFree(name);
    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(display, child, &hint));
    const std::string className = hint.res_class;
    XFree(hint.res_name);
    XFree(hint.res_class);
    EXPECT_EQ(className.rfind("Zorvalinth_", 0), 0u) << className;
    EXPECT_GT(className.size(), std::string("Zorvalinth_").size());

    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, child, &attributes));
    EXPECT_EQ(attributes.width, 1080);
    EXPECT_EQ(attributes.height, 750);
    EXPECT_TRUE(pumpUntil([&] { return pixelOf(child, 540, 300) == 0x0d0d07u; }))
        << "the editor's background reaches the screen";
    EXPECT_EQ(host->fds.size(), 2u);
    const auto settingsFile = home.productFolder() / "Zorvalinth_globals.txt";
    EXPECT_FALSE(std::filesystem::exists(settingsFile)) << "opening wrote the settings";
    ovclap::Globals other; // another instance, which turns the tooltips off meanwhile
    ASSERT_FALSE(other.load("Zorvalinth"));
    ASSERT_FALSE(other.setString("tooltips", "0"));

    // A press on the grip and a drag: the editor grows and asks the host for the size, which
    // is stored alone, beside what the other instance set.
    send(child, ButtonPress, 1072, 742, 0);
    send(child, MotionNotify, 1082, 752, Button1Mask);
    send(child, ButtonRelease, 1082, 752, Button1Mask);
    // The request comes with the motion, the store with the release, which may follow later.
    EXPECT_TRUE(pumpUntil([&] {
        return host->count("gui.request_resize 1092x758") == 1 &&
               object->settings().getInt("uiWidth", 0) == 1092;
    }));
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, 1092u);
    EXPECT_EQ(h, 758u);
    EXPECT_EQ(object->settings().getInt("uiWidth", 0), 1092);
    ovclap::Globals stored;
    ASSERT_FALSE(stored.load("Zorvalinth"));
    EXPECT_EQ(stored.getString("uiWidth", ""), "1092");
    EXPECT_EQ(stored.getString("tooltips", ""), "0");

    gui->destroy(plugin);
    XSync(display, False);
    EXPECT_TRUE(host->timers.empty());
    EXPECT_TRUE(host->fds.empty());
    EXPECT_TRUE(children().empty()) << "the child window is gone";
}

// A host that follows the editor's wishes as a desktop host does: it resizes its own window to
// each size asked for and gives it to the editor, and when its window reports a size (which may
// be one the editor has left since) it lets the editor adjust that size and sets it.
class ResizingHost {
public:
    struct Parts {
        Display* display;
        Window parent;
        zvtest::FakeHost* host;
        const clap_plugin_t* plugin;
        const clap_plugin_gui_t* gui;
    };
    explicit ResizingHost(Parts parts) : parts_(parts) {
        XSelectInput(parts_.display, parts_.parent, StructureNotifyMask);
    }

    void serve() {
        auto& calls = parts_.host->calls;
        for (; seen_ < calls.size(); ++seen_) {
            unsigned w = 0;
            unsigned h = 0;
            if (std::sscanf(calls[seen_].c_str(), "gui.request_resize %ux%u", &w, &h) != 2)
                continue;
            XResizeWindow(parts_.display, parts_.parent, w, h);
            parts_.gui->set_size(parts_.plugin, w, h);
        }
        XEvent event;
        while (XCheckTypedWindowEvent(parts_.display, parts_.parent, ConfigureNotify, &event)) {
            uint32_t w = uint32_t(event.xconfigure.width);
            uint32_t h = uint32_t(event.xconfigure.height);
            uint32_t cw = 0;
            uint32_t ch = 0;
            parts_.gui->get_size(parts_.plugin, &cw, &ch);
            if ((w != cw || h != ch) && parts_.gui->adjust_size(parts_.plugin, &w, &h) &&
                parts_.gui->set_size(parts_.plugin, w, h) &&
                (w != uint32_t(event.xconfigure.width) || h != uint32_t(event.xconfigure.height)))
                XResizeWindow(parts_.display, parts_.parent, w, h);
        }
        XFlush(parts_.display);
    }

    // Serves, then whether the editor's window and the editor agree on a size (given back).
    bool settled(Window child, uint32_t& w, uint32_t& h) {
        serve();
        XWindowAttributes attributes{};
        XGetWindowAttributes(parts_.display, child, &attributes);
        return parts_.gui->get_size(parts_.plugin, &w, &h) && attributes.width == int(w) &&
               attributes.height == int(h);
    }

private:
    Parts parts_;
    std::size_t seen_ = 0;
};

TEST_F(EditorWindow, GripDragsGrowingAndShrinkingWhileTheHostAdjustsKeepTheEditorWhole) {
    ASSERT_TRUE(open());
    const Window child = children().at(0);
    ASSERT_TRUE(pumpUntil([&] { return pixelOf(child, 540, 300) == 0x0d0d07u; }));
    ResizingHost resizing({display, parent, host.get(), plugin, gui});
    const auto serve = [&] { resizing.serve(); };
    // Mouse steps out and back past the start, then out again, as a hand does.
    const int steps[] = {18, 24, 30, 36, 30, 12, -12, -30, -48, -60, -48, -24, 0, 24, 48, 60};
    for (int drag = 0; drag < 6; ++drag) {
        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(gui->get_size(plugin, &w, &h));
        const int gx = int(w) - 8;
        const int gy = int(h) - 8;
        const int sign = drag % 2 == 0 ? 1 : -1;
        send(child, ButtonPress, gx, gy, 0);
        for (const int d : steps) {
            send(child, MotionNotify, gx + sign * d, gy + sign * d / 3, Button1Mask);
            pumpFor(12, serve);
        }
        send(child, ButtonRelease, gx + sign * steps[15], gy + sign * steps[15] / 3, Button1Mask);
        pumpFor(150, serve);
    }

    // Settled: the host's window, the editor's and what is saved agree on a size of its shape.
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(pumpUntil([&] { return resizing.settled(child, w, h); }));
    // The grip keeps the integer part of the height, the host's adjustment rounds it.
    EXPECT_NEAR(double(h), w / (1080.0 / 750.0), 1.0) << w;
    EXPECT_GE(w, 500u);
    EXPECT_LE(w, 2000u);
    EXPECT_EQ(object->settings().getInt("uiWidth", 0), int(w)) << "stored, on the shape";
    EXPECT_EQ(object->settings().getInt("uiHeight", 0), int(std::lround(w / (1080.0 / 750.0))));
    // The editor's background at the lower edge and the grip's dots in its corner, not the
    // window's own background where the picture stopped short.
    const auto drawnWhole = [&] {
        const std::uint32_t grip = pixelOf(child, int(w) - 10, int(h) - 10);
        return pixelOf(child, int(w) / 2, int(h) - 3) == 0x0d0d07u && grip != 0x0d0d07u &&
               grip != 0x202020u;
    };
    EXPECT_TRUE(pumpUntil(drawnWhole)) << w << " x " << h;
    gui->destroy(plugin);
}

// Files renamed onto one name in a folder (the staged writer's last step), counted as they come.
class RenamesOnto {
public:
    RenamesOnto(const std::filesystem::path& folder, std::string name)
        : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), name_(std::move(name)) {
        EXPECT_GE(inotify_add_watch(fd_, folder.c_str(), IN_MOVED_TO), 0) << folder;
    }
    ~RenamesOnto() { close(fd_); }
    RenamesOnto(const RenamesOnto&) = delete;
    RenamesOnto& operator=(const RenamesOnto&) = delete;

    int count() {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(fd_, buffer, sizeof buffer)) > 0;)
            for (const char* p = buffer; p < buffer + n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(p);
                if (event->len > 0 && name_ == event->name) ++count_;
                p += sizeof(inotify_event) + event->len;
            }
        return count_;
    }

private:
    int fd_;
    std::string name_;
    int count_ = 0;
};

// A grip drag of many steps, the host giving its window and the editor each size the editor
// asks for: the settings file is written once, as the button goes up, with the size the drag
// ended at.
TEST_F(EditorWindow, AGripDragOfManyStepsWritesTheSettingsFileOnceAsItEnds) {
    ASSERT_TRUE(open());
    const Window child = children().at(0);
    ASSERT_TRUE(pumpUntil([&] { return pixelOf(child, 540, 300) == 0x0d0d07u; }));
    std::filesystem::create_directories(home.productFolder());
    RenamesOnto writes(home.productFolder(), "Zorvalinth_globals.txt");
    std::size_t served = 0;
    const auto serve = [&] {
        for (; served < host->calls.size(); ++served) {
            unsigned w = 0;
            unsigned h = 0;
            if (std::sscanf(host->calls[served].c_str(), "gui.request_resize %ux%u", &w, &h) != 2)
                continue;
            XResizeWindow(display, parent, w, h);
            gui->set_size(plugin, w, h);
        }
    };
    send(child, ButtonPress, 1072, 742, 0);
    for (int step = 1; step <= 20; ++step) {
        send(child, MotionNotify, 1072 + 8 * step, 742 + 2 * step, Button1Mask);
        pumpFor(12, serve);
    }
    pumpFor(150, serve);
    EXPECT_GE(host->count("gui.request_resize"), 10) << "the editor followed the drag";
    EXPECT_EQ(writes.count(), 0) << "nothing written while the drag goes on";
    send(child, ButtonRelease, 1232, 782, Button1Mask);
    ASSERT_TRUE(pumpUntil([&] { return writes.count() > 0; }));
    pumpFor(150, serve);
    EXPECT_EQ(writes.count(), 1);
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, 1240u) << "160 pixels wider, in steps of 4 from the editor's 1080";
    ovclap::Globals stored;
    ASSERT_FALSE(stored.load("Zorvalinth"));
    EXPECT_EQ(stored.getString("uiWidth", ""), std::to_string(w));
    gui->destroy(plugin);
}

// The editor on a 1024 x 768 screen (XVFB_SCREENS=1024x768), with and without a desktop panel.
using EditorOnASmallScreen = EditorWindow;

// The work area a desktop with a 48-pixel panel along the lower edge publishes.
void publishPanel(std::optional<zvtest::ScopedRootCardinals>& workArea, Display* display) {
    workArea.emplace(display, "_NET_WORKAREA", std::vector<long>{0, 0, 1024, 720});
}

// A pointer run to the screen's right edge, its lower edge and its corner during a drag (the
// grip grows the height with the width, so the corner runs ahead of the pointer): the editor
// grows, but its lower-right corner, where the grip is, stays on the work area.
TEST_F(EditorOnASmallScreen, GripDragsPastTheScreensEdgeKeepTheGripOnIt) {
    ResizingHost resizing({display, parent, host.get(), plugin, gui});
    const auto serve = [&] { resizing.serve(); };
    const struct {
        bool panel;
        int toX, toY; // the pointer's last position on the screen
    } cases[] = {{false, 1023, 700},
                 {false, 760, 767},
                 {false, 1023, 767},
                 {true, 1023, 700},
                 {true, 760, 767}};
    constexpr int kLeft = 50;
    constexpr int kTop = 200;
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "to " << c.toX << ", " << c.toY << (c.panel ? " past a panel" : ""));
        std::optional<zvtest::ScopedRootCardinals> workArea;
        if (c.panel) publishPanel(workArea, display);
        const int bottom = c.panel ? 720 : 768;
        XMoveResizeWindow(display, parent, kLeft, kTop, 700, 486);
        ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        ASSERT_TRUE(gui->set_size(plugin, 700, 486));
        const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = parent}};
        ASSERT_TRUE(gui->set_parent(plugin, &window));
        const Window child = children().at(0);
        ASSERT_TRUE(pumpUntil([&] { return pixelOf(child, 350, 240) == 0x0d0d07u; }));

        send(child, ButtonPress, 692, 478, 0);
        for (int step = 1; step <= 4; ++step) {
            send(child, MotionNotify, 692 + (c.toX - kLeft - 692) * step / 4,
                 478 + (c.toY - kTop - 478) * step / 4, Button1Mask);
            pumpFor(20, serve);
        }
        send(child, ButtonRelease, c.toX - kLeft, c.toY - kTop, Button1Mask);
        uint32_t w = 0;
        uint32_t h = 0;
        // The window may settle before the release reaches the editor, whose grip stores the
        // size as the drag ends.
        const auto stored = [&] { return object->settings().getInt("uiWidth", 0); };
        ASSERT_TRUE(pumpUntil([&] {
            return resizing.settled(child, w, h) && w > 700 && stored() == int(w);
        })) << "the drag grew the editor, and its end stored the size";
        int x = 0;
        int y = 0;
        Window under = 0;
        ASSERT_TRUE(XTranslateCoordinates(display, child, DefaultRootWindow(display), 0, 0, &x, &y,
                                          &under));
        EXPECT_EQ(x, kLeft);
        EXPECT_EQ(y, kTop);
        EXPECT_LE(x + int(w), 1024) << w << " x " << h;
        EXPECT_LE(y + int(h), bottom) << w << " x " << h;
        EXPECT_LE(kTop + object->settings().getInt("uiHeight", 0), bottom) << "as stored";
        gui->destroy(plugin);
    }
}

// A size stored on a larger screen (or before the screen's resolution changed) would put the
// grip out of reach: the editor opens at the largest size of its shape that leaves the host's
// window room on the work area. A size that fits opens as stored.
TEST_F(EditorOnASmallScreen, AStoredSizeLargerThanTheScreenOpensReducedToFit) {
    const struct {
        bool panel;
        int storedWidth, storedHeight;
    } cases[] = {{false, 1544, 1072}, {true, 1544, 1072}, {false, 2000, 1389}, {false, 800, 556}};
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, 512, 384);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.storedWidth << (c.panel ? " above a panel" : ""));
        std::optional<zvtest::ScopedRootCardinals> workArea;
        if (c.panel) publishPanel(workArea, display);
        const int bottom = c.panel ? 720 : 768;
        (void)object->settings().setUiSize(c.storedWidth, c.storedHeight, 100);
        ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
        uint32_t w = 0;
        uint32_t h = 0;
        ASSERT_TRUE(gui->get_size(plugin, &w, &h));
        if (c.storedWidth <= 1024 && c.storedHeight <= bottom) {
            EXPECT_EQ(w, uint32_t(c.storedWidth));
            EXPECT_EQ(h, uint32_t(c.storedHeight));
        } else {
            EXPECT_LE(w, 1024u);
            EXPECT_LE(int(h) + 24, bottom) << "room for a title bar";
            EXPECT_GE(w, 900u) << "no smaller than it has to be";
            EXPECT_NEAR(double(h), w / (1080.0 / 750.0), 0.5) << "on the shape";
        }
        gui->destroy(plugin);
    }
}

TEST_F(EditorWindow, AKnobDraggedWithTheMouseReachesTheHostAsOneGesture) {
    ASSERT_TRUE(open());
    const Window child = children().at(0);
    ASSERT_TRUE(pumpUntil([&] { return pixelOf(child, 540, 300) == 0x0d0d07u; }));
    host->clear();
    // Master (80 %) in the macro row: 50 pixels up is a tenth of the range.
    send(child, ButtonPress, 968, 697, 0);
    send(child, MotionNotify, 968, 647, Button1Mask);
    ASSERT_TRUE(pumpUntil([&] { return object->rig().find(1000)->plain() > 80; }));
    send(child, ButtonRelease, 968, 647, Button1Mask);
    EXPECT_TRUE(pumpUntil([&] { return host->count("params.request_flush") > 0; }))
        << "a host that is not processing is asked to flush";
    EXPECT_NEAR(object->rig().find(1000)->plain(), 90.0, 1e-4);

    const auto* params =
        static_cast<const clap_plugin_params_t*>(plugin->get_extension(plugin, CLAP_EXT_PARAMS));
    // The flush the plug-in asked for may come before the release has been dispatched, so the
    // host flushes until the gesture's end arrives.
    std::string events;
    EXPECT_TRUE(pumpUntil([&] {
        clap::helpers::InputEvents none;
        clap::helpers::OutputEvents out;
        params->flush(plugin, none.list(), out.list());
        for (size_t i = 0; i < out.size(); ++i)
            events += out.at(i)->type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 'B'
                      : out.at(i)->type == CLAP_EVENT_PARAM_GESTURE_END ? 'E'
                                                                        : 'V';
        return !events.empty() && events.back() == 'E';
    }));
    EXPECT_EQ(events, "BVE");
    gui->destroy(plugin);
}

TEST_F(EditorWindow, OpeningAndClosingTwentyTimesLeavesNothingBehind) {
    for (int i = 0; i < 20; ++i) {
        ASSERT_TRUE(open()) << i;
        ASSERT_TRUE(pumpUntil([&] { return children().size() == 1; }));
        gui->destroy(plugin);
        XSync(display, False);
        ASSERT_TRUE(host->timers.empty()) << i;
        ASSERT_TRUE(host->fds.empty()) << i;
        ASSERT_TRUE(children().empty()) << i;
    }
    EXPECT_EQ(host->count("fd.register"), 40); // the timer descriptor and the connection
    EXPECT_EQ(host->count("fd.unregister"), 40);
}

// A close request sent to the editor's own window (by a window manager, or any program) closes
// it. The editor tells the host at once that its window is gone, and, at the host's main-thread
// callback, gives back the connection's descriptor, which stays open until the host stops
// watching it (closed under the host, its number would be polled dead or, once reused, for
// another file), and its timer; the host's destroy then has nothing more to give back.
TEST_F(EditorWindow, AWindowClosedByItselfGivesBackItsHooksAndTellsTheHost) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(pumpUntil([&] { return children().size() == 1; }));
    zvtest::askToClose(display, children().front());
    XFlush(display);
    int callbacks = host->count("request_callback");
    ASSERT_TRUE(pumpUntil(
        [&] {
            if (host->count("request_callback") > callbacks) { // the host's main-thread callback
                ++callbacks;
                plugin->on_main_thread(plugin);
            }
            return host->count("gui.closed true") == 1 && host->fds.empty();
        },
        5000));
    EXPECT_TRUE(host->fds.empty());
    EXPECT_TRUE(host->timers.empty());
    EXPECT_TRUE(children().empty());
    const int unregistered = host->count("fd.unregister");
    gui->destroy(plugin);
    EXPECT_EQ(host->count("fd.unregister"), unregistered);
    EXPECT_EQ(host->count("gui.closed"), 1);
}

// Sets the server's Xft.dpi for the life of the object (the server outlives single tests).
class ScopedServerDpi {
public:
    ScopedServerDpi(Display* display, const char* dpi) : display_(display) {
        const std::string resources = std::string("Xft.dpi:\t") + dpi + "\n";
        XChangeProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER, XA_STRING, 8,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(resources.data()),
                        int(resources.size()));
        XSync(display_, False);
    }
    ~ScopedServerDpi() {
        XDeleteProperty(display_, DefaultRootWindow(display_), XA_RESOURCE_MANAGER);
        XSync(display_, False);
    }

private:
    Display* display_;
};

TEST_F(EditorWindow, DisplayScaleMetAtSetParentGrowsTheEditorAndAnswersTheHostsEcho) {
    ASSERT_TRUE(gui->create(plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE(gui->set_size(plugin, 1080, 750));
    const ScopedServerDpi dpi(display, "192"); // the parent's screen is 2x
    host->clear();
    const clap_window_t window{CLAP_WINDOW_API_X11, {.x11 = parent}};
    ASSERT_TRUE(gui->set_parent(plugin, &window));
    uint32_t w = 0;
    uint32_t h = 0;
    ASSERT_TRUE(gui->get_size(plugin, &w, &h));
    EXPECT_EQ(w, 2160u);
    EXPECT_EQ(h, 1500u);
    EXPECT_EQ(host->count("gui.request_resize 2160x1500"), 1);
    EXPECT_EQ(host->count("request_callback"), 1);

    uint32_t aw = 1080;
    uint32_t ah = 750;
    ASSERT_TRUE(gui->adjust_size(plugin, &aw, &ah));
    EXPECT_EQ(aw, 2160u) << "the host's stale size is taken as the new one";
    EXPECT_EQ(ah, 1500u);

    plugin->on_main_thread(plugin);
    EXPECT_EQ(host->count("gui.request_resize 2160x1500"), 2);
    aw = 1080;
    ah = 750;
    ASSERT_TRUE(gui->adjust_size(plugin, &aw, &ah));
    EXPECT_EQ(aw, 1080u) << "after the callback a size is a size again";
    aw = 600;
    ah = 400;
    ASSERT_TRUE(gui->adjust_size(plugin, &aw, &ah));
    EXPECT_EQ(aw, 1000u) << "the limits are 2x: 1000 to 4000 pixels";
    gui->destroy(plugin);
}

// The host's window destroyed before the editor (the editor's window with it): the host is not
// ended, the editor's window reads as closed and the host learns so, as when the window closes.
TEST_F(EditorWindow, ParentDestroyedFirstDoesNotEndTheHost) {
    ASSERT_TRUE(open());
    ASSERT_TRUE(pumpUntil([] { return false; }, 100) || true);
    XDestroyWindow(display, parent);
    XSync(display, False);
    parent = 0;
    EXPECT_TRUE(pumpUntil([&] { return !object->editor()->isOpen(); }));
    EXPECT_TRUE(pumpUntil([&] { return host->count("request_callback") > 0; }));
    plugin->on_main_thread(plugin);
    EXPECT_EQ(host->count("gui.closed true"), 1);
    gui->destroy(plugin);
    EXPECT_TRUE(host->timers.empty());
    EXPECT_TRUE(host->fds.empty());
}

} // namespace
