// The link between a device's audio callback and the plug-in: the plug-in is reached only
// between open() and the stop, processing always ends before the link is shut, and a stream
// that stopped calling (or is inside a period) never leaves the plug-in processing unseen.
#include "tools/standalone/StreamLink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace zvstandalone {
namespace {

// Counts starts, renders and stops; startsOk makes start refuse, and while hold is set render
// spins so a period stays inside the plug-in.
struct CountingRenderer : AudioRenderer {
    bool startRendering() noexcept override {
        ++starts;
        return startsOk;
    }
    void render(float* left, float* right, unsigned frames, const PeriodMidi&) noexcept override {
        ++renders;
        // Set before the wait so the test knows render has been entered.
        holding = hold.load();
        while (hold.load())
            std::this_thread::yield();
        // 0.5 per sample makes a rendered period read 1.0 in Period::level.
        std::fill(left, left + frames, 0.5f);
        std::fill(right, right + frames, 0.5f);
    }
    void stopRendering() noexcept override { ++stops; }

    bool startsOk = true;
    std::atomic<int> starts{0}, renders{0}, stops{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> holding{false};
};

struct Period {
    // Eight frames of 1.0 per channel, so level reads 2.0 for untouched buffers, 0 for silence and
    // 1.0 for a render.
    std::vector<float> left = std::vector<float>(8, 1.0f), right = std::vector<float>(8, 1.0f);
    void run(StreamLink& link, bool underflow = false) {
        link.process(left.data(), right.data(), 8, underflow);
    }
    [[nodiscard]] float level() const { return left[0] + right[7]; }
};

TEST(StreamLink, ReachesTheRendererOnlyWhileOpenAndEndsProcessingAtTheStop) {
    CountingRenderer renderer;
    StreamLink link(renderer);
    Period p;
    p.run(link);
    EXPECT_EQ(p.level(), 0.0f) << "silence before the plug-in is active";
    EXPECT_EQ(renderer.starts, 0);
    // Shutting a link never opened succeeds at once.
    EXPECT_TRUE(link.shut(false)) << "never opened: nothing to wait for";

    link.open();
    renderer.startsOk = false;
    // The first period after open asks the plug-in to start; refused, it writes silence, and the
    // next period asks again, so starts reaches 2 after two renders.
    p.run(link);
    EXPECT_EQ(p.level(), 0.0f) << "the plug-in refused to start: silence";
    renderer.startsOk = true;
    p.run(link);
    // This period is flagged as an underflow and still renders.
    p.run(link, true);
    EXPECT_EQ(p.level(), 1.0f);
    EXPECT_EQ(renderer.starts, 2) << "asked again at the next period";
    EXPECT_EQ(renderer.renders, 2);

    link.requestStop();
    // After requestStop the shut waits for a period, which stops the renderer and writes silence.
    EXPECT_FALSE(link.shut(false)) << "the audio thread has not come yet";
    p.run(link);
    EXPECT_EQ(renderer.stops, 1);
    EXPECT_EQ(p.level(), 0.0f);
    EXPECT_TRUE(link.shut(false));
    EXPECT_FALSE(link.stillRendering());
    p.run(link);
    EXPECT_EQ(renderer.renders, 2);
    EXPECT_EQ(renderer.stops, 1);
    // Six calls in all, counting those before open and after the shut.
    EXPECT_EQ(link.periods(), 6u);
    EXPECT_EQ(link.underflows(), 1u);
}

TEST(StreamLink, AStreamThatStoppedCallingIsShutOutAndTheMainThreadEndsProcessing) {
    CountingRenderer renderer;
    StreamLink link(renderer);
    Period p;
    link.open();
    p.run(link);
    link.requestStop();
    EXPECT_FALSE(link.shut(false));
    // Forced, the shut succeeds with no period inside, but the renderer was never stopped, so the
    // main thread takes over that stop.
    EXPECT_TRUE(link.shut(true));
    EXPECT_TRUE(link.stillRendering()) << "processing never ended on the audio thread";
    link.stoppedInsteadOfAudioThread();
    p.run(link);
    // A late period after that neither stops nor renders.
    EXPECT_EQ(renderer.stops, 0) << "a late period does not stop it twice";
    EXPECT_EQ(renderer.renders, 1) << "nor renders";
}

TEST(StreamLink, APeriodInsideThePluginHoldsTheShutUntilItLeaves) {
    CountingRenderer renderer;
    StreamLink link(renderer);
    link.open();
    renderer.hold = true;
    std::thread audio([&] {
        Period p;
        p.run(link);
    });
    while (!renderer.holding)
        std::this_thread::yield();
    // Even forced, the shut is refused while a period is inside render.
    EXPECT_FALSE(link.shut(true)) << "a period is inside the plug-in";
    EXPECT_FALSE(link.shut(true));
    renderer.hold = false;
    audio.join();
    EXPECT_TRUE(link.shut(true));
    // The held period left without a stop, so rendering still has to be ended.
    EXPECT_TRUE(link.stillRendering());
    Period after;
    after.run(link);
    EXPECT_EQ(renderer.renders, 1);
    // A period after the shut gets silence.
    EXPECT_EQ(after.level(), 0.0f);
}

} // namespace
} // namespace zvstandalone
