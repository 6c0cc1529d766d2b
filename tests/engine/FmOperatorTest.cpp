#include "engine/FmNetwork.h"
#include "engine/SubOscillator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <iterator>
#include <numbers>

#include <xmmintrin.h>

namespace zorvalinth::dsp {
namespace {

constexpr double kPi = std::numbers::pi;

// One operator's output at a fixed phase (no increment), for the given warp.
float operatorAt(double cycles, float warp) {
    FmOperator op;
    op.phase = static_cast<std::uint32_t>(std::fmod(cycles, 1.0) * 4294967296.0);
    op.warp = warp;
    return op.process(0);
}

TEST(FmOperator, WarpMorphsSineIntoTriangleAndRounderWave) {
    for (double x : {0.05, 0.2, 0.3, 0.45, 0.6, 0.8, 0.95}) {
        SCOPED_TRACE(x);
        EXPECT_NEAR(operatorAt(x, 0.0f), std::sin(2.0 * kPi * x), 1e-5);
        // Triangle: 4x in the first quarter, folding at the peaks.
        const double triangle = x < 0.25 ? 4 * x : (x < 0.75 ? 2 - 4 * x : 4 * x - 4);
        EXPECT_NEAR(operatorAt(x, -1.0f), triangle, 2e-4);
        const double rounder = std::sin(kPi / 2 * std::sin(kPi / 2 * std::fabs(triangle)));
        EXPECT_NEAR(std::fabs(operatorAt(x, 1.0f)), rounder, 1e-4);
    }
}

TEST(FmOperator, LastPhaseBeforeTheWrapGivesZero) {
    FmOperator op;
    op.phase = 0xFFFFFFFFu;
    EXPECT_EQ(op.process(0), 0.0f);
}

TEST(FmOperator, PhaseIncrementWrapsHugeAndRejectsNonFiniteValues) {
    EXPECT_EQ(phaseIncrement(1000.4), 1000u);
    EXPECT_EQ(phaseIncrement(1000.5), 1001u);
    EXPECT_EQ(phaseIncrement(4294967296.0 * 3.0 + 7.0), 7u);
    EXPECT_EQ(phaseIncrement(1e30), static_cast<std::uint32_t>(std::fmod(1e30, 4294967296.0)));
    EXPECT_EQ(phaseIncrement(-1.0), 0xFFFFFFFFu);
    EXPECT_EQ(phaseIncrement(std::nan("")), 0u);
    EXPECT_EQ(phaseIncrement(INFINITY), 0u);
}

// The block form is computed stage by stage for the vectoriser; it must give exactly the samples
// of the per-sample form, at every warp, across wraps and under heavy modulation, at lengths
// short of, equal to and past whole groups of eight samples, in the baseline's vectors and in
// AVX2's (where the processor has them).
TEST(FmOperator, BlockEqualsSampleBySample) {
    std::uint32_t random = 12345;
    auto next = [&] {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return random;
    };
    for (float warp : {-1.0f, -0.37f, 0.0f, 0.61f, 1.0f})
        for (VectorWidth width : {VectorWidth::Narrow, VectorWidth::Wide}) {
            SCOPED_TRACE(testing::Message() << warp << (width == VectorWidth::Wide ? " wide" : ""));
            FmOperator block;
            block.phase = 0xFFFFFF00u; // wraps within the first block
            block.increment = 0x01234567u;
            block.warp = warp;
            FmOperator single = block;
            for (int n : {kFmMaxBlock, 1, 7, 8, 16, 33, 37}) {
                std::uint32_t modulation[kFmMaxBlock];
                for (int s = 0; s < n; ++s)
                    modulation[s] = s % 5 == 0 ? 0u : next();
                float out[kFmMaxBlock];
                block.processBlock(modulation, out, n, width);
                for (int s = 0; s < n; ++s)
                    ASSERT_EQ(out[s], single.process(modulation[s])) << "sample " << s;
                EXPECT_EQ(block.phase, single.phase);
            }
        }
}

// The block converts phases to quarter turns its own way; the float rounding must match the
// per-sample form where it matters: phases that round up into the next quadrant or to the wrap,
// halves of the last place (rounded to even), and phases small enough to convert exactly. Warps
// so small that their products underflow (at position 0 too, where the other term is zero) must
// round alike as well, with denormals kept or flushed to zero as the plug-in runs.
TEST(FmOperator, BlockRoundsPhasesAtQuadrantEdgesAsSampleBySample) {
    std::uint32_t phases[kFmMaxBlock] = {1u,          3u,          0x00FFFFFFu,
                                         0x01000001u, 0x01000003u, 0x40000040u,
                                         0x400000C0u, 0x80000080u, 0x80000180u};
    int count = 9;
    for (std::uint32_t quadrant = 0; quadrant < 4; ++quadrant)
        for (std::uint32_t below : {0u, 1u, 63u, 64u, 65u, 127u, 128u, 129u})
            phases[count++] = (quadrant << 30) - below;
    const unsigned mode = _mm_getcsr();
    constexpr unsigned kFlushToZero = 0x8000;
    constexpr unsigned kDenormalsAreZero = 0x0040;
    for (unsigned flush : {0u, kFlushToZero | kDenormalsAreZero})
        for (float warp :
             {-1.0f, -0.37f, -0x1.8p-103f, -0x1p-140f, 0.0f, 0x1p-140f, 0x1.8p-103f, 0.61f, 1.0f})
            for (VectorWidth width : {VectorWidth::Narrow, VectorWidth::Wide}) {
                SCOPED_TRACE(testing::Message()
                             << warp << (width == VectorWidth::Wide ? " wide" : "")
                             << (flush != 0 ? " flushed" : ""));
                _mm_setcsr(mode | flush);
                FmOperator op;
                op.warp = warp;
                float out[kFmMaxBlock];
                float single[kFmMaxBlock];
                op.processBlock(phases, out, count, width);
                for (int s = 0; s < count; ++s)
                    single[s] = op.process(phases[s]);
                _mm_setcsr(mode);
                for (int s = 0; s < count; ++s)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[s]),
                              std::bit_cast<std::uint32_t>(single[s]))
                        << "phase " << std::hex << phases[s];
            }
}

