// Install runs through the installer's X11 window on a private Xvfb (run_under_xvfb.sh): the
// build's own payload into a temporary home, clicked through the window, with the success and
// failure pages probed on the window's own drawing.
#include "installer/payload/ExtractPayload.h"
#include "installer/window/WindowFixture.h"
#include "platform/gui/graphics/bitmap.h"
#include "platform/gui/graphics/clock.h"
#include "platform/gui/window/window_program.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "support/CloseRequest.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

// The run the installer's window belongs to.
const char kit::WindowProgram::kName[] = "zv_tests_installer_window";

namespace ovinstaller {
namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

class InstallerXTest : public ::testing::Test {
protected:
    void SetUp() override {
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr) << "no X display";
        std::filesystem::create_directories(payload);
        writePayload(payload, payloadEntries());
    }
    void TearDown() override {
        if (window) window->close();
        window.reset();
        if (display) XCloseDisplay(display);
    }

    void openWindow() {
        const auto start = Clock::now();
        window = zvtest::makeWindow(payload);
        window->setTitle("Zorvalinth Installer");
        window->setBounds(0, 0, 600, 600);
        window->setFixedAspectRatio(true);
        window->setMinimumSize(400, 400);
        ASSERT_TRUE(program.show(*window));
        ASSERT_TRUE(pumpUntil([&] { return !window->surface().isEmpty(); }, 5000));
        openMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    }

    // Runs the window's loop until `done` or the time is up.
    bool pumpUntil(const std::function<bool()>& done, int timeoutMs) {
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        while (Clock::now() < deadline) {
            window->processPendingEvents();
            window->timerTick();
            if (done()) return true;
            XSync(display, False);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    void pumpFor(int ms) {
        pumpUntil([] { return false; }, ms);
    }

    // A left click sent through the X server at the centre of `frame`.
    void click(const kit::Frame& frame) {
        const kit::Bounds b = frame.boundsInWindow();
        const float scale = window->displayScale();
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent event{};
            event.xbutton.type = type;
            event.xbutton.display = display;
            event.xbutton.window = Window(window->nativeHandle());
            event.xbutton.root = DefaultRootWindow(display);
            event.xbutton.x = int((b.x + b.width / 2) * scale);
            event.xbutton.y = int((b.y + b.height / 2) * scale);
            event.xbutton.button = Button1;
            event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
            event.xbutton.same_screen = True;
            XSendEvent(display, event.xbutton.window, True,
                       type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &event);
            XSync(display, False);
            pumpFor(30);
        }
    }

    // Pixels of the window's drawing in a band that are light grey text.
    int brightPixels(float top, float bottom) const {
        const kit::Bitmap& surface = window->surface();
        int count = 0;
        for (int y = int(top); y < int(bottom); ++y)
            for (int x = 0; x < surface.width(); ++x)
                count += (surface.pixel(x, y) & 0xff) > 0xb0 ? 1 : 0;
        return count;
    }

    zvtest::InstallerHome home;
    std::filesystem::path payload = home.path() / "payload";
    Display* display = nullptr;
    kit::WindowProgram program;
    std::unique_ptr<InstallerWindow> window;
    double openMs = 0;
};

// The build's payload: the CLAP build (and the standalone program when the build has one) with
// the factory presets, installed for the user and shown as installed and up to date.
TEST_F(InstallerXTest, InstallsThePayloadAndShowsTheSuccessPage) {
    ASSERT_NO_FATAL_FAILURE(openWindow());
    std::printf("window open and drawn after %.1f ms\n", openMs);

    // The header alone animates while the window waits: its share of one core.
    const double cpu0 = processCpuSeconds();
    const auto wall0 = Clock::now();
    pumpFor(3000);
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    std::printf("idle window (animated header): %.1f %% of one core\n",
                100 * (processCpuSeconds() - cpu0) / wall);

    const auto& rows = window->rows();
    ASSERT_GE(rows.size(), 1u);
    EXPECT_EQ(window->formats()[size_t(rows[0].formatIndex)].name, "CLAP");
    for (const auto& entry : rows)
        EXPECT_EQ(entry.row->status(), "Not installed");
    ASSERT_TRUE(window->surface().savePng("installer_x_before.png"));

    click(window->selectAllButton());
    for (const auto& entry : rows)
        EXPECT_TRUE(entry.selected);
    click(window->installButton());
    EXPECT_TRUE(window->isBusy());
    EXPECT_FALSE(window->installButton().isEnabled());
    EXPECT_EQ(window->installButton().label(), "Installing...");

    // The GUI keeps drawing while the worker installs: the page shows, then the result after
    // at least 2.5 seconds.
    ASSERT_TRUE(pumpUntil([&] { return window->installPage().isVisible(); }, 10000));
    const auto shown = Clock::now();
    ASSERT_TRUE(pumpUntil([&] { return window->isInstalled(); }, 30000));
    EXPECT_GE(std::chrono::duration<double>(Clock::now() - shown).count(), 2.4);
    pumpFor(1500); // the success animation ends after 1.2 s
    ASSERT_TRUE(window->surface().savePng("installer_x_success.png"));

    EXPECT_EQ(window->installPage().mode(), 1);
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->statusBlock().text().empty());
    EXPECT_FALSE(window->installButton().isVisible());
    for (const auto& entry : rows) {
        EXPECT_FALSE(entry.row->isVisible());
        EXPECT_TRUE(entry.formatStatus.present);
        EXPECT_EQ(entry.formatStatus.installedVersion, "1.0.0");
        EXPECT_FALSE(entry.formatStatus.needsUpdate);
        EXPECT_EQ(entry.row->status(), "v1.0.0 installed");
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(home.clapFolder() / "Zorvalinth.clap"));
    EXPECT_TRUE(std::filesystem::is_directory(home.presetsFolder() / "Factory"));
    EXPECT_TRUE(
        std::filesystem::is_regular_file(home.presetsFolder() / "User" / "Default.ovpreset"));

