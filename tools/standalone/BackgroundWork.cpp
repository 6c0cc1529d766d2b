#include "tools/standalone/BackgroundWork.h"

#include <algorithm>

namespace zvstandalone {

BackgroundWork::~BackgroundWork() {
    finish(std::chrono::milliseconds(500));
}

void BackgroundWork::run(std::function<void()> job) {
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([job = std::move(job), done] {
        job();
        done->store(true);
    });
    jobs_.push_back({std::move(thread), std::move(done)});
}

void BackgroundWork::reap() {
    std::erase_if(jobs_, [](Job& j) {
        if (!j.done->load()) return false;
        j.thread.join();
        return true;
    });
}

void BackgroundWork::finish(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    reap();
    while (!jobs_.empty() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        reap();
    }
    for (Job& j : jobs_)
        j.thread.detach();
    jobs_.clear();
}

} // namespace zvstandalone