TEST(FmNetwork, ChainModulatesUpwardAndOnlyCarriersAreNeeded) {
    // Algorithm 10 (1->2->3->4): with depth 0 operator 4 is a plain sine; with depth > 0 it is
    // shifted by the modulators.
    FmOperator plain[4];
    FmOperator modulated[4];
    for (int i = 0; i < 4; ++i) {
        plain[i].increment = modulated[i].increment = 1u << 26;
        plain[i].amplitude = modulated[i].amplitude = 1.0f;
    }
    float a[4];
    float b[4];
    double difference = 0.0;
    for (int s = 0; s < 64; ++s) {
        runFmNetwork(plain, algorithmRouting(9), 0.0f, a, 0.0f);
        runFmNetwork(modulated, algorithmRouting(9), 0.5f, b, 0.0f);
        EXPECT_FLOAT_EQ(a[0], b[0]); // operator 1 is never modulated
        difference += std::fabs(a[3] - b[3]);
    }
    EXPECT_GT(difference, 1.0);
}

TEST(FmNetwork, FeedbackZeroLeavesOperatorFourAloneButKeepsItsHistory) {
    FmOperator ops[4];
    ops[3].increment = 1u << 25;
    ops[3].amplitude = 1.0f;
    float out[4];
    float previous = 0.0f;
    for (int s = 0; s < 8; ++s) {
        runFmNetwork(ops, algorithmRouting(0), 1.0f, out, 0.0f);
        EXPECT_NEAR(out[3], std::sin(2.0 * kPi * s / 128.0), 1e-4);
        EXPECT_EQ(ops[3].history1, out[3]);
        EXPECT_EQ(ops[3].history2, previous);
        previous = out[3];
    }
}

