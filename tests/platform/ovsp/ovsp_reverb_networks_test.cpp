/*
 * Tests for the hall and ambience feedback tanks. The setters turn size, decay time, damping,
 * diffusion and sample rate into line lengths, gains and coefficients, and process() or
 * processBlock() then runs signal through the tanks. Each test configures fresh tanks and then
 * either checks stored fields against formulas or feeds noise or an impulse and compares outputs.
 * The block test runs two identically configured tanks, one by blocks and one sample by sample,
 * and requires equal bits.
 */
#include "platform/ovsp/ovsp_reverb_networks.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

using Networks = ovsp_reverb_networks;

// Returns true at the first nonzero sample in the buffer; a line that no stage ever wrote stays
// all zero.
bool anyNonZero(const Networks::DelayLine& line) {
    for (int i = 0; i < line.capacity; ++i)
        if (line.buffer[i] != 0.0f) return true;
    return false;
}

// Lines followed by a 4.3 ms modulated delay are shortened by it; tank lines by 5.9 ms.
TEST(AmbienceTank, SizeScalesTheLineLengths) {
    Networks::AmbienceTank tank;
    tank.setSize(0.6f);
    EXPECT_EQ(tank.diffusionLine[2][3].delay, static_cast<int>(8.42f * 44.1f));
    // The first line is not shortened: 1.1 ms × 0.6 = 0.66 ms, and 0.66 × 44.1 = 29.1, which
    // truncates to 29 samples.
    EXPECT_EQ(tank.diffusionLine[0][0].delay, static_cast<int>(1.1f * 0.6f * 44.1f));
    EXPECT_EQ(tank.tankLine[0].delay, static_cast<int>(23.92f * 44.1f));
    // At this size the shortened lengths would fall below their floors, so the floors are what the
    // lines get.
    tank.setSize(0.1f); // shortened lengths never fall below 0.5 ms (diffusion) and 1 ms (tank)
    EXPECT_EQ(tank.diffusionLine[3][3].delay, static_cast<int>(0.5f * 44.1f));
    EXPECT_EQ(tank.tankLine[0].delay, static_cast<int>(1.0f * 44.1f));
}

TEST(AmbienceTank, EveryStageRunsWhateverFeedsTheTank) {
    Networks::AmbienceTank tank;
    // The tank is fed from stage 2, but the last stage's lines (index 3) must still receive
    // signal.
    tank.setStageCount(2);
    for (float x : probe::noise(4410))
        tank.process(x);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(anyNonZero(tank.diffusionLine[3][k])) << "channel " << k;
}

// The tank is fed from the chosen stage: fewer stages put the first echoes earlier.
TEST(AmbienceTank, StageCountChoosesTheDiffusedVector) {
    // Returns the index of the first output sample above 1e-6 in either channel after a unit
    // impulse at n = 0, or -1 if none comes within 44100 samples.
    const auto firstSound = [](int stages) {
        Networks::AmbienceTank tank;
        tank.setStageCount(stages);
        for (int n = 0; n < 44100; ++n) {
            const auto out = tank.process(n == 0 ? 1.0f : 0.0f);
            if (std::fabs(out.left) > 1e-6f || std::fabs(out.right) > 1e-6f) return n;
        }
        return -1;
    };
    EXPECT_LT(firstSound(2), firstSound(3));
    EXPECT_LT(firstSound(3), firstSound(4));
}

TEST(FeedbackTanks, GainsGiveSixtyDecibelsOverTheDecayTime) {
    Networks::HallTank hall;
    hall.setSize(1.2f);
    hall.setDecayTime(3.0f);
    // The gain reaches -60 dB (10^-3) over the decay time: 1.2 × 92.7 = 111.24 ms, and with a 3 s
    // decay the gain is 10^-0.11124 ≈ 0.774.
    EXPECT_FLOAT_EQ(hall.gain[5], std::pow(10.0f, -3.0f * 1.2f * 92.7f * 0.001f / 3.0f));

    hall.setSize(2.0f);
    hall.setDecayTime(1000.0f); // a gain above 0.997 is held there
    for (float g : hall.gain)
        EXPECT_EQ(g, 0.997f);
    // A negative decay time is held at the cap like a huge one, while zero gives zero gain.
    hall.setDecayTime(-1.0f);
    for (float g : hall.gain)
        EXPECT_EQ(g, 0.997f);
    hall.setDecayTime(0.0f);
    for (float g : hall.gain)
        EXPECT_EQ(g, 0.0f);

    Networks::AmbienceTank ambience;
    ambience.setDecayTime(2.0f);
    // No setSize call here, so the size is 1.25: 145.375 ms over 2 s gives 10^-0.218 ≈ 0.605.
    EXPECT_FLOAT_EQ(ambience.gain[3], std::pow(10.0f, -3.0f * 1.25f * 116.3f * 0.001f / 2.0f));
}

TEST(FeedbackTanks, DampingScalesWithTheSampleRate) {
    Networks::HallTank hall;
    Networks::AmbienceTank ambience;
    EXPECT_EQ(hall.damping[0].coefficient, 0.5f);
    hall.setSampleRate(96000.0f);
    ambience.setSampleRate(96000.0f);
    // The default 0.5 scales by 44100 / rate: 0.5 × 0.459375 ≈ 0.2297.
    EXPECT_NEAR(hall.damping[7].coefficient, 0.2297f, 1e-4f);
    EXPECT_NEAR(ambience.damping[0].coefficient, 0.2297f, 1e-4f);
    hall.setDamping(2);
    EXPECT_FLOAT_EQ(hall.damping[3].coefficient, 0.0005f * 44100.0f / 96000.0f);
}

