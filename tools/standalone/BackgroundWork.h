#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace zvstandalone {

// Jobs that may block for as long as a device or its server takes (opening and closing streams
// and MIDI ports), each on a thread of its own, so that the main thread never waits on a device.
// A job owns what it works on. Main thread only.
class BackgroundWork {
public:
    BackgroundWork() = default;
    // finish() with a short grace.
    ~BackgroundWork();
    BackgroundWork(const BackgroundWork&) = delete;
    BackgroundWork& operator=(const BackgroundWork&) = delete;

    void run(std::function<void()> job);
    // Joins the jobs that are done.
    void reap();
    // Waits up to `limit` for the jobs left, then leaves those still blocked to end on their own.
    void finish(std::chrono::milliseconds limit);
    [[nodiscard]] std::size_t running() const noexcept { return jobs_.size(); }

private:
    struct Job {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Job> jobs_;
};

} // namespace zvstandalone