// One sample of the network as a plan describes it, operator by operator: each hears the rounded
// phase shifts of the active operators below it along the plan's edges, operator 4 also its own
// last two outputs while it feeds back.
void networkSample(const FmNetworkPlan& plan, FmOperator ops[4], float out[4]) {
    constexpr std::uint8_t kEdge[3][4] = {
        {0, 0x01, 0x02, 0x04}, {0, 0, 0x08, 0x10}, {0, 0, 0, 0x20}};
    std::uint32_t shift[3] = {};
    for (int i = 0; i < 4; ++i) {
        FmOperator& op = ops[i];
        out[i] = 0.0f;
        if (!(plan.active & (1u << i))) {
            op.phase += op.increment;
            continue;
        }
        std::uint32_t modulation = 0;
        for (int from = 0; from < i; ++from)
            if ((plan.edges & kEdge[from][i]) && (plan.active & (1u << from)))
                modulation += shift[from];
        if (i == 3 && plan.feedsBack())
            modulation += static_cast<std::uint32_t>(roundHalfAway(
                (static_cast<double>(op.history1) + op.history2) * 0.5 * plan.feedbackScale));
        out[i] = op.process(modulation);
        if (i < 3)
            shift[i] = static_cast<std::uint32_t>(
                roundHalfAway(plan.modulationScale[i] * static_cast<double>(out[i])));
    }
    ops[3].history2 = ops[3].history1;
    ops[3].history1 = out[3];
}

// The network's block runs operator by operator over whole vectors and a scalar rest; it must give
// exactly the samples of the network stepped sample by sample, with every warp shape, modulators
// that are silent or unheard, operator 4 feeding back or not, at block lengths that fill vectors,
// leave a rest and fall short of one.
TEST(FmNetwork, BlockEqualsSampleBySample) {
    struct Case {
        std::uint16_t routing;
        float depth, feedback;
        std::uint8_t audible;
        float warps[4];
    };
    constexpr Case kCases[] = {
        {0x3F, 0.7f, 0.0f, 0x08, {0.0f, 0.4f, -0.6f, 0.0f}},  // every edge
        {0x3F, 1.0f, 0.5f, 0x0F, {-1.0f, 0.0f, 1.0f, 0.3f}},  // ... and operator 4 feeding back
        {0x29, 0.3f, 0.0f, 0x08, {0.8f, -0.2f, 0.0f, -0.9f}}, // a chain, 1 -> 2 -> 3 -> 4
        {0x16, 0.5f, 0.2f, 0x0C, {0.0f, 0.0f, 0.5f, 0.0f}},   // modulators converging on 4
        {0x3F, 0.0f, 0.0f, 0x08, {0.0f, 0.0f, 0.0f, 0.2f}},   // depth 0: modulators left out
        {0x00, 0.9f, 0.0f, 0x05, {0.6f, 0.0f, -0.4f, 0.0f}},  // no edges, two silent operators
        // Operators that hear none run before a modulated one below them:
        {0x01, 0.8f, 0.0f, 0x0E, {0.5f, 0.0f, -0.3f, 0.7f}}, // 1 -> 2 after 3 and 4
        {0x21, 0.6f, 0.4f, 0x0A, {-0.5f, 0.2f, 0.0f, 0.0f}}, // 1 -> 2, 3 -> 4 feeding back
        {0x31, 0.9f, 0.0f, 0x08, {0.0f, -0.7f, 0.9f, 0.1f}}, // 1 -> 2 -> 4 <- 3
    };
    constexpr int kLengths[] = {16, 1, 7, 33, FmNetworkPlan::kMaxBlock, 8, 24};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "routing " << c.routing << " depth " << c.depth);
        FmOperator block[4];
        for (int i = 0; i < 4; ++i) {
            block[i].phase = 0xFFFFF000u - 0x30000000u * static_cast<std::uint32_t>(i);
            block[i].increment = 0x00A31000u * static_cast<std::uint32_t>(i + 1) + 0x123u;
            block[i].amplitude = 1.0f - 0.15f * static_cast<float>(i);
            block[i].warp = c.warps[i];
        }
        FmOperator single[4];
        std::copy(std::begin(block), std::end(block), std::begin(single));
        const FmNetworkPlan plan =
            FmNetworkPlan::make(block, c.routing, c.depth, c.feedback, c.audible);
        for (int b = 0; b < 40; ++b) {
            const int n = kLengths[b % std::size(kLengths)];
            float out[4][FmNetworkPlan::kMaxBlock];
            plan.runBlock(block, out, n);
            for (int s = 0; s < n; ++s) {
                float expected[4];
                networkSample(plan, single, expected);
                for (int i = 0; i < 4; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(out[i][s]),
                              std::bit_cast<std::uint32_t>(expected[i]))
                        << "block " << b << " sample " << s << " operator " << i + 1;
            }
        }
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(block[i].phase, single[i].phase);
        EXPECT_EQ(block[3].history1, single[3].history1);
        EXPECT_EQ(block[3].history2, single[3].history2);
    }
}

