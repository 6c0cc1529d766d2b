// The seeded generator of breeding, its draws and seed derivations, pinned to values computed
// independently of the standard library, so a tree grows the same on every machine.

#include "genetics/Random.h"
#include "genetics/Scales.h"

#include <climits>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

using namespace zorvalinth::genetics::detail;

TEST(Rng, IsTheStandardSixtyFourBitTwister) {
    Rng standard(5489);
    for (int i = 0; i < 9999; ++i)
        (void)standard.next64();
    EXPECT_EQ(standard.next64(), 9981545732273789042ull) << "the 10000th output of seed 5489";

    Rng rng(42);
    EXPECT_EQ(rng.next64(), 0xc151df7d6ee5e2d6ull);
    EXPECT_EQ(rng.next64(), 0xa3978fb9b92502a8ull);
    EXPECT_EQ(unitDraw(rng), 0.7521452007480266);
    EXPECT_EQ(unitDraw(rng), 0.13627268363243705);
}

TEST(Rng, DrawsFollowTheirFormulas) {
    Rng a(7);
    EXPECT_EQ(uniformReal(a, 1.3, 1.7), 1.601754121661143);
    EXPECT_EQ(uniformReal(a, 1.3, 1.7), 1.6797204811570576);

    Rng b(7);
    EXPECT_EQ(uniformInt(b, 0, 9), 7);
    EXPECT_EQ(uniformInt(b, 0, 9), 9);
    EXPECT_EQ(uniformInt(b, 0, 9), 1);

    Rng c(42); // U = 0.755.., 0.639.., 0.752.., 0.136..
    EXPECT_EQ(randomSign(c), -1);
    EXPECT_FALSE(chance(c, 0.6));
    EXPECT_TRUE(chance(c, 0.76));
    EXPECT_EQ(randomSign(c), 1);
}

TEST(Rng, UniformIntCoversItsEndsWithoutOverflow) {
    Rng rng(1);
    Rng twin(1);
    EXPECT_EQ(uniformInt(rng, 3, 3), 3);
    (void)twin.next64();
    EXPECT_EQ(rng.next64(), twin.next64()) << "a one-value span still takes one draw";

    bool sawLow = false, sawHigh = false;
    for (int i = 0; i < 2000; ++i) {
        const int v = uniformInt(rng, -2, 2);
        ASSERT_GE(v, -2);
        ASSERT_LE(v, 2);
        sawLow |= v == -2;
        sawHigh |= v == 2;
    }
    EXPECT_TRUE(sawLow && sawHigh);

    for (int i = 0; i < 200; ++i) {
        const int full = uniformInt(rng, INT_MIN, INT_MAX);
        (void)full; // any int is in range; the point is no signed overflow (checked by UBSan)
        EXPECT_GE(uniformInt(rng, INT_MAX - 1, INT_MAX), INT_MAX - 1);
        EXPECT_LE(uniformInt(rng, INT_MIN, INT_MIN + 1), INT_MIN + 1);
    }

    Rng untouched(1);
    Rng reference(1);
    EXPECT_EQ(uniformInt(untouched, 5, 2), 5) << "an empty span gives its lower end";
    EXPECT_EQ(untouched.next64(), reference.next64()) << "without drawing";
}

TEST(Rng, WeightedPickWalksThePositiveWeightsInOrder) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        std::vector<double> weights;
        int expected; // with the first draw of seed 42, U = 0.755..
    };
    const Case cases[] = {
        {{0.0, 5.0}, 1}, {{-3.0, 2.0}, 1}, {{nan, 2.0}, 1}, {{1.0, 1.0, 1.0, 1.0}, 3},
        {{3.0, 1.0}, 1}, {{4.0, 1.0}, 0},  {{1.0}, 0},
    };
    for (const Case& c : cases) {
        Rng rng(42);
        EXPECT_EQ(weightedPick(rng, c.weights), c.expected);
    }

    for (const std::vector<double>& none :
         {std::vector<double>{}, {0.0, 0.0}, {-1.0, nan}, {0.0, -0.0}}) {
        Rng rng(42);
        EXPECT_EQ(weightedPick(rng, none), -1);
        EXPECT_EQ(rng.next64(), 0xc151df7d6ee5e2d6ull) << "no draw was taken";
    }
}

