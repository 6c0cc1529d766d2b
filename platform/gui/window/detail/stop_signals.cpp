#include "platform/gui/window/detail/stop_signals.h"

#include <cstdio>

namespace kit::detail {
namespace {

// What the handler reads: plain data, set before it is installed.
volatile std::sig_atomic_t gCaught = 0;
struct sigaction gPrevious[StopSignals::kCount] = {};
volatile std::sig_atomic_t gTaken[StopSignals::kCount] = {};

void restorePrevious() noexcept {
    for (std::size_t i = 0; i < StopSignals::kCount; ++i)
        if (gTaken[i]) {
            ::sigaction(StopSignals::kSignals[i], &gPrevious[i], nullptr);
            gTaken[i] = 0;
        }
}

// sigaction is async-signal-safe.
void noteStop(int signal) {
    if (gCaught == 0) gCaught = signal;
    restorePrevious();
}

} // namespace

StopSignals::StopSignals() {
    gCaught = 0;
    struct sigaction action {};
    action.sa_handler = noteStop;
    sigemptyset(&action.sa_mask);
    for (const int signal : kSignals)
        sigaddset(&action.sa_mask, signal);
    // Other calls carry on; poll, which an event loop waits in, returns at once all the same.
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < kCount; ++i) {
        struct sigaction current {};
        if (::sigaction(kSignals[i], nullptr, &current) != 0 ||
            ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == SIG_IGN))
            continue;
        gPrevious[i] = current;
        gTaken[i] = 1;
        if (::sigaction(kSignals[i], &action, nullptr) != 0) gTaken[i] = 0;
    }
}

StopSignals::~StopSignals() {
    restorePrevious();
}

int StopSignals::caught() noexcept {
    return gCaught;
}

void StopSignals::endBySignal() noexcept {
    const int signal = gCaught;
    if (signal == 0) return;
    // What the program printed goes out first: the signal ends it without the flush of an exit.
    std::fflush(nullptr);
    restorePrevious();
    ::raise(signal);
}

} // namespace kit::detail
