// The output limiter and the patch-swap fade, on plain buffers.

#include "core/OutputLimiter.h"
#include "core/ParameterRig.h"
#include "core/SwapFade.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

using zorvalinth::OutputLimiter;
using zorvalinth::SwapFade;

class Limiter : public ::testing::Test {
protected:
    Limiter() { limiter.prepare(48000.0, rig.find(1013)); }
    zorvalinth::ParameterRig rig;
    OutputLimiter limiter;
};

TEST_F(Limiter, ConstantsAndCoefficients) {
    // Deliberate values: -1 dBFS threshold, and a knee that keeps output below -0.1 dBFS.
    EXPECT_EQ(OutputLimiter::kThreshold, 0.891251f);
    EXPECT_EQ(OutputLimiter::kKnee, 0.09730196f);
    EXPECT_FLOAT_EQ(limiter.attackCoefficient(), std::exp(-1.0 / 48.0));
    EXPECT_FLOAT_EQ(limiter.releaseCoefficient(), std::exp(-1.0 / 4800.0));
    OutputLimiter atZero;
    atZero.prepare(0.0, rig.find(1013));
    EXPECT_EQ(atZero.attackCoefficient(), 0.0f);
    EXPECT_EQ(atZero.releaseCoefficient(), 0.0f);
    std::vector<float> l(1, 2.0f), r(1, 2.0f);
    atZero.process(l.data(), r.data(), 1);
    EXPECT_FLOAT_EQ(atZero.gain(), 0.891251f / 2.0f) << "the gain follows its target at once";
}

TEST_F(Limiter, ConvergesOnLoudInputAndClipsSoftly) {
    std::vector<float> l(4800, 2.0f), r(4800, 2.0f); // 100 ms
    limiter.process(l.data(), r.data(), 4800);
    EXPECT_NEAR(limiter.gain(), 0.4456255f, 1e-6f);
    EXPECT_NEAR(l.back(), 0.891251f, 1e-5f);
    EXPECT_NEAR(r.back(), 0.891251f, 1e-5f);
    EXPECT_NEAR(l[48 * 10], 0.891251f, 1e-3f) << "settled within 10 ms";
}

TEST_F(Limiter, NeverReachesThresholdPlusKnee) {
    std::vector<float> l(1000, 0.0f), r(1000, 0.0f);
    l[500] = 1000.0f;
    r[500] = -50.0f;
    limiter.process(l.data(), r.data(), 1000);
    // The bound is T + K itself: in single precision tanh of a far overload rounds to 1.
    EXPECT_LE(l[500], 0.98855296f);
    EXPECT_GE(r[500], -0.98855296f);
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> wild(-40.0f, 40.0f);
    for (float& s : l)
        s = wild(rng);
    for (float& s : r)
        s = wild(rng);
    limiter.process(l.data(), r.data(), 1000);
    for (size_t i = 0; i < l.size(); ++i) {
        ASSERT_LE(std::fabs(l[i]), 0.98855296f);
        ASSERT_LE(std::fabs(r[i]), 0.98855296f);
    }
}

TEST_F(Limiter, OffPassesEverythingUnchanged) {
    rig.find(1013)->setPlain(0.0);
    std::vector<float> l{1.5f, -3.0f}, r{2.0f, 0.1f};
    limiter.process(l.data(), r.data(), 2);
    EXPECT_EQ(l, (std::vector<float>{1.5f, -3.0f}));
    EXPECT_EQ(r, (std::vector<float>{2.0f, 0.1f}));
    EXPECT_EQ(limiter.gain(), 1.0f);
}

// The limiter one frame at a time, as plainly as it can be written: the processed blocks must give
// its very bits, including where the released gain comes to rest short of unity.
struct PlainLimiter {
    float attack;
    float release;
    float gain = 1.0f;

    void frame(float& left, float& right) {
        const float peak = std::max(std::fabs(left), std::fabs(right));
        const float target =
            peak > OutputLimiter::kThreshold ? OutputLimiter::kThreshold / peak : 1.0f;
        gain = target + (gain - target) * (gain > target ? attack : release);
        left = clip(left * gain);
        right = clip(right * gain);
    }
    static float clip(float y) {
        const float m = std::fabs(y);
        if (!(m > OutputLimiter::kThreshold)) return y;
        return std::copysign(OutputLimiter::kThreshold +
                                 OutputLimiter::kKnee * std::tanh((m - OutputLimiter::kThreshold) /
                                                                  OutputLimiter::kKnee),
                             y);
    }
};