    // The page's dark ground, "Success!" with the message under it, the link buttons above.
    const float scale = window->displayScale();
    const kit::Color ground = window->surface().colorAt(int(300 * scale), int(470 * scale));
    EXPECT_LT(ground.red(), 0.04f);
    EXPECT_LT(ground.blue(), 0.06f);
    EXPECT_GT(brightPixels(219 * scale, 309 * scale), 200) << "Success!";
    EXPECT_GT(brightPixels(288 * scale, 330 * scale), 50) << "the message";
}

// A destination the installer may not write to, found before anything is installed: the failure
// page naming the folder and the system's reason, repeated on the status line, and the controls
// back.
TEST_F(InstallerXTest, ReadOnlyDestinationShowsTheFailurePage) {
    const std::filesystem::path locked = home.path() / "locked";
    std::filesystem::create_directories(locked);
    bool mounted = false;
    if (geteuid() == 0) {
        // Root writes through permission bits: a read-only file system stands in.
        mounted = ::mount("tmpfs", locked.c_str(), "tmpfs", MS_RDONLY, "size=64k") == 0;
        if (!mounted) GTEST_SKIP() << "running as root without a way to mount a read-only folder";
    } else {
        ::chmod(locked.c_str(), 0555);
    }

    ASSERT_NO_FATAL_FAILURE(openWindow());
    const auto& formats = window->formats();
    ASSERT_FALSE(window->rows().empty());
    const int clap = window->rows()[0].formatIndex;
    ASSERT_EQ(formats[size_t(clap)].name, "CLAP");
    int overlayRow = -1;
    for (size_t r = 0; r < window->settingsFormats().size(); ++r)
        if (window->settingsFormats()[r] == clap) overlayRow = int(r);
    window->pickDestination(overlayRow, locked);

    click(*window->rows()[0].row);
    ASSERT_TRUE(window->rows()[0].selected);
    click(window->installButton());
    ASSERT_TRUE(pumpUntil([&] { return window->installPage().mode() == 2; }, 30000));
    pumpFor(1600); // the failure animation ends after 1.4 s
    ASSERT_TRUE(window->surface().savePng("installer_x_failure.png"));

    const std::string message = window->installPage().statusText();
    EXPECT_EQ(message, "Could not write to " + locked.string() + ": " +
                           (mounted ? "Read-only file system" : "Permission denied"));
    EXPECT_EQ(window->statusBlock().text(), message);
    EXPECT_FALSE(window->isInstalled());
    EXPECT_FALSE(window->isBusy());
    EXPECT_TRUE(window->installButton().isEnabled());
    EXPECT_EQ(window->installButton().label(), "Install");
    EXPECT_EQ(window->rows()[0].row->status(), "Not installed");
    const float scale = window->displayScale();
    EXPECT_GT(brightPixels(250 * scale, 340 * scale), 100) << "the failure message";

    if (mounted) ::umount2(locked.c_str(), MNT_DETACH);
}

// The program itself, stopped by Ctrl-C, SIGTERM or SIGHUP once its window is open and its
// payload unpacked into its staging folder, ends by that signal and leaves nothing in the
// temporary folder (one killed outright leaves it to the next start).
TEST(InstallerProgramX, AStoppedInstallerLeavesNoStagingFolder) {
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "no X display";
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(::strsignal(signal));
        const zvtest::TempDir home, logs;
        const std::filesystem::path tmp = home.path() / "tmp";
        const auto installer =
            zvtest::startInstaller(ZV_INSTALLER_PROGRAM, {}, home.path(), logs.path(), display);
        // The changelog is the last file of the payload.
        const auto unpacked = [&] {
            std::error_code ec;
            for (std::filesystem::directory_iterator it(tmp, ec), end; !ec && it != end;
                 it.increment(ec))
                if (std::filesystem::exists(it->path() / "CHANGELOG.md", ec)) return true;
            return false;
        };
        const auto deadline = Clock::now() + std::chrono::seconds(60);
        while (!unpacked() && installer->running() && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(unpacked()) << zvtest::readFile(logs.path() / "err");
        installer->signal(signal);
        EXPECT_EQ(installer->outcome(), zvtest::endedBy(signal))
            << zvtest::readFile(logs.path() / "err");
        EXPECT_TRUE(std::filesystem::is_empty(tmp));
    }
}

