// What window tests ask of the X server that xdotool does not do:
//   zv_test_x close WINDOW   asks the window (its id, decimal or 0x hex) to close, as a window
//                            manager does when the user closes it: a WM_DELETE_WINDOW message
//   zv_test_x clipboard      prints the text on the clipboard once a window owns it (waiting up
//                            to a minute): what a program copied, once it has done so
// Exit status 1 when the request fails, 2 for a command line it does not take.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "support/CloseRequest.h"

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

constexpr auto kWait = std::chrono::minutes(1);

bool sendClose(Display* display, const char* id) {
    char* end = nullptr;
    const unsigned long window = std::strtoul(id, &end, 0);
    if (window == 0 || *end != '\0') return false;
    const bool sent = zvtest::askToClose(display, Window(window));
    XSync(display, False);
    return sent;
}

// Waits for the owner's answer to a conversion into a window of ours; false past the deadline.
bool waitForSelection(Display* display, XEvent& event,
                      std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
        while (XPending(display) > 0) {
            XNextEvent(display, &event);
            if (event.type == SelectionNotify) return true;
        }
        pollfd watch{ConnectionNumber(display), POLLIN, 0};
        poll(&watch, 1, 100);
    }
    return false;
}

bool printClipboard(Display* display) {
    const Atom clipboard = XInternAtom(display, "CLIPBOARD", False);
    const Atom utf8 = XInternAtom(display, "UTF8_STRING", False);
    const Atom property = XInternAtom(display, "ZV_TEST_CLIPBOARD", False);
    const auto deadline = std::chrono::steady_clock::now() + kWait;
    while (XGetSelectionOwner(display, clipboard) == None) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const Window window =
        XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 1, 1, 0, 0, 0);
    XConvertSelection(display, clipboard, utf8, property, window, CurrentTime);
    XEvent event{};
    if (!waitForSelection(display, event, deadline) || event.xselection.property == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long left = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 1 << 16, True, AnyPropertyType, &type,
                           &format, &count, &left, &data) != Success)
        return false;
    if (data) std::printf("%.*s\n", int(count), reinterpret_cast<const char*>(data));
    if (data) XFree(data);
    return format == 8;
}

} // namespace

int main(int argc, char** argv) {
    const bool close = argc == 3 && std::strcmp(argv[1], "close") == 0;
    const bool clipboard = argc == 2 && std::strcmp(argv[1], "clipboard") == 0;
    if (!close && !clipboard) {
        std::fprintf(stderr, "usage: zv_test_x close WINDOW\n       zv_test_x clipboard\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "zv_test_x: no X display\n");
        return 1;
    }
    const bool done = close ? sendClose(display, argv[2]) : printClipboard(display);
    XCloseDisplay(display);
    return done ? 0 : 1;
}