// Two voices' sources side by side give each voice's sources alone, whether their plans, warp
// shapes, silent operators and feedback agree or not, at lengths that fill vectors, leave a rest
// and fall short of one.
TEST(FmNetwork, SourcesPairEqualsEachVoiceAlone) {
    struct Network {
        std::uint16_t routing;
        float feedback;
        std::uint8_t audible;
        float warps[4];
    };
    constexpr Network kNetworks[] = {
        {0x3F, 0.0f, 0x08, {0.0f, 0.0f, 0.0f, 0.0f}},   // every edge, sines
        {0x3F, 0.5f, 0x0F, {-1.0f, 0.0f, 1.0f, 0.3f}},  // ... operator 4 feeding back
        {0x29, 0.0f, 0x08, {0.8f, -0.2f, 0.0f, -0.9f}}, // a chain, each shape
        {0x00, 0.0f, 0x05, {0.6f, 0.0f, -0.4f, 0.0f}},  // no edges, two silent operators
        {0x21, 0.4f, 0x0A, {0.5f, 0.5f, 0.5f, 0.5f}},   // 1 -> 2, 3 -> 4 feeding back
    };
    constexpr int kLengths[] = {16, 1, 7, 33, FmNetworkPlan::kMaxBlock, 8};
    using Rows = float[4][FmNetworkPlan::kMaxBlock];
    struct Side {
        FmOperator ops[4];
        FmNetworkPlan plan;
        Rows out = {};
        std::uint32_t feedback[FmNetworkPlan::kMaxBlock] = {};

        FmSources sources() { return {&plan, ops, {out[0], out[1], out[2], out[3]}, feedback}; }
    };
    for (const Network& a : kNetworks)
        for (const Network& b : kNetworks) {
            SCOPED_TRACE(testing::Message() << "routings " << a.routing << " " << b.routing);
            Side sides[2][2]; // [voice][side by side, alone]
            for (int v = 0; v < 2; ++v) {
                const Network& network = v == 0 ? a : b;
                Side& side = sides[v][0];
                for (int i = 0; i < 4; ++i) {
                    side.ops[i].phase = 0xFFFFF000u - 0x30000000u * (i + 3u * v);
                    side.ops[i].increment = 0x00A31000u * (i + 1u) + 0x123u * (v + 1u);
                    side.ops[i].amplitude = 1.0f - 0.15f * static_cast<float>(i);
                    side.ops[i].warp = network.warps[i];
                }
                side.plan = FmNetworkPlan::make(side.ops, network.routing, 0.7f, network.feedback,
                                                network.audible);
                sides[v][1] = side;
            }
            for (const int n : kLengths) {
                FmNetworkPlan::runSourcesPair(sides[0][0].sources(), sides[1][0].sources(), n);
                for (Side* alone : {&sides[0][1], &sides[1][1]}) {
                    const FmSources s = alone->sources();
                    alone->plan.runSources(alone->ops, s.outputs, s.feedbackModulation, n);
                }
                for (int v = 0; v < 2; ++v) {
                    const Side& together = sides[v][0];
                    const Side& alone = sides[v][1];
                    ASSERT_EQ(std::memcmp(together.out, alone.out, sizeof(Rows)), 0) << n;
                    ASSERT_EQ(std::memcmp(together.feedback, alone.feedback, sizeof alone.feedback),
                              0)
                        << n;
                    for (int i = 0; i < 4; ++i)
                        ASSERT_EQ(together.ops[i].phase, alone.ops[i].phase) << n;
                    ASSERT_EQ(together.ops[3].history1, alone.ops[3].history1) << n;
                    ASSERT_EQ(together.ops[3].history2, alone.ops[3].history2) << n;
                }
            }
        }
}