// The top-level window of class `windowClass` that another program shows on the display, once it
// is viewable (within a minute); None when it does not show.
Window shownWindow(Display* display, const char* windowClass) {
    const auto deadline = Clock::now() + std::chrono::minutes(1);
    while (Clock::now() < deadline) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned count = 0;
        Window found = None;
        if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count && found == None; ++i) {
                XClassHint hint{};
                XWindowAttributes attributes{};
                if (!XGetClassHint(display, children[i], &hint)) continue;
                if (std::strcmp(hint.res_class, windowClass) == 0 &&
                    XGetWindowAttributes(display, children[i], &attributes) &&
                    attributes.map_state == IsViewable)
                    found = children[i];
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (children) XFree(children);
        }
        if (found != None) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return None;
}

// How far `window` is scaled from the 600-pixel layout the positions below are given in.
float layoutScale(Display* display, Window window) {
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    return float(attributes.width) / 600;
}

// A left click sent to `window` at (x, y) of its 600-pixel layout.
void clickAt(Display* display, Window window, float x, float y) {
    const float scale = layoutScale(display, window);
    for (int type : {ButtonPress, ButtonRelease}) {
        XEvent event{};
        event.xbutton.type = type;
        event.xbutton.display = display;
        event.xbutton.window = window;
        event.xbutton.root = DefaultRootWindow(display);
        event.xbutton.x = int(x * scale);
        event.xbutton.y = int(y * scale);
        event.xbutton.button = Button1;
        event.xbutton.state = type == ButtonRelease ? Button1Mask : 0;
        event.xbutton.same_screen = True;
        XSendEvent(display, window, True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask,
                   &event);
        XSync(display, False);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

// Whether `window` draws anything but its dark ground between the rows `top` and `bottom` of its
// 600-pixel layout.
bool drawsBetween(Display* display, Window window, float top, float bottom) {
    const float scale = layoutScale(display, window);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    const int y = int(top * scale), height = int((bottom - top) * scale);
    XImage* image = XGetImage(display, window, 0, y, unsigned(attributes.width), unsigned(height),
                              AllPlanes, ZPixmap);
    if (!image) return false;
    bool drawn = false;
    for (int row = 0; row < height && !drawn; ++row)
        for (int x = 0; x < attributes.width && !drawn; ++x)
            drawn = (XGetPixel(image, x, row) & 0xffffff) != 0x111111;
    XDestroyImage(image);
    return drawn;
}

// The program closed while a destination picked in it waits for the settings file, which another
// program holds: it says what was not saved, and the run fails. The pick goes through the
// Settings page's Browse button, a script standing in for the dialog program.
TEST(InstallerProgramX, APickStillWaitingAtTheEndIsSaidAndTheRunFails) {
    const char* displayName = std::getenv("DISPLAY");
    ASSERT_NE(displayName, nullptr) << "no X display";
    Display* display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    const zvtest::TempDir home, logs;
    const std::filesystem::path bin = home.path() / "bin";
    const std::filesystem::path settings = home.path() / "data/Ostrova/PackwrightSettings.txt";
    zvtest::writeFile(bin / "zenity",
                      "#!/bin/sh\necho " + (home.path() / "picked").string() + "\n");
    ::chmod((bin / "zenity").c_str(), 0755);
    const auto installer =
        zvtest::startInstaller(ZV_INSTALLER_PROGRAM, {}, home.path(), logs.path(), displayName,
                               bin.string() + ":/usr/bin:/bin");
    const Window window = shownWindow(display, "zv-installer");
    ASSERT_NE(window, None) << zvtest::readFile(logs.path() / "err");
    ASSERT_TRUE(std::filesystem::exists(settings)) << "stored at start";
    const std::string stored = zvtest::readFile(settings);
    zvtest::HeldLock other(settings);
    // Below the note of the Settings page nothing shows until the line saying the pick waits.
    const auto drawsBelowTheNote = [&](bool drawn) {
        const auto deadline = Clock::now() + std::chrono::seconds(30);
        while (drawsBetween(display, window, 335, 420) != drawn && Clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        return drawsBetween(display, window, 335, 420) == drawn;
    };
    clickAt(display, window, 440, 561); // Settings
    ASSERT_TRUE(drawsBelowTheNote(false));
    clickAt(display, window, 528, 141); // CLAP's Browse
    ASSERT_TRUE(drawsBelowTheNote(true));
    zvtest::askToClose(display, window);
    XSync(display, False);
    EXPECT_EQ(installer->outcome(), zvtest::exitedWith(1));
    const std::string err = zvtest::readFile(logs.path() / "err");
    EXPECT_NE(err.find("zv-installer: not saved: " + settings.string() +
                       ": CLAP_Path (held by process " + std::to_string(::getpid())),
              std::string::npos)
        << err;
    EXPECT_EQ(zvtest::readFile(settings), stored);
    XCloseDisplay(display);
}

} // namespace
} // namespace ovinstaller
