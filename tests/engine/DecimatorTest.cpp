#include "engine/Decimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace zorvalinth::dsp {
namespace {

// Impulse response of a decimator in host frames for an impulse at oversampled frame `at`.
std::vector<StereoFrame> impulseResponse(int factor, int frames, int at = 0) {
    Decimator d;
    d.setup(factor);
    std::vector<float> in(static_cast<std::size_t>(factor * frames), 0.0f);
    in[static_cast<std::size_t>(at)] = 1.0f;
    std::vector<StereoFrame> out;
    for (int i = 0; i < frames; ++i)
        out.push_back(d.process(&in[static_cast<std::size_t>(i * factor)],
                                &in[static_cast<std::size_t>(i * factor)]));
    return out;
}

TEST(Decimator, LatencyAndExtraDelayPerFactor) {
    struct Case {
        int factor;
        int latency;
        int extra;
    };
    for (const Case c :
         {Case{1, 0, 0}, Case{2, 32, 1}, Case{4, 37, 1}, Case{8, 39, 3}, Case{3, 37, 1}}) {
        Decimator d;
        d.setup(c.factor);
        EXPECT_EQ(d.latency(), c.latency) << c.factor;
        EXPECT_EQ(d.extraDelay(), c.extra) << c.factor;
    }
}

TEST(Decimator, FactorOnePassesTheMixUnchanged) {
    const auto out = impulseResponse(1, 4, 2);
    EXPECT_EQ(out[2].left, 1.0f);
    EXPECT_EQ(out[0].left + out[1].left + out[3].left, 0.0f);
}

TEST(Decimator, TwoTimesImpulsePeaksWithHalfAtFrame32) {
    const auto out = impulseResponse(2, 80);
    EXPECT_FLOAT_EQ(out[32].left, 0.5f);
    for (int i = 0; i < 80; ++i) {
        if (i != 32) {
            EXPECT_LT(std::fabs(out[static_cast<std::size_t>(i)].left), 0.5f) << i;
        }
    }
}

// The response to an impulse at every oversampled phase is symmetric around the latency, and the
// taps sum to one.
TEST(Decimator, ResponsesAreSymmetricAndHaveUnityGain) {
    for (int factor : {2, 4, 8}) {
        Decimator d;
        d.setup(factor);
        const int latency = d.latency();
        double total = 0.0;
        std::vector<double> kernel(static_cast<std::size_t>(2 * latency + 8) * factor, 0.0);
        for (int phase = 0; phase < factor; ++phase) {
            const auto out = impulseResponse(factor, 2 * latency + 8, phase);
            for (std::size_t i = 0; i < out.size(); ++i) {
                total += out[i].left;
                kernel[i * factor + (factor - 1 - phase)] = out[i].left;
            }
        }
        EXPECT_NEAR(total, 1.0, 1e-5) << factor;
        // The combined kernel peaks at latency x factor (+ factor - 1 for the phase layout).
        const std::size_t centre = static_cast<std::size_t>(latency * factor + factor - 1);
        for (std::size_t k = 1; k < static_cast<std::size_t>(latency * factor); ++k)
            EXPECT_NEAR(kernel[centre - k], kernel[centre + k], 1e-7) << factor << " " << k;
    }
}

TEST(Decimator, ConstantInputSettlesToUnityAtEveryFactor) {
    for (int factor : {1, 2, 4, 8}) {
        Decimator d;
        d.setup(factor);
        std::vector<float> ones(static_cast<std::size_t>(factor), 1.0f);
        StereoFrame last;
        for (int i = 0; i < 200; ++i)
            last = d.process(ones.data(), ones.data());
        EXPECT_NEAR(last.left, 1.0f, 1e-5f) << factor;
        EXPECT_NEAR(last.right, 1.0f, 1e-5f) << factor;
    }
}

// The engine decimates whole sub-blocks, vectorised across outputs, and computes one channel
// only while both are the same; frame by frame must give exactly the same output, also when the
// input turns from mono to stereo and back (the histories differ for a while after that).
TEST(Decimator, BlocksEqualFrameByFrameAcrossMonoAndStereo) {
    for (int factor : {1, 2, 4, 8}) {
        SCOPED_TRACE(factor);
        Decimator blocks;
        Decimator frames;
        blocks.setup(factor);
        frames.setup(factor);
        std::uint32_t random = 7;
        for (int block = 0; block < 40; ++block) {
            const bool stereo = block >= 10 && block < 14;
            const int n = block % 5 == 3 ? 7 : 16; // hosts may split sub-blocks anywhere
            std::vector<float> left(static_cast<std::size_t>(n * factor));
            std::vector<float> right(left.size());
            for (std::size_t i = 0; i < left.size(); ++i) {
                random = random * 1664525u + 1013904223u;
                left[i] = static_cast<float>(random >> 8) * 0x1p-23f - 1.0f;
                right[i] = stereo ? -0.5f * left[i] : left[i];
            }
            std::vector<float> outLeft(static_cast<std::size_t>(n));
            std::vector<float> outRight(outLeft.size());
            blocks.processBlock(left.data(), right.data(), outLeft.data(), outRight.data(), n);
            for (int i = 0; i < n; ++i) {
                const std::size_t at = static_cast<std::size_t>(i * factor);
                const StereoFrame y = frames.process(&left[at], &right[at]);
                ASSERT_EQ(outLeft[static_cast<std::size_t>(i)], y.left) << block << " " << i;
                ASSERT_EQ(outRight[static_cast<std::size_t>(i)], y.right) << block << " " << i;
            }
        }
    }
}

} // namespace
} // namespace zorvalinth::dsp
