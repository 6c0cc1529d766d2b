#include "platform/gui/window/window_program.h"

#include "platform/gui/ui/event_timer.h"
#include "platform/gui/window/application_window.h"
#include "platform/gui/window/detail/x11_window.h"

#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace kit {
namespace {

// Longest sleep of the event loop when no timer is due sooner: also how late a signal that
// reached another thread is seen at worst.
constexpr std::int64_t kIdleWaitMs = 100;

XErrorHandler gPreviousErrorHandler = nullptr;
XIOErrorHandler gPreviousConnectionHandler = nullptr;
bool gConnectionLost = false;

std::int64_t nowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// Xlib's default handler ends the process on any protocol error, static destructors and all,
// while another thread may still be at work (a plug-in's audio) and nothing is saved. No error
// is worth that: a window another program destroyed is noticed by its DestroyNotify, anything
// else is said and the run goes on.
int onProtocolError(Display* display, XErrorEvent* error) {
    if (error->error_code == BadWindow || error->error_code == BadDrawable) return 0;
    char text[256] = {};
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "%s: X error ignored: %s (request %d)\n", WindowProgram::kName, text,
                 int(error->request_code));
    return 0;
}

// A connection that breaks (the display gone breaks them all) is said once, and the run stops.
void noteConnectionLost() {
    if (!std::exchange(gConnectionLost, true))
        std::fprintf(stderr, "%s: lost the connection to the X display\n", WindowProgram::kName);
}

// The process's handler for connections other than the kit's (a host's window for a plug-in's
// editor, say), which the kit's handler leaves to it. Once it returns, Xlib calls the
// connection's exit handler (every connection of the kit and of the editor host has one that
// returns), and the call under way returns.
int onConnectionLost(Display*) {
    noteConnectionLost();
    return 0;
}

} // namespace

WindowProgram::WindowProgram() {
    gConnectionLost = false;
    gPreviousErrorHandler = XSetErrorHandler(onProtocolError);
    gPreviousConnectionHandler = XSetIOErrorHandler(onConnectionLost);
    detail::setConnectionLossListener(noteConnectionLost);
}

WindowProgram::~WindowProgram() {
    detail::setConnectionLossListener(nullptr);
    XSetErrorHandler(gPreviousErrorHandler);
    XSetIOErrorHandler(gPreviousConnectionHandler);
    signals_.endBySignal();
}

bool WindowProgram::show(ApplicationWindow& window) {
    return window.open(0);
}

void WindowProgram::runEventLoop(ApplicationWindow& window, int forMs) {
    const std::int64_t end = forMs < 0 ? INT64_MAX : nowMs() + forMs;
    while (window.isOpen()) {
        window.processPendingEvents();
        window.timerTick();
        const std::int64_t left = end - nowMs();
        if (!window.isOpen() || stopped() || left <= 0) return;
        const std::int64_t due = msUntilNextTimer();
        const std::int64_t wait = std::min({due < 0 ? kIdleWaitMs : due, kIdleWaitMs, left});
        pollfd watch{window.connectionFd(), POLLIN, 0};
        poll(&watch, 1, int(wait));
    }
}

bool WindowProgram::stopped() const noexcept {
    return signals_.caught() != 0 || gConnectionLost;
}

} // namespace kit
