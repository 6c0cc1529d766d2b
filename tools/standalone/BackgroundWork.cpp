#include "tools/standalone/BackgroundWork.h"

namespace zvstandalone {

BackgroundWork::~BackgroundWork() {
    finish(std::chrono::milliseconds(500));
}

void BackgroundWork::run(std::function<void()> job) {
    queue_.push_back(std::move(job));
    if (!current_) startNext();
}

void BackgroundWork::startNext() {
    if (queue_.empty()) return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([job = std::move(queue_.front()), done]() mutable {
        job();
        job = nullptr; // what it owned goes on this thread too
        done->store(true);
    });
    queue_.pop_front();
    current_ = Current{std::move(thread), std::move(done), std::chrono::steady_clock::now()};
}

void BackgroundWork::reap() {
    if (!current_) return;
    if (current_->done->load())
        current_->thread.join();
    else if (std::chrono::steady_clock::now() - current_->started >= kStuckAfter)
        current_->thread.detach();
    else
        return;
    current_.reset();
    startNext();
}

void BackgroundWork::finish(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    reap();
    while (current_ && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        reap();
    }
    if (!current_) return;
    // Out of time: the one running and those after it go on without us.
    current_->thread.detach();
    current_.reset();
    std::thread([rest = std::move(queue_)]() mutable {
        for (auto& job : rest)
            job();
    }).detach();
    queue_.clear();
}

} // namespace zvstandalone
