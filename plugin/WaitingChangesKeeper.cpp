#include "plugin/WaitingChangesKeeper.h"

#include "platform/os/SharedFile.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace zorvalinth {
namespace {

// Every instance of the module alive, in the order made. A host may make and destroy instances
// on threads of its own (a tool rendering presets on several), so the list is guarded.
std::vector<WaitingChangesKeeper*>& keepers() {
    static std::vector<WaitingChangesKeeper*> alive;
    return alive;
}

std::mutex& keepersGuard() {
    static std::mutex mutex;
    return mutex;
}

// With the guard held.
bool someoneHoldsTheTimer() {
    return std::any_of(keepers().begin(), keepers().end(),
                       [](const WaitingChangesKeeper* k) { return k->holdsTimer(); });
}

} // namespace

WaitingChangesKeeper::WaitingChangesKeeper(const clap::helpers::HostProxy& host) : host_(host) {
    const std::lock_guard<std::mutex> held(keepersGuard());
    keepers().push_back(this);
}

WaitingChangesKeeper::~WaitingChangesKeeper() {
    {
        const std::lock_guard<std::mutex> held(keepersGuard());
        std::erase(keepers(), this);
        stopTimer();
        if (!keepers().empty()) {
            // Another instance lives: it takes the timer at its next main-thread callback.
            if (ovos::changesWait()) keepers().front()->host_.requestCallback();
            return;
        }
    }
    // The module's last instance: nobody is left to try them later.
    for (const std::string& line : ovos::giveUpWaitingChanges())
        host_.log(CLAP_LOG_ERROR, ("not saved: " + line).c_str());
}

void WaitingChangesKeeper::noticeChanges() const noexcept {
    if (!ovos::changesWait()) return;
    const std::lock_guard<std::mutex> held(keepersGuard());
    if (!someoneHoldsTheTimer()) host_.requestCallback();
}

void WaitingChangesKeeper::onMainThread() {
    if (holdsTimer()) {
        if (!ovos::changesWait()) stopTimer();
        return;
    }
    if (!ovos::changesWait() || !host_.canUseTimerSupport()) return;
    const std::lock_guard<std::mutex> held(keepersGuard());
    if (someoneHoldsTheTimer()) return;
    if (!host_.registerTimer(kRetryMs, timerId_)) timerId_ = CLAP_INVALID_ID;
}

bool WaitingChangesKeeper::onTimer(clap_id timerId) {
    if (!holdsTimer() || timerId != timerId_) return false;
    // The host's table stays as it is inside its callback: the timer goes at the next
    // main-thread callback.
    if (!ovos::retryWaitingChanges()) host_.requestCallback();
    return true;
}

void WaitingChangesKeeper::stopTimer() noexcept {
    if (holdsTimer()) host_.unregisterTimer(timerId_);
    timerId_ = CLAP_INVALID_ID;
}

} // namespace zorvalinth
