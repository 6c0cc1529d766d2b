#include "engine/ovsp/ovsp_reverb_networks.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Networks = ovsp_reverb_networks;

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
    EXPECT_EQ(tank.diffusionLine[0][0].delay, static_cast<int>(1.1f * 0.6f * 44.1f));
    EXPECT_EQ(tank.tankLine[0].delay, static_cast<int>(23.92f * 44.1f));
    tank.setSize(0.1f); // shortened lengths never fall below 0.5 ms (diffusion) and 1 ms (tank)
    EXPECT_EQ(tank.diffusionLine[3][3].delay, static_cast<int>(0.5f * 44.1f));
    EXPECT_EQ(tank.tankLine[0].delay, static_cast<int>(1.0f * 44.1f));
}

TEST(AmbienceTank, EveryStageRunsWhateverFeedsTheTank) {
    Networks::AmbienceTank tank;
    tank.setStageCount(2);
    for (float x : probe::noise(4410))
        tank.process(x);
    for (int k = 0; k < 4; ++k)
        EXPECT_TRUE(anyNonZero(tank.diffusionLine[3][k])) << "channel " << k;
}

// The tank is fed from the chosen stage: fewer stages put the first echoes earlier.
TEST(AmbienceTank, StageCountChoosesTheDiffusedVector) {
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
    EXPECT_FLOAT_EQ(hall.gain[5], std::pow(10.0f, -3.0f * 1.2f * 92.7f * 0.001f / 3.0f));

    hall.setSize(2.0f);
    hall.setDecayTime(1000.0f); // a gain above 0.997 is held there
    for (float g : hall.gain)
        EXPECT_EQ(g, 0.997f);
    hall.setDecayTime(-1.0f);
    for (float g : hall.gain)
        EXPECT_EQ(g, 0.997f);
    hall.setDecayTime(0.0f);
    for (float g : hall.gain)
        EXPECT_EQ(g, 0.0f);

    Networks::AmbienceTank ambience;
    ambience.setDecayTime(2.0f);
    EXPECT_FLOAT_EQ(ambience.gain[3], std::pow(10.0f, -3.0f * 1.25f * 116.3f * 0.001f / 2.0f));
}

TEST(FeedbackTanks, DampingScalesWithTheSampleRate) {
    Networks::HallTank hall;
    Networks::AmbienceTank ambience;
    EXPECT_EQ(hall.damping[0].coefficient, 0.5f);
    hall.setSampleRate(96000.0f);
    ambience.setSampleRate(96000.0f);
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
    EXPECT_EQ(hall.inputDiffuser[2].delay, static_cast<int>(21.1f * 96.0f + 0.5f));
    EXPECT_EQ(hall.tankMod[0].delay, static_cast<int>(7.1f * 96.0f + 0.5f));
    EXPECT_NEAR(hall.tankLine[7].delayMs, 1.25f * 126.7f - 7.1f, 0.02f);
    EXPECT_NEAR(ambience.tankLine[3].delayMs, 1.25f * 116.3f - 5.9f, 0.02f);
    EXPECT_EQ(ambience.outputDiffuser[1].delay, static_cast<int>(9.1f * 96.0f + 0.5f));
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
    hall.clear();
    ambience.clear();
    for (int n = 0; n < 9000; ++n) {
        const auto h = hall.process(0.0f);
        const auto a = ambience.process(0.0f);
        ASSERT_LT(std::fabs(h.left) + std::fabs(h.right), 1e-9f);
        ASSERT_LT(std::fabs(a.left) + std::fabs(a.right), 1e-9f);
    }
}

} // namespace
