#pragma once

#include "installer/InstallEngine.h"

#include <atomic>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ovinstaller {

// One install job on a worker thread, watched by the GUI thread through two flags and what the
// worker waits for. The worker owns the items; the GUI thread reads the result only after done()
// and finish(), which joins.
class InstallJob {
public:
    using Runner = std::function<InstallResult(const std::vector<InstallItem>&,
                                               const std::function<void()>&, const LockWait&)>;

    static constexpr const char* kUnexpectedError =
        "The installation stopped on an unexpected error.";
    static constexpr const char* kNoWorker = "The installation could not be started.";

    // A preset whose lock another program holds, which the worker waits for, and who holds it.
    struct Wait {
        std::filesystem::path file; // empty while the worker waits for nothing
        std::string holder;
        friend bool operator==(const Wait&, const Wait&) = default;
    };

    InstallJob() = default;
    // Waits for a running job to finish, giving up a wait for a lock.
    ~InstallJob();
    InstallJob(const InstallJob&) = delete;
    InstallJob& operator=(const InstallJob&) = delete;

    // Starts `runner` (runInstall unless a test gives another) on a new worker. An exception out
    // of the runner, or a worker the system cannot start, ends the job with code 2 and a fixed
    // text; in the second case done() is already true on return. Waits for an earlier job that
    // is still running.
    void start(std::vector<InstallItem> items, Runner runner = runInstall);

    // Set by the worker just before the first destination changes (acquire loads).
    [[nodiscard]] bool started() const { return started_.load(std::memory_order_acquire); }
    [[nodiscard]] bool done() const { return done_.load(std::memory_order_acquire); }
    // What the worker waits for now.
    [[nodiscard]] Wait waitingFor() const;
    // Has the worker give up waiting for a lock, now and for the rest of the job: the job ends
    // there, saying what it left.
    void stopWaiting() { stop_.store(true, std::memory_order_release); }

    // After done(): joins the worker and returns the job's outcome.
    const InstallResult& finish();

private:
    std::thread worker_;
    std::atomic<bool> started_{false};
    std::atomic<bool> done_{false};
    std::atomic<bool> stop_{false};
    mutable std::mutex waitMutex_;
    Wait wait_;
    InstallResult result_;
};

} // namespace ovinstaller
