#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

namespace zvstandalone {

// Jobs that may block for as long as a device or its server takes (opening and closing streams
// and MIDI ports), run off the main thread so that it never waits on a device. They run one after
// another, in the order given: libjack does not take a client opening while another of the same
// process is being closed after its server died. A job stuck for kStuckAfter is left to end on
// its own and the next one starts. A job owns what it works on. Main thread only.
class BackgroundWork {
public:
    static constexpr std::chrono::milliseconds kStuckAfter{5000};

    BackgroundWork() = default;
    // finish() with a short grace.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    void run(std::function<void()> job);
    // Joins the job that is done and starts the next; the main loop calls it every turn.
    void reap();
    // Runs the jobs left for at most `limit`; those not done by then end on their own.
    void finish(std::chrono::milliseconds limit);
    // Jobs waiting or running.
    [[nodiscard]] std::size_t pending() const noexcept {
        return queue_.size() + (current_ ? 1 : 0);
    }

private:
    struct Current {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::chrono::steady_clock::time_point started;
    };
    void startNext();

    std::deque<std::function<void()>> queue_;
    std::optional<Current> current_;
};

} // namespace zvstandalone
