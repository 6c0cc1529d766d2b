/*
 * Catches the signals a user stops a program with (SIGINT, SIGTERM, SIGHUP) and records only the
 * first in a process-wide flag; the destructor or endBySignal restores the previous actions, and
 * endBySignal then re-raises that signal.
 */
#include "tools/headless/SignalStop.h"

namespace zvhost {
namespace {

volatile std::sig_atomic_t gStopSignal = 0;

void noteStopSignal(int signal) {
    // Later signals never overwrite the first one.
    if (gStopSignal == 0) gStopSignal = signal;
}

} // namespace

SignalStop::SignalStop() {
    gStopSignal = 0;
    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction current {};
        // A signal whose action cannot be read, or that is plainly ignored, is left alone, and
        // taken_ stays false for it.
        if (::sigaction(kSignals[i], nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN))
            continue;
        struct sigaction action {};
        action.sa_handler = noteStopSignal;
        sigemptyset(&action.sa_mask);
        taken_[i] = ::sigaction(kSignals[i], &action, &previous_[i]) == 0;
    }
}

SignalStop::~SignalStop() {
    for (std::size_t i = 0; i < kCount; ++i)
        if (taken_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
}

int SignalStop::signal() noexcept {
    return gStopSignal;
}

void SignalStop::endBySignal() {
    const int caught = gStopSignal;
    if (caught == 0) return;
    for (std::size_t i = 0; i < kCount; ++i) {
        // Restoring first lets raise reach the earlier action, such as default termination;
        // clearing taken_ keeps the destructor from restoring twice.
        if (taken_[i]) ::sigaction(kSignals[i], &previous_[i], nullptr);
        taken_[i] = false;
    }
    ::raise(caught);
}

} // namespace zvhost
