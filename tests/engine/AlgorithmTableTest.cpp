#include "core/ModSource.h"
#include "engine/FmNetwork.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace zorvalinth::dsp {
namespace {

TEST(AlgorithmRouting, TenAlgorithmsGiveTheirEdgesAndCarriers) {
    struct Case {
        int algorithm;
        unsigned edges;
        unsigned carriers; // bit i = operator i + 1 audible
    };
    const Case cases[] = {
        {0, 0, 0b1111},  {1, 1, 0b1110},  {2, 33, 0b1010}, {3, 7, 0b1110},  {4, 25, 0b1100},
        {5, 30, 0b1100}, {6, 52, 0b1000}, {7, 49, 0b1000}, {8, 42, 0b1000}, {9, 41, 0b1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.algorithm);
        EXPECT_EQ(algorithmRouting(c.algorithm), c.edges | c.carriers << 8);
    }
}

TEST(AlgorithmRouting, NumbersOutsideTheTableGiveZero) {
    for (int algorithm : {-1, 10, 11, 255})
        EXPECT_EQ(algorithmRouting(algorithm), 0) << algorithm;
}

TEST(ModSourceIndex, PerVoiceSlotsFollowTheTable) {
    // {source, slot}: envelopes and LFOs 0-3, function outputs and EORs 4-7, sequencer 8-9,
    // bend 10, pressure 11, slide 12, wheel 13, controllers 14-18.
    const int expected[30] = {-1, 0,  1,  2,  3,  -1, -1, 13, -1, -1, -1, -1, -1, -1, -1,
                              -1, 11, 10, 14, 15, 16, 17, 18, 4,  5,  6,  7,  8,  9,  12};
    for (int source = 0; source < 30; ++source)
        EXPECT_EQ(modSourceIndex(static_cast<ModSource>(source)), expected[source]) << source;
    for (int source : {30, 128, 255})
        EXPECT_EQ(modSourceIndex(static_cast<ModSource>(source)), -1) << source;
}

TEST(SineTable, HoldsOnePeriodWithTwoGuardEntries) {
    EXPECT_EQ(sineTable[0], 0.0f);
    EXPECT_EQ(sineTable[1024], 1.0f);
    EXPECT_FLOAT_EQ(sineTable[512], static_cast<float>(std::sqrt(0.5)));
    EXPECT_EQ(sineTable[4097], static_cast<float>(std::sin(2.0 * std::numbers::pi / 4096)));
}

} // namespace
} // namespace zorvalinth::dsp
