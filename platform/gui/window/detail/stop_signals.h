// The signals by which a user stops a program, taken so that it ends as its window's close ends
// it; internal to the kit.
#pragma once

#include <csignal>
#include <cstddef>
#include <iterator>

namespace kit::detail {

/// While it lives, the first of SIGINT (Ctrl-C), SIGTERM or SIGHUP (a closed terminal) that comes
/// no longer ends the program at once: it is noted, for the program to finish as its own end
/// does, and the signals' previous actions are back, so that a second one ends the program as it
/// would have (a close that hangs can still be stopped). A signal the program ignores (a job
/// started in the background ignores SIGINT) stays ignored. One at a time; main thread.
class StopSignals {
public:
    StopSignals();
    /// The previous actions back.
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    /// The signal that came; 0 while none has.
    [[nodiscard]] static int caught() noexcept;
    /// When a signal came: the previous actions back and the signal raised, so that the program
    /// ends by it as it would have (removing its temporaries first, where it had that done).
    void endBySignal() noexcept;

    static constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
    static constexpr std::size_t kCount = std::size(kSignals);
};

} // namespace kit::detail
