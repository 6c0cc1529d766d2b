// The run of a program whose work is shown in top-level windows, from its start to its end.
#pragma once

#include "platform/gui/window/detail/stop_signals.h"

namespace kit {

class ApplicationWindow;

/// Every way such a run can end only stops it: its window closed by the user or destroyed by
/// another program, its connection to the X display killed (XKillClient) or the display gone,
/// SIGINT, SIGTERM or SIGHUP. The event loop then returns, and the program ends as a close ends
/// it: the windows it showed, which it made after this, go first (their fields committed, what
/// they keep saved), then this, and with it the program, by the signal that stopped it, if one
/// did. No X error, protocol or connection, ends the program while it lives.
///
/// Top-level windows open through one alone. Each program that makes one is declared in the build
/// with zv_add_window_program, which defines its kName (without it the program does not link) and
/// lists it in the tests of how a window's run ends. Main thread only; one at a time.
class WindowProgram {
public:
    /// The program's name, for the lines it says.
    static const char kName[];

    WindowProgram();
    /// Once a signal stopped the run, ends the program by that signal, as it would have ended it.
    ~WindowProgram();
    WindowProgram(const WindowProgram&) = delete;
    WindowProgram& operator=(const WindowProgram&) = delete;

    /// Opens `window` as a top-level window at its frame's logical size (800 x 600 when it has
    /// none). False when there is no display or no true-colour visual.
    bool show(ApplicationWindow& window);
    /// Handles the window's events and timers until it is closed or the run stops, or for at most
    /// `forMs` when that is not negative. Events that came before the stop are handled.
    void runEventLoop(ApplicationWindow& window, int forMs = -1);

    /// Whether the run was stopped: by a signal, or a lost connection to the X display.
    [[nodiscard]] bool stopped() const noexcept;
    /// The signal that stopped the run; 0 while none has.
    [[nodiscard]] int signal() const noexcept { return signals_.caught(); }

private:
    detail::StopSignals signals_;
};

} // namespace kit
