// Stopping a program's interactive run by a signal as its own end stops it.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace zvhost {

// While it lives, the signals by which a user stops a program (SIGINT: Ctrl-C, SIGTERM, SIGHUP:
// a closed terminal) no longer end it at once: the first that comes is noted, for the program to
// finish as its own end does (a window closed, what it saves saved), and then to end by that
// signal (endBySignal). A signal the program ignores (a job started in the background ignores
// SIGINT) stays ignored. One at a time; main thread.
class SignalStop {
public:
    SignalStop();
    // The signals' previous actions back.
    ~SignalStop();
    SignalStop(const SignalStop&) = delete;
    SignalStop& operator=(const SignalStop&) = delete;

    // The signal that came; 0 while none has.
    [[nodiscard]] static int signal() noexcept;
    // When a signal came: its previous action back, the program ends by it as it would have
    // (removing the run's temporaries first, where the program had that done). Otherwise nothing.
    void endBySignal();

private:
    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr std::size_t kCount = std::size(kSignals);
    struct sigaction previous_[kCount] = {};
    bool taken_[kCount] = {};
};

} // namespace zvhost