TEST(FeedbackTanks, SampleRateChangeKeepsEveryLengthInMilliseconds) {
    Networks::HallTank hall;
    Networks::AmbienceTank ambience;
    hall.setSampleRate(96000.0f);
    ambience.setSampleRate(96000.0f);
    // Sample lengths round to the nearest sample: 21.1 × 96 = 2025.6, which gives 2026.
    EXPECT_EQ(hall.inputDiffuser[2].delay, static_cast<int>(21.1f * 96.0f + 0.5f));
    EXPECT_EQ(hall.tankMod[0].delay, static_cast<int>(7.1f * 96.0f + 0.5f));
    // 1.25 × 126.7 − 7.1 = 151.275 ms; the tolerance covers rounding to whole samples.
    EXPECT_NEAR(hall.tankLine[7].delayMs, 1.25f * 126.7f - 7.1f, 0.02f);
    EXPECT_NEAR(ambience.tankLine[3].delayMs, 1.25f * 116.3f - 5.9f, 0.02f);
    EXPECT_EQ(ambience.outputDiffuser[1].delay, static_cast<int>(9.1f * 96.0f + 0.5f));
    // One-pole high-pass at 90 Hz, with coefficient 1 − exp(−2π·90/rate).
    EXPECT_NEAR(ambience.highPassCoefficient, 1.0 - std::exp(-2.0 * 3.14159265 * 90.0 / 96000.0),
                1e-7);
}

TEST(FeedbackTanks, ClearSilencesTheTail) {
    Networks::HallTank hall;
    Networks::AmbienceTank ambience;
    for (float x : probe::noise(9000)) {
        hall.process(x);
        ambience.process(x);
    }
    // After clear, every line and filter state must be empty, so zero input must give output below
    // 1e-9 for 9000 samples.
    hall.clear();
    ambience.clear();
    for (int n = 0; n < 9000; ++n) {
        const auto h = hall.process(0.0f);
        const auto a = ambience.process(0.0f);
        ASSERT_LT(std::fabs(h.left) + std::fabs(h.right), 1e-9f);
        ASSERT_LT(std::fabs(a.left) + std::fabs(a.right), 1e-9f);
    }
}

// The block form, whose loops run four samples or four channels at a time, gives process()'s
// bits at every block length the tank allows: whole blocks, blocks with a remainder of single
// samples, and single samples; at the sizes, dampings, diffusions and rates that change the
// lines' lengths and coefficients.
TEST(FeedbackTanks, BlocksMatchTheSampleLoop) {
    struct Case {
        float rate, size;
        int damping, stages;
    };
    const Case cases[] = {{48000.0f, 1.25f, 0, 4}, {22050.0f, 0.6f, 1, 2}, {96000.0f, 2.0f, 2, 3},
                          {44100.0f, 0.9f, 0, 4},  {8000.0f, 0.5f, 1, 3},  {192000.0f, 1.6f, 2, 2}};
    const auto bits = [](const std::vector<float>& v) {
        std::vector<std::uint32_t> out(v.size());
        std::transform(v.begin(), v.end(), out.begin(),
                       [](float x) { return std::bit_cast<std::uint32_t>(x); });
        return out;
    };
    const auto compare = [&](auto& block, auto& loop, int length, const char* name) {
        std::vector<float> input = probe::noise(3000);
        // 3000 noise samples and then 2000 zeros, so the decaying tail is compared too.
        input.resize(5000, 0.0f); // the tail rings out
        const std::size_t frames = input.size();
        std::vector<float> blockL(frames), blockR(frames), loopL(frames), loopR(frames);
        for (std::size_t i = 0; i < frames;) {
            // Each block is capped by the requested length, the tank's blockLimit() and the frames
            // left; lengths 14 and 7 leave remainders.
            const int n = std::min({length, block.blockLimit(), static_cast<int>(frames - i)});
            block.processBlock(input.data() + i, blockL.data() + i, blockR.data() + i, n);
            i += static_cast<std::size_t>(n);
        }
        for (std::size_t i = 0; i < frames; ++i) {
            const auto out = loop.process(input[i]);
            loopL[i] = out.left;
            loopR[i] = out.right;
        }
        // Bit patterns are compared rather than floats, so a sign-of-zero or NaN difference also
        // fails.
        EXPECT_EQ(bits(blockL), bits(loopL)) << name << ", blocks of " << length;
        EXPECT_EQ(bits(blockR), bits(loopR)) << name << ", blocks of " << length;
    };
    for (const Case& c : cases)
        for (const int length : {16, 14, 7, 1}) {
            SCOPED_TRACE(testing::Message() << c.rate << " Hz, size " << c.size);
            // Index 0 runs by blocks and index 1 by samples, and both receive identical setter
            // calls.
            Networks::HallTank hall[2];
            Networks::AmbienceTank ambience[2];
            for (int k = 0; k < 2; ++k) {
                hall[k].setSampleRate(c.rate);
                hall[k].setSize(c.size);
                hall[k].setDamping(c.damping);
                // Gives diffusion 0.76, 0.86 or 0.96 for 2, 3 or 4 stages.
                hall[k].setDiffusion(0.56f + 0.1f * static_cast<float>(c.stages));
                hall[k].setDecayTime(2.0f * c.size);
                ambience[k].setSampleRate(c.rate);
                ambience[k].setSize(c.size);
                ambience[k].setDamping(c.damping);
                ambience[k].setStageCount(c.stages);
                ambience[k].setDecayTime(2.0f * c.size);
            }
            compare(hall[0], hall[1], length, "hall");
            compare(ambience[0], ambience[1], length, "ambience");
        }
}

} // namespace
