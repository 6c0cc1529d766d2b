#include "installer/InstallJob.h"

#include <system_error>

namespace ovinstaller {

InstallJob::~InstallJob() {
    if (worker_.joinable()) worker_.join();
}

void InstallJob::start(std::vector<InstallItem> items, Runner runner) {
    if (worker_.joinable()) worker_.join(); // an earlier job that was never finished
    started_.store(false);
    done_.store(false);
    auto body = [this, items = std::move(items), runner = std::move(runner)] {
        InstallResult result;
        try {
            result = runner(items, [this] { started_.store(true, std::memory_order_release); });
        } catch (...) {
            result = {2, kUnexpectedError};
        }
        result_ = std::move(result);
        done_.store(true, std::memory_order_release);
    };
    try {
        worker_ = std::thread(std::move(body));
    } catch (const std::system_error&) {
        result_ = {2, kNoWorker};
        done_.store(true, std::memory_order_release);
    }
}

const InstallResult& InstallJob::finish() {
    if (worker_.joinable()) worker_.join();
    return result_;
}

} // namespace ovinstaller