TEST(SubOscillator, OctaveSquareFlipsAtOperatorWrapsAndTypeChangesAtTheNextWrap) {
    SubOscillator sub;
    sub.levelTarget = 1.0f;
    sub.prepare(48000.0);
    sub.lowpassCoef = 0.0f; // watch the naive square
    auto run = [&](int samples, bool clockFirst) {
        float last = 0.0f;
        for (int s = 0; s < samples; ++s)
            last = sub.process(clockFirst && s == 0, 0.0f, 0.0f);
        return last;
    };
    const float low = run(4, false);
    const float high = run(4, true);
    EXPECT_LT(low, 0.0f);
    EXPECT_GT(high, 0.0f);
    EXPECT_LT(run(4, true), 0.0f);
    sub.type = SubOscillator::TwoOctavesDown;
    EXPECT_EQ(sub.activeType, SubOscillator::OctaveDown);
    (void)run(1, true);
    EXPECT_EQ(sub.activeType, SubOscillator::TwoOctavesDown);
}

// The block form runs each stage over the whole block and skips settled smoothers; it must give
// exactly the samples of the per-sample form, for every type, with and without warp, sounding
// and silent, at two rates, at long, odd, short and single-sample block lengths, across many
// wraps, while the smoothers still move and when the type changes on the way.
TEST(SubOscillator, BlockEqualsSampleBySample) {
    struct Case {
        int type;
        float warp, level;
    };
    for (const double rate : {48000.0, 192000.0})
        for (const Case c :
             {Case{0, 0.0f, 0.8f}, Case{0, 0.5f, 0.8f}, Case{1, 0.0f, 0.0f}, Case{1, 0.6f, 1.0f},
              Case{2, 0.0f, 0.7f}, Case{2, 0.4f, 0.0f}, Case{2, 0.9f, 0.5f}}) {
            SCOPED_TRACE(rate);
            SCOPED_TRACE(c.type);
            SCOPED_TRACE(c.warp);
            SubOscillator block;
            block.type = c.type;
            block.warpTarget = c.warp;
            block.levelTarget = c.level;
            block.prepare(rate);
            block.warpTarget = 0.7f * c.warp; // the smoothers move during the first blocks
            block.levelTarget = 0.9f * c.level;
            SubOscillator single = block;
            std::uint32_t phase = 0xF0000000u;
            const std::uint32_t increment = 0x05000000u; // a wrap every 12.8 samples
            constexpr int kLengths[] = {SubOscillator::kMaxBlock, 37, 16, 1};
            for (int b = 0; b < 80; ++b) {
                if (b == 40) block.type = single.type = (c.type + 1) % 3;
                const int n = kLengths[b % 4];
                float left[SubOscillator::kMaxBlock] = {};
                float right[SubOscillator::kMaxBlock] = {};
                block.processBlock(phase, increment, left, right, n);
                for (int s = 0; s < n; ++s) {
                    const std::uint32_t after =
                        phase + increment * static_cast<std::uint32_t>(s + 1);
                    const bool clocked = after < after - increment;
                    const float fraction =
                        clocked ? static_cast<float>(after) / static_cast<float>(increment) : 0.0f;
                    const float u = single.process(clocked, fraction, after * 0x1p-32f);
                    ASSERT_EQ(left[s], 0.0f + u) << "block " << b << " sample " << s;
                    ASSERT_EQ(right[s], left[s]);
                }
                phase += increment * static_cast<std::uint32_t>(n);
            }
        }
}

