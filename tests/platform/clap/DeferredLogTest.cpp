// Log lines from the audio thread: held in a fixed lock-free ring, passed on by the main thread.

#include "platform/clap/DeferredLog.h"
#include "platform/clap/Plugin.h"
#include "support/AllocationCounter.h"
#include "support/FakeHost.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using clap::helpers::DeferredLog;

std::vector<std::string> drained(DeferredLog& log) {
    std::vector<std::string> lines;
    log.drain([&](clap_log_severity, const char* text) { lines.emplace_back(text); });
    return lines;
}

TEST(DeferredLog, KeepsLinesInOrderAndCountsWhatAFullRingDrops) {
    DeferredLog log;
    const size_t pushed = DeferredLog::kSlots + 5;
    std::vector<std::string> texts;
    for (size_t i = 0; i < pushed; ++i)
        texts.push_back(std::to_string(i));
    zvtest::resetAllocationCount();
    for (size_t i = 0; i < pushed; ++i)
        EXPECT_EQ(log.push(CLAP_LOG_WARNING, texts[i].c_str()), i < DeferredLog::kSlots);
    EXPECT_EQ(zvtest::allocationCount(), 0u) << "pushing allocates nothing";
    const std::vector<std::string> lines = drained(log);
    ASSERT_EQ(lines.size(), DeferredLog::kSlots + 1);
    for (size_t i = 0; i < DeferredLog::kSlots; ++i)
        EXPECT_EQ(lines[i], std::to_string(i));
    EXPECT_EQ(lines.back(), "5 log messages from the audio thread were dropped");
    EXPECT_TRUE(drained(log).empty()) << "drained once";

    log.push(CLAP_LOG_ERROR, std::string(1000, 'x').c_str());
    EXPECT_EQ(drained(log).at(0).size(), DeferredLog::kTextBytes - 1) << "long lines are cut";
}

TEST(DeferredLog, ManyWritersLoseNothingThatFits) {
    DeferredLog log;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&log, w] {
            for (int i = 0; i < 8; ++i)
                log.push(CLAP_LOG_INFO, (std::to_string(w) + ":" + std::to_string(i)).c_str());
        });
    for (std::thread& t : writers)
        t.join();
    const std::vector<std::string> lines = drained(log);
    EXPECT_EQ(std::set<std::string>(lines.begin(), lines.end()).size(), 32u);
}

const clap_plugin_descriptor_t kDescriptor{
    CLAP_VERSION_INIT, "test.plugin", "Test", "", "", "", "", "1", "", nullptr};

class QuietPlugin final : public clap::helpers::Plugin {
public:
    explicit QuietPlugin(const clap_host_t* host) : Plugin(&kDescriptor, host) {}
    using Plugin::host;
};

// Without a host log the line would go to stderr, which locks; from the audio thread it waits
// for the main thread's next call.
TEST(HostProxy, LinesFromOtherThreadsWaitForTheMainThread) {
    for (const bool hostHasLog : {true, false}) {
        SCOPED_TRACE(hostHasLog ? "host log" : "stderr");
        zvtest::FakeHost::Offer offer;
        offer.log = hostHasLog;
        zvtest::FakeHost host(offer);
        auto* object = new QuietPlugin(host.host());
        const clap_plugin_t* plugin = object->clapPlugin();
        ASSERT_TRUE(plugin->init(plugin));
        testing::internal::CaptureStderr();
        std::thread audio(
            [&] { object->host().log(CLAP_LOG_HOST_MISBEHAVING, "from the audio thread"); });
        audio.join();
        const std::string before = testing::internal::GetCapturedStderr();
        EXPECT_EQ(before, "");
        EXPECT_TRUE(host.logs().empty());
        EXPECT_EQ(host.count("request_callback"), 1) << "the main thread is asked to call back";

        testing::internal::CaptureStderr();
        plugin->on_main_thread(plugin);
        const std::string after = testing::internal::GetCapturedStderr();
        if (hostHasLog)
            EXPECT_EQ(host.logs(), std::vector<std::string>{"from the audio thread"});
        else
            EXPECT_EQ(after, "from the audio thread\n");
        plugin->destroy(plugin);
    }
}

} // namespace
