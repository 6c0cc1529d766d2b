// The user's changes of the shared files that wait for another program's lock, kept trying
// while the plug-in lives, its editor open or not.
#pragma once

#include "platform/clap/HostProxy.h"

#include <cstdint>

namespace zorvalinth {

// The changes wait in the module (one queue for every instance the host made of it), and the
// open editors try them from their tick. So that they still go in once the lock comes free with
// every editor closed, one instance at a time holds a host timer that tries them while they
// wait; an instance that goes first hands the timer on to another. The last instance to go tries
// them once more and logs each still waiting as not saved ("not saved: <file>: <keys> (held by
// <holder>)"), and forgets them. Timers change only in the host's main-thread callback and in
// destruction, never inside the host's timer or descriptor callbacks. Main thread, but for its
// making and destruction: a host may make instances on threads of its own.
class WaitingChangesKeeper {
public:
    static constexpr uint32_t kRetryMs = 100;

    explicit WaitingChangesKeeper(const clap::helpers::HostProxy& host);
    ~WaitingChangesKeeper();
    WaitingChangesKeeper(const WaitingChangesKeeper&) = delete;
    WaitingChangesKeeper& operator=(const WaitingChangesKeeper&) = delete;

    // After anything that may have left a change waiting: asks for the main-thread callback
    // that starts the timer, when changes wait and no instance holds it.
    void noticeChanges() const noexcept;
    // The host's main-thread callback: the timer starts while changes wait and none runs, and
    // goes once none wait.
    void onMainThread();
    // True when `timerId` is this keeper's timer, which it then serves.
    bool onTimer(clap_id timerId);
    [[nodiscard]] bool holdsTimer() const noexcept { return timerId_ != CLAP_INVALID_ID; }

private:
    void stopTimer() noexcept;

    const clap::helpers::HostProxy& host_;
    clap_id timerId_ = CLAP_INVALID_ID;
};

} // namespace zorvalinth