// A silent sub stores no samples, yet its dividers and low-pass follow operator 1's wraps: once
// its level rises it sounds exactly as one that ran sample by sample all along, alone and side
// by side with others that wrap elsewhere, for every type, at rates whose low-pass settles within
// a sample or takes dozens and comes to rest on the held level or beside it, with wraps closer
// than it takes to settle and far enough apart that it rests between them.
TEST(SubOscillator, SilentBlocksLeaveTheStateTheSoundResumesFrom) {
    constexpr int kTypes = 3;
    constexpr std::uint32_t kFast[kTypes] = {0x05000000u, 0x03300000u, 0x11000000u};
    constexpr std::uint32_t kSlow[kTypes] = {0x00C00000u, 0x00A80000u, 0x01100000u};
    struct Case {
        double rate;
        const std::uint32_t* increments;
    };
    constexpr int kLengths[] = {SubOscillator::kMaxBlock, 37, 16, 1, 13};
    for (const Case c : {Case{48000.0, kFast}, Case{192000.0, kFast}, Case{384000.0, kFast},
                         Case{22050.0, kSlow}, Case{48000.0, kSlow}, Case{192000.0, kSlow},
                         Case{384000.0, kSlow}, Case{1536000.0, kSlow}}) {
        const double rate = c.rate;
        SCOPED_TRACE(rate);
        SCOPED_TRACE(c.increments[0]);
        SubOscillator single[kTypes];
        SubOscillator alone[kTypes];
        SubOscillator lanes[kTypes];
        std::uint32_t phases[kTypes];
        for (int t = 0; t < kTypes; ++t) {
            single[t].type = t;
            single[t].prepare(rate);
            alone[t] = lanes[t] = single[t];
            phases[t] = 0xF0000000u - 0x02000000u * static_cast<std::uint32_t>(t);
        }
        for (int b = 0; b < 40; ++b) {
            const int n = kLengths[b % std::size(kLengths)];
            float out[2][kTypes][2][SubOscillator::kMaxBlock] = {};
            SubOscillator::Lane blocks[kTypes];
            for (int t = 0; t < kTypes; ++t) {
                if (b == 30)
                    single[t].levelTarget = alone[t].levelTarget = lanes[t].levelTarget = 0.8f;
                alone[t].processBlock(phases[t], c.increments[t], out[0][t][0], out[0][t][1], n);
                blocks[t] = {&lanes[t], phases[t], c.increments[t], out[1][t][0], out[1][t][1]};
            }
            SubOscillator::processLanes(blocks, kTypes, n);
            for (int t = 0; t < kTypes; ++t) {
                for (int s = 0; s < n; ++s) {
                    const std::uint32_t after =
                        phases[t] + c.increments[t] * static_cast<std::uint32_t>(s + 1);
                    const bool clocked = after < after - c.increments[t];
                    const float fraction =
                        clocked ? static_cast<float>(after) / static_cast<float>(c.increments[t])
                                : 0.0f;
                    const auto expected = std::bit_cast<std::uint32_t>(
                        0.0f + single[t].process(clocked, fraction, after * 0x1p-32f));
                    for (int way = 0; way < 2; ++way)
                        ASSERT_EQ(std::bit_cast<std::uint32_t>(out[way][t][0][s]), expected)
                            << (way == 0 ? "alone" : "lanes") << " type " << t << " block " << b
                            << " sample " << s;
                }
                phases[t] += c.increments[t] * static_cast<std::uint32_t>(n);
            }
        }
    }
}

