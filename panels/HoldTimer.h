// A one-shot press-and-hold timer: a press that stays put long enough turns into a popup.
#pragma once

#include "platform/gui/ui/event_timer.h"

#include <functional>

namespace zorvalinth {

// Fires its callback once, `ms` after arm(), unless cancelled first. Runs on the kit clock, so
// tests step it with a manual clock. Main thread only.
class HoldTimer : private kit::EventTimer {
public:
    // (Re)starts the wait; a previous callback that has not fired is dropped.
    void arm(int ms, std::function<void()> callback) {
        onFire_ = std::move(callback);
        start(ms);
    }
    void cancel() { stop(); }
    [[nodiscard]] bool isArmed() const { return isRunning(); }

private:
    void timerCallback() override {
        stop();
        if (onFire_) onFire_();
    }

    std::function<void()> onFire_;
};

} // namespace zorvalinth