TEST(Seeds, MixAndDerivationsMatchTheirDefinitions) {
    EXPECT_EQ(mixSeed(0), 0xE220A8397B1DCDAFull);
    EXPECT_EQ(childSeed(12345, 0), 0x346edce5f713f8edull);
    EXPECT_EQ(childSeed(12345, 1), 0x1e9a57bc80e6721dull);
    EXPECT_EQ(childSeed(12345, 2), 0x2d160e7e5c3f42caull);
    EXPECT_EQ(regrownTreeSeed(12345), 0x2035ded731c54cf5ull);
    EXPECT_EQ(sequencerFillSeed(12345), 0xcc958da87bf5d17bull);

    // A child's seed is the finaliser of parent + (i + 2) x the golden gamma.
    const auto finaliser = [](uint64_t z) {
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(childSeed(777, i), finaliser(777 + uint64_t(i + 2) * 0x9E3779B97F4A7C15ull));
}

TEST(Scales, GrowWithTheGenerationAndStopAtTheirCaps) {
    const Scales one = scalesFor(1);
    for (int g : {0, -4}) {
        const Scales s = scalesFor(g);
        EXPECT_EQ(s.gen, one.gen);
        EXPECT_EQ(s.movesMin, one.movesMin);
        EXPECT_EQ(s.stepScale, one.stepScale);
    }
    EXPECT_EQ(one.movesMin, 9);
    EXPECT_EQ(one.movesMax, 11);
    EXPECT_EQ(one.jitterMin, 4);
    EXPECT_EQ(one.jitterMax, 6);
    EXPECT_EQ(one.stepScale, 1.5);
    EXPECT_EQ(one.groupFactor, 1.8);
    EXPECT_EQ(one.boldness, 1.0);
    EXPECT_EQ(one.maxRoutingAdds, 3);
    EXPECT_EQ(one.maxDepthChanges, 3);
    EXPECT_EQ(one.maxRoutingRemovals, 2);
    EXPECT_TRUE(one.structural);
    EXPECT_EQ(one.indexScale, 1.35);
    EXPECT_EQ(one.lfoPitchDepth, 0.02);
    EXPECT_EQ(one.envelopeStretch, 1.0);

    struct Caps {
        int generation;
        double regen, fold, foldSoftClip, resonance, detuneHigh, detuneLow;
    };
    const Caps caps[] = {
        {1, 50, 75, 90, 90, 25, 15},
        {2, 60, 85, 100, 95, 35, 20},
        {3, 70, 95, 100, 100, 45, 25},
        {6, 70, 95, 100, 100, 50, 30},
    };
    for (const Caps& c : caps) {
        const Scales s = scalesFor(c.generation);
        EXPECT_EQ(s.regenCap, c.regen) << c.generation;
        EXPECT_EQ(s.foldCap, c.fold) << c.generation;
        EXPECT_EQ(s.foldCapSoftClip, c.foldSoftClip) << c.generation;
        EXPECT_EQ(s.resonanceCap, c.resonance) << c.generation;
        EXPECT_EQ(s.detuneCapHigh, c.detuneHigh) << c.generation;
        EXPECT_EQ(s.detuneCapLow, c.detuneLow) << c.generation;
    }

    const Scales three = scalesFor(3);
    EXPECT_EQ(three.movesMin, 17);
    EXPECT_EQ(three.movesMax, 21);
    EXPECT_EQ(three.jitterMin, 8);
    EXPECT_EQ(three.jitterMax, 12);
    EXPECT_EQ(three.stepScale, 2.5);
    EXPECT_DOUBLE_EQ(three.groupFactor, 3.2);
    EXPECT_EQ(three.boldness, 2.0);
    EXPECT_EQ(three.maxRoutingAdds, 7);
    EXPECT_EQ(three.maxDepthChanges, 5);
    EXPECT_EQ(three.maxRoutingRemovals, 4);
    EXPECT_DOUBLE_EQ(three.indexScale, 1.95);
    EXPECT_DOUBLE_EQ(three.lfoPitchDepth, 0.05);
    EXPECT_EQ(three.envelopeStretch, 3.0);
}

} // namespace
