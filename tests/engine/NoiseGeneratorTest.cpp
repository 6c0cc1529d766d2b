#include "engine/NoiseGenerator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <vector>

namespace zorvalinth::dsp {
namespace {

NoiseGenerator make(int type, float color, std::uint32_t seed = 1234) {
    NoiseGenerator g;
    g.prepare(48000.0);
    g.seed(seed);
    g.setShape(type, color);
    return g;
}

std::vector<float> draw(NoiseGenerator& g, int n) {
    std::vector<float> x(static_cast<std::size_t>(n));
    for (float& v : x)
        v = g.process();
    return x;
}

TEST(NoiseGenerator, VelvetAtColorZeroHasOneImpulseEvery240Samples) {
    NoiseGenerator g = make(NoiseGenerator::Velvet, 0.0f);
    const auto x = draw(g, 2400);
    EXPECT_EQ(g.velvetPeriod, 240);
    EXPECT_FLOAT_EQ(g.velvetGain, 6.0f);
    for (int period = 0; period < 10; ++period) {
        int impulses = 0;
        for (int i = 0; i < 240; ++i)
            impulses += x[static_cast<std::size_t>(period * 240 + i)] != 0.0f;
        EXPECT_EQ(impulses, 1) << period;
    }
}

// The velvet generator one sample at a time, written out plainly.
float velvetSample(NoiseGenerator& g) {
    const auto draw = [&g] {
        g.random ^= g.random << 13;
        g.random ^= g.random >> 17;
        g.random ^= g.random << 5;
        return g.random;
    };
    if (g.velvetCountdown <= 0) {
        g.velvetCountdown = g.velvetPeriod;
        const float u = static_cast<float>(draw() >> 8) * (1.0f / 16777216.0f);
        g.velvetPosition = static_cast<int>(u * static_cast<float>(g.velvetPeriod));
        g.velvetSign = (draw() & 0x80000000u) ? 1.0f : -1.0f;
    }
    --g.velvetCountdown;
    return g.velvetCountdown == g.velvetPosition ? g.velvetGain * g.velvetSign : 0.0f;
}

// The block form places each period's impulse directly: it must give the samples and draws of
// the plain loop at every block length, from an impulse every sample to one every 960, and when
// the period changes while a countdown runs.
TEST(NoiseGenerator, VelvetBlocksEqualSampleBySample) {
    for (const double rate : {22050.0, 48000.0, 192000.0})
        for (const float color : {0.0f, 0.4f, 1.0f}) {
            SCOPED_TRACE(testing::Message() << rate << " Hz, color " << color);
            NoiseGenerator block;
            block.prepare(rate);
            block.seed(77);
            block.setShape(NoiseGenerator::Velvet, color);
            float x[256];
            block.processBlock(x, 0); // takes the coefficients
            NoiseGenerator single = block;
            constexpr int kLengths[] = {1, 7, 16, 33, 256};
            int impulses = 0;
            for (int b = 0; b < 60; ++b) {
                if (b == 30) {
                    block.setShape(NoiseGenerator::Velvet, 0.7f - 0.5f * color);
                    single.setShape(NoiseGenerator::Velvet, 0.7f - 0.5f * color);
                    single.processBlock(x, 0);
                }
                const int n = kLengths[b % std::size(kLengths)];
                block.processBlock(x, n);
                for (int s = 0; s < n; ++s) {
                    ASSERT_EQ(x[s], velvetSample(single)) << "block " << b << " sample " << s;
                    impulses += x[s] != 0.0f;
                }
            }
            EXPECT_EQ(block.random, single.random);
            EXPECT_GT(impulses, 0);
        }
}

TEST(NoiseGenerator, DigitalHoldsForItsClockPeriod) {
    struct Case {
        float color;
        int hold;
    };
    for (const Case c : {Case{0.0f, 512}, Case{1.0f, 1}}) {
        NoiseGenerator g = make(NoiseGenerator::Digital, c.color, NoiseGenerator::kDefaultSeed);
        const auto x = draw(g, 65536);
        int changes = 0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            EXPECT_EQ(std::fabs(x[i]), 0.577f);
            changes += x[i] != x[i - 1];
        }
        // A random bit changes about every other clock.
        const double clocks = 65536.0 / c.hold;
        EXPECT_GT(changes, clocks * 0.3) << c.color;
        EXPECT_LE(changes, clocks) << c.color;
    }
}

TEST(NoiseGenerator, ColorTiltsWhiteNoise) {
    auto meanSquareDifference = [](float color) {
        NoiseGenerator g = make(NoiseGenerator::White, color);
        const auto x = draw(g, 48000);
        double power = 0.0;
        double diff = 0.0;
        for (std::size_t i = 1; i < x.size(); ++i) {
            power += x[i] * x[i];
            diff += (x[i] - x[i - 1]) * (x[i] - x[i - 1]);
        }
        return diff / power; // 2 for white noise, below for low-passed, above for high-passed
    };
    EXPECT_NEAR(meanSquareDifference(0.5f), 2.0, 0.05);
    EXPECT_LT(meanSquareDifference(0.0f), 0.5);
    EXPECT_GT(meanSquareDifference(1.0f), 2.3);
}

TEST(NoiseGenerator, SeedZeroEqualsDefaultSeedAndSeedsDiffer) {
    NoiseGenerator zero = make(NoiseGenerator::White, 0.5f, 0);
    NoiseGenerator standard = make(NoiseGenerator::White, 0.5f, NoiseGenerator::kDefaultSeed);
    NoiseGenerator other = make(NoiseGenerator::White, 0.5f, NoiseGenerator::kDefaultSeed * 2u);
    const auto a = draw(zero, 64);
    EXPECT_EQ(a, draw(standard, 64));
    EXPECT_NE(a, draw(other, 64));
}

TEST(NoiseGenerator, EveryTypeStaysFiniteAndBounded) {
    for (int type = 0; type < 6; ++type)
        for (float color : {0.0f, 0.49f, 0.5f, 0.51f, 1.0f}) {
            NoiseGenerator g = make(type, color);
            for (float x : draw(g, 4800))
                ASSERT_TRUE(std::isfinite(x) && std::fabs(x) <= 6.0f) << type << " " << color;
        }
}

// A voice runs its two generators side by side; each must still draw its own sequence, for every
// type, also when the two types differ.
TEST(NoiseGenerator, PairDrawsWhatEachDrawsAlone) {
    for (int type = 0; type < 6; ++type) {
        SCOPED_TRACE(type);
        for (int other : {type, (type + 1) % 6}) {
            NoiseGenerator a = make(type, 0.3f, 11);
            NoiseGenerator b = make(other, 0.8f, 22);
            NoiseGenerator aloneA = a;
            NoiseGenerator aloneB = b;
            std::vector<float> x(300);
            std::vector<float> y(300);
            NoiseGenerator::processPair(a, b, x.data(), y.data(), 300);
            EXPECT_EQ(x, draw(aloneA, 300));
            EXPECT_EQ(y, draw(aloneB, 300));
        }
    }
}

// The voices' generators run side by side, one lane each; every lane must draw exactly the
// sequence its generator draws alone: for each type (White and Pink share vectors from one
// lane, the others but Velvet from four), lanes of mixed colours on both sides of 0.5 and on it,
// spare lanes in a vector, one to sixteen lanes, a lane of another type among them, blocks of any
// length in turn with the colours moved between two of them, in the baseline's vectors and in
// AVX2's (where the processor has them).
TEST(NoiseGenerator, LanesDrawWhatEachDrawsAlone) {
    constexpr float kColors[] = {0.5f, 0.2f, 0.9f, 0.0f, 1.0f, 0.49f, 0.51f};
    constexpr int kBlocks[] = {1, 37, 128, 5, 8, 71};
    for (VectorWidth vectors : {VectorWidth::Narrow, VectorWidth::Wide})
        for (int type = 0; type < 6; ++type)
            for (int count : {1, 3, 5, 8, 13, 16}) {
                SCOPED_TRACE(testing::Message()
                             << "type " << type << ", lanes " << count << ", "
                             << (vectors == VectorWidth::Wide ? "wide" : "narrow"));
                std::vector<NoiseGenerator> lanes;
                for (int l = 0; l < count; ++l) {
                    const int laneType = l == 2 ? (type + 1) % 6 : type;
                    const float color = kColors[static_cast<std::size_t>(l) % std::size(kColors)];
                    lanes.push_back(make(laneType, color, 100u + static_cast<std::uint32_t>(l)));
                }
                std::vector<NoiseGenerator> alone = lanes;
                std::vector<std::vector<float>> rows(static_cast<std::size_t>(count),
                                                     std::vector<float>(128));
                NoiseGenerator* generators[NoiseGenerator::kMaxLanes];
                float* out[NoiseGenerator::kMaxLanes];
                for (int l = 0; l < count; ++l) {
                    generators[l] = &lanes[static_cast<std::size_t>(l)];
                    out[l] = rows[static_cast<std::size_t>(l)].data();
                }
                for (std::size_t b = 0; b < std::size(kBlocks); ++b) {
                    const int n = kBlocks[b];
                    if (b == 3) // colours move, some across 0.5: each filter keeps its own state
                        for (int l = 0; l < count; ++l) {
                            const auto k = static_cast<std::size_t>(l);
                            const float color = kColors[(k + 2) % std::size(kColors)];
                            lanes[k].setShape(lanes[k].type, color);
                            alone[k].setShape(alone[k].type, color);
                        }
                    NoiseGenerator::processLanes(generators, out, count, n, vectors);
                    for (int l = 0; l < count; ++l) {
                        const auto& row = rows[static_cast<std::size_t>(l)];
                        ASSERT_EQ(std::vector<float>(row.begin(), row.begin() + n),
                                  draw(alone[static_cast<std::size_t>(l)], n))
                            << "lane " << l << ", block of " << n;
                    }
                }
            }
}

// Crackle lanes draw three times where they crackle and once elsewhere, so a lane's sequence must
// not follow its neighbours' crackles; each lane's fade ends in silence on its own. At the rates
// and colours where crackles are rarest and most frequent, lanes of both colour ends side by
// side, blocks of the host's lengths in turn, in both vector widths, from three lanes (which
// run alone) up.
TEST(NoiseGenerator, CrackleLanesKeepTheirOwnDrawsAndFades) {
    constexpr int kBlocks[] = {1, 7, 16, 33, 256};
    int crackles = 0;
    for (VectorWidth vectors : {VectorWidth::Narrow, VectorWidth::Wide})
        for (const double rate : {22050.0, 192000.0})
            for (int count : {3, 4, 9, 16}) {
                SCOPED_TRACE(testing::Message()
                             << rate << " Hz, lanes " << count << ", "
                             << (vectors == VectorWidth::Wide ? "wide" : "narrow"));
                std::vector<NoiseGenerator> lanes(static_cast<std::size_t>(count));
                for (int l = 0; l < count; ++l) {
                    NoiseGenerator& g = lanes[static_cast<std::size_t>(l)];
                    g.prepare(rate);
                    g.seed(500u + static_cast<std::uint32_t>(l));
                    g.setShape(NoiseGenerator::Crackle, l % 3 == 0 ? 0.0f : 1.0f);
                }
                std::vector<NoiseGenerator> alone = lanes;
                std::vector<std::vector<float>> rows(static_cast<std::size_t>(count),
                                                     std::vector<float>(256));
                NoiseGenerator* generators[NoiseGenerator::kMaxLanes];
                float* out[NoiseGenerator::kMaxLanes];
                for (int l = 0; l < count; ++l) {
                    generators[l] = &lanes[static_cast<std::size_t>(l)];
                    out[l] = rows[static_cast<std::size_t>(l)].data();
                }
                for (int b = 0; b < 12; ++b) {
                    const int n = kBlocks[b % std::size(kBlocks)];
                    NoiseGenerator::processLanes(generators, out, count, n, vectors);
                    for (int l = 0; l < count; ++l) {
                        const auto k = static_cast<std::size_t>(l);
                        const std::vector<float> x(rows[k].begin(), rows[k].begin() + n);
                        ASSERT_EQ(x, draw(alone[k], n)) << "lane " << l << ", block " << b;
                        for (float v : x)
                            crackles += std::fabs(v) >= 0.3f;
                    }
                }
                for (int l = 0; l < count; ++l)
                    EXPECT_EQ(lanes[static_cast<std::size_t>(l)].random,
                              alone[static_cast<std::size_t>(l)].random);
            }
    EXPECT_GT(crackles, 100);
}

} // namespace
} // namespace zorvalinth::dsp
