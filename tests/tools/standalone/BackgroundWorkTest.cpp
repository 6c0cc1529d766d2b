// Device jobs run off the main thread one after another, in order: a client opening never
// overlaps another being closed.
#include "tools/standalone/BackgroundWork.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

namespace zvstandalone {
namespace {

// Each of the three jobs sleeps 20 ms between its two events, so any two jobs running at once
// would both be counted in `inside` and would interleave their events in the log.
TEST(BackgroundWork, RunsJobsOneAfterAnotherInTheirOrder) {
    std::mutex m;
    std::vector<std::string> events;
    std::atomic<int> inside{0};
    std::atomic<bool> overlapped{false};
    const auto job = [&](std::string name) {
        return [&, name] {
            // fetch_add returns the count from before this job entered, so a nonzero value means
            // another job was still running.
            if (inside.fetch_add(1) != 0) overlapped = true;
            {
                std::lock_guard lock(m);
                events.push_back(name + " begins");
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            {
                std::lock_guard lock(m);
                events.push_back(name + " ends");
            }
            inside.fetch_sub(1);
        };
    };
    BackgroundWork work;
    work.run(job("close audio"));
    work.run(job("close MIDI"));
    work.run(job("open audio"));
    // All three jobs are queued before any reaping, so each is still counted as pending here.
    EXPECT_EQ(work.pending(), 3u);
    // Polls at most 1000 times, 2 ms apart (about 2 s in all), reaping finished jobs until none
    // are pending.
    for (int i = 0; i < 1000 && work.pending() > 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        work.reap();
    }
    EXPECT_EQ(work.pending(), 0u);
    EXPECT_FALSE(overlapped);
    EXPECT_EQ(events, (std::vector<std::string>{"close audio begins", "close audio ends",
                                                "close MIDI begins", "close MIDI ends",
                                                "open audio begins", "open audio ends"}));
}

TEST(BackgroundWork, FinishingRunsWhatIsLeftWithinItsTime) {
    std::atomic<int> ran{0};
    {
        BackgroundWork work;
        for (int i = 0; i < 3; ++i)
            work.run([&ran] { ++ran; });
        // finish is given 5 s to run the three queued jobs; the count is checked after the scope
        // ends, once `work` is destroyed.
        work.finish(std::chrono::seconds(5));
        EXPECT_EQ(work.pending(), 0u);
    }
    EXPECT_EQ(ran, 3);
}

} // namespace
} // namespace zvstandalone
