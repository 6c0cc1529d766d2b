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

} // namespace
} // namespace zorvalinth::dsp