// Side by side is only a faster order of the same low-pass: each sub oscillator gets exactly the
// samples of its block alone, with every type, warped and not, sounding and silent, at two rates
// among the lanes, a settled silent one dropping out, any number of lanes, both vector widths,
// block after block of lengths that wrap within and across blocks.
TEST(SubOscillator, LanesGiveEachTheSamplesOfItsBlockAlone) {
    struct Case {
        int type;
        float warp, level;
        double rate;
        std::uint32_t increment;
    };
    constexpr Case kCases[] = {
        {0, 0.0f, 0.8f, 48000.0, 0x05000000u},  {0, 0.5f, 0.8f, 192000.0, 0x00900000u},
        {1, 0.0f, 0.0f, 48000.0, 0x02300000u},  {1, 0.6f, 1.0f, 48000.0, 0x11000000u},
        {2, 0.0f, 0.7f, 192000.0, 0x00400000u}, {2, 0.9f, 0.5f, 48000.0, 0x07700000u},
        {0, 0.0f, 0.0f, 48000.0, 0x00010000u}, // settles into silence and leaves the lanes
        {2, 0.4f, 0.0f, 22050.0, 0x0A000000u},
    };
    constexpr int kLengths[] = {16, 7, 33, 1, SubOscillator::kMaxBlock, 64};
    for (const VectorWidth vectors : {VectorWidth::Narrow, VectorWidth::Wide})
        for (int count = 1; count <= SubOscillator::kMaxLanes; ++count) {
            SCOPED_TRACE(vectors == VectorWidth::Wide ? "wide" : "narrow");
            SCOPED_TRACE(count);
            SubOscillator lanes[SubOscillator::kMaxLanes];
            SubOscillator alone[SubOscillator::kMaxLanes];
            std::uint32_t phases[SubOscillator::kMaxLanes];
            for (int l = 0; l < count; ++l) {
                const Case& c = kCases[l];
                lanes[l].type = c.type;
                lanes[l].warpTarget = c.warp;
                lanes[l].levelTarget = c.level;
                lanes[l].prepare(c.rate);
                lanes[l].levelTarget = 0.9f * c.level; // the smoothers move in the first blocks
                alone[l] = lanes[l];
                phases[l] = 0xF0000000u - 0x01000000u * static_cast<std::uint32_t>(l);
            }
            for (int b = 0; b < 60; ++b) {
                const int n = kLengths[b % std::size(kLengths)];
                float out[SubOscillator::kMaxLanes][2][SubOscillator::kMaxBlock] = {};
                float expected[SubOscillator::kMaxLanes][2][SubOscillator::kMaxBlock] = {};
                SubOscillator::Lane blocks[SubOscillator::kMaxLanes];
                for (int l = 0; l < count; ++l) {
                    blocks[l] = {&lanes[l], phases[l], kCases[l].increment, out[l][0], out[l][1]};
                    alone[l].processBlock(phases[l], kCases[l].increment, expected[l][0],
                                          expected[l][1], n);
                    phases[l] += kCases[l].increment * static_cast<std::uint32_t>(n);
                }
                SubOscillator::processLanes(blocks, count, n, vectors);
                for (int l = 0; l < count; ++l)
                    for (int side = 0; side < 2; ++side)
                        for (int s = 0; s < n; ++s)
                            ASSERT_EQ(std::bit_cast<std::uint32_t>(out[l][side][s]),
                                      std::bit_cast<std::uint32_t>(expected[l][side][s]))
                                << "lane " << l << " block " << b << " sample " << s;
            }
        }
}

} // namespace
} // namespace zorvalinth::dsp