TEST_F(Limiter, BlocksGiveTheBitsOfPlainFrames) {
    for (const double rate : {22050.0, 48000.0, 192000.0}) {
        for (const uint32_t block : {1u, 7u, 16u, 33u, 256u}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, blocks of " << block);
            limiter.prepare(rate, rig.find(1013));
            PlainLimiter plain{limiter.attackCoefficient(), limiter.releaseCoefficient()};
            // Quiet, a loud burst, a long release below the threshold (the gain comes to rest),
            // single loud frames, a NaN, silence.
            const size_t n = static_cast<size_t>(rate * 1.5);
            std::vector<float> l(n), r(n);
            std::mt19937 rng(11);
            std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
            for (size_t i = 0; i < n; ++i) {
                const float level = i < n / 10      ? 0.5f
                                    : i < n / 5     ? 3.0f
                                    : i < n * 4 / 5 ? 0.8f
                                                    : 0.0f;
                l[i] = level * noise(rng);
                r[i] = level * noise(rng);
            }
            l[n / 2] = 1.5f;
            r[n / 2 + 100] = -4.0f;
            l[n / 2 + 300] = std::numeric_limits<float>::quiet_NaN();
            std::vector<float> pl = l, pr = r;
            for (size_t i = 0; i < n; ++i)
                plain.frame(pl[i], pr[i]);
            for (size_t at = 0; at < n; at += block) {
                const auto frames = static_cast<uint32_t>(std::min<size_t>(block, n - at));
                limiter.process(l.data() + at, r.data() + at, frames);
            }
            for (size_t i = 0; i < n; ++i) {
                ASSERT_EQ(std::bit_cast<uint32_t>(l[i]), std::bit_cast<uint32_t>(pl[i])) << i;
                ASSERT_EQ(std::bit_cast<uint32_t>(r[i]), std::bit_cast<uint32_t>(pr[i])) << i;
            }
            EXPECT_EQ(limiter.gain(), plain.gain);
            EXPECT_LT(plain.gain, 1.0f) << "the release rests short of unity";
        }
    }
}

std::vector<float> ones(size_t n) {
    return std::vector<float>(n, 1.0f);
}

TEST(SwapFade, FadesOutToSilenceAndReportsIt) {
    SwapFade fade;
    fade.prepare(1000.0); // 5 frames out, 20 frames in
    fade.start();
    EXPECT_EQ(fade.beginBlock(), SwapFade::Block::Normal);
    fade.requestCount.fetch_add(1);
    EXPECT_EQ(fade.beginBlock(), SwapFade::Block::Normal);
    auto l = ones(8), r = ones(8);
    fade.apply(l.data(), r.data(), 8);
    EXPECT_FLOAT_EQ(l[0], 0.8f);
    EXPECT_FLOAT_EQ(l[3], 0.2f);
    EXPECT_NEAR(l[4], 0.0f, 1e-6f) << "five steps of 0.2 leave a rounding rest";
    EXPECT_EQ(l[5], 0.0f);
    EXPECT_EQ(l[7], 0.0f);
    EXPECT_TRUE(fade.fadedOut.load());
    EXPECT_EQ(fade.beginBlock(), SwapFade::Block::Muted);
    EXPECT_FALSE(fade.isRunning());
}

TEST(SwapFade, ALoadFadesBackInAndLeavesTheRestAsRendered) {
    SwapFade fade;
    fade.prepare(500.0); // fade-in step 0.1
    fade.countLoad();
    EXPECT_EQ(fade.beginBlock(), SwapFade::Block::Reload);
    auto l = ones(16), r = ones(16);
    l[12] = r[12] = 3.0f;
    fade.apply(l.data(), r.data(), 16);
    EXPECT_FLOAT_EQ(l[0], 0.1f);
    EXPECT_FLOAT_EQ(l[8], 0.9f);
    EXPECT_EQ(l[9], 1.0f) << "unity reached at frame 9: left as rendered";
    EXPECT_EQ(l[12], 3.0f);
    EXPECT_TRUE(fade.isRunning());
    EXPECT_EQ(fade.beginBlock(), SwapFade::Block::Normal);
}

// A wait that is not acknowledged runs out after 200 ms: returning sooner is returning at once,
// however busy the machine.
TEST(SwapFade, WaitingReturnsAtOnceWhenNotProcessingAndWhenAcknowledged) {
    constexpr auto kWaitedOut = std::chrono::milliseconds(200);
    SwapFade fade;
    fade.prepare(48000.0);
    const auto t0 = std::chrono::steady_clock::now();
    fade.fadeOutAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - t0, kWaitedOut);
    EXPECT_EQ(fade.requestCount.load(), 1u);

    fade.start();
    std::thread audio([&] {
        while (fade.requestCount.load() < 2)
            std::this_thread::yield();
        EXPECT_EQ(fade.beginBlock(), SwapFade::Block::Normal);
        std::vector<float> l(512, 1.0f), r(512, 1.0f);
        fade.apply(l.data(), r.data(), 512);
    });
    fade.fadeOutAndWait();
    audio.join();
    EXPECT_TRUE(fade.fadedOut.load());
    EXPECT_EQ(fade.state.load(), SwapFade::Muted);

    fade.stop(); // no wait can block once processing stopped
    const auto t1 = std::chrono::steady_clock::now();
    fade.fadeOutAndWait();
    EXPECT_LT(std::chrono::steady_clock::now() - t1, kWaitedOut);
}

} // namespace
