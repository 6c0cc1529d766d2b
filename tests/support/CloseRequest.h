// Asks a window to close as a window manager does when the user closes it: a WM_DELETE_WINDOW
// message of the WM_PROTOCOLS kind. For tests that talk to an X server themselves; the caller
// flushes or syncs as its test needs.
#pragma once

#include <X11/Xlib.h>

namespace zvtest {

// Whether the message was sent.
inline bool askToClose(Display* display, Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    return XSendEvent(display, window, False, NoEventMask, &event) != 0;
}

} // namespace zvtest
