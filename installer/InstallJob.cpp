#include "installer/InstallJob.h"

#include <system_error>

namespace ovinstaller {

InstallJob::~InstallJob() {
    stopWaiting();
    if (worker_.joinable()) worker_.join();
}

void InstallJob::start(std::vector<InstallItem> items, Runner runner) {
    if (worker_.joinable()) worker_.join(); // an earlier job that was never finished
    started_.store(false);
    done_.store(false);
    stop_.store(false);
    auto body = [this, items = std::move(items), runner = std::move(runner)] {
        const LockWait lockWait{
            [this](const std::filesystem::path& file, const std::string& holder) {
                const std::lock_guard<std::mutex> hold(waitMutex_);
                wait_ = {file, holder};
            },
            [this] { return stop_.load(std::memory_order_acquire); }};
        InstallResult result;
        try {
            result = runner(
                items, [this] { started_.store(true, std::memory_order_release); }, lockWait);
        } catch (...) {
            result = {2, kUnexpectedError};
        }
        result_ = std::move(result);
        {
            const std::lock_guard<std::mutex> hold(waitMutex_);
            wait_ = {};
        }
        done_.store(true, std::memory_order_release);
    };
    try {
        worker_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        result_ = {2, kNoWorker};
        done_.store(true, std::memory_order_release);
    }
}

InstallJob::Wait InstallJob::waitingFor() const {
    const std::lock_guard<std::mutex> hold(waitMutex_);
    return wait_;
}

const InstallResult& InstallJob::finish() {
    if (worker_.joinable()) worker_.join();
    return result_;
}

} // namespace ovinstaller
