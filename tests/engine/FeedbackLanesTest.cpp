#include "engine/FeedbackLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace zorvalinth::dsp {
namespace {

constexpr double kFeedbackRate = 48000.0;
constexpr int kMaxVoices = FeedbackLanes::kMaxVoices;

// Operator 4's level and feedback: their product x 2^32 is the feedback scale.
struct Feedback {
    float amplitude;
    float regen;
};

// Feedback whose phase shifts reach beyond 2^31, the strongest (scale 2^32), whose shifts wrap
// past a whole cycle, and feedback of scale 2^24, whose shifts often fall exactly halfway
// between two integers (outputs from 1/2 to 1 end at 2^-24).
constexpr Feedback kHard{0.8f, 0.9f};
constexpr Feedback kStrongest{1.0f, 1.0f};
constexpr Feedback kHalves{0.5f, 0x1p-7f};

// Voices holding notes of a chain (1 to 2 to 3 to 4) whose operator 4 feeds back, and copies
// of them whose feedback runs one voice at a time. Without cross-modulation (xmod 0) operator
// 4's phase moves only by its increment and its feedback.
struct FeedbackFixture {
    FeedbackFixture(int factor, int count, Feedback feedback, float xmod = 0.5f)
        : count(count), samples(16 * factor) {
        params.routingWord = algorithmRouting(9);
        params.phaseScale = 4294967296.0 / (kFeedbackRate * factor);
        for (int i = 0; i < 4; ++i)
            params.opAmplitude[i] = params.opLevel[i] = 0.8f;
        params.opAmplitude[3] = feedback.amplitude;
        params.xmod = xmod;
        params.regen = feedback.regen;
        for (int v = 0; v < count; ++v) {
            Voice& voice = voices[v];
            voice.prepare(params, kFeedbackRate * factor, samples, kFeedbackRate / 16.0, v);
            NoteEnd note;
            note.key = static_cast<std::int16_t>(36 + 7 * v);
            voice.startNote(note, 36.0 + 7.0 * v, 1.0f, static_cast<std::uint64_t>(v + 1));
            reference[v] = voice;
        }
        for (int v = 0; v < count; ++v)
            all[v] = &voices[v];
    }

    // One sub-block of sources; operator 4's warp differs by voice (both signs, zero, the
    // extremes), as modulation can make it, unless it is left unwarped.
    void render(int block, bool warped) {
        static constexpr float kWarps[] = {-1.0f, 0.35f, 0.0f, -0.6f, 1.0f, -0.05f, 0.8f};
        render([&](int v) { return warped ? kWarps[(v + block) % std::size(kWarps)] : 0.0f; });
    }

    // One sub-block of sources, voice v's operator 4 warped by warpOf(v).
    template <class WarpOf> void render(const WarpOf& warpOf) {
        float mix[2][VoiceBlock::kMaxSamples] = {};
        for (int v = 0; v < count; ++v)
            for (Voice* voice : {&voices[v], &reference[v]}) {
                ASSERT_EQ(voice->renderBlock(mix[0], mix[1], samples, true),
                          Voice::BlockState::Waiting);
                voice->ops[3].warp = warpOf(v);
            }
    }

    // The feedback side by side, and each copy's alone: the same sources and operator 4 state.
    void expectSameAsAlone(VectorWidth width) {
        // Only the waiting sources fill the block: none may be left over.
        for (int v = 0; v < count; ++v)
            std::fill_n(voices[v].block.left, samples, std::nanf(""));
        FeedbackLanes::run(all, count, width);
        for (int v = 0; v < count; ++v) {
            Voice* alone = &reference[v];
            FeedbackLanes::run(&alone, 1);
            const Voice& lanes = voices[v];
            for (int s = 0; s < samples; ++s) {
                ASSERT_EQ(lanes.block.left[s], alone->block.left[s]) << v << " " << s;
                ASSERT_EQ(lanes.block.right[s], alone->block.right[s]) << v << " " << s;
            }
            EXPECT_EQ(lanes.ops[3].phase, alone->ops[3].phase);
            EXPECT_EQ(lanes.ops[3].history1, alone->ops[3].history1);
            EXPECT_EQ(lanes.ops[3].history2, alone->ops[3].history2);
        }
    }

    VoiceParams params;
    int count;
    int samples;
    std::array<Voice, kMaxVoices> voices{};
    std::array<Voice, kMaxVoices> reference{};
    Voice* all[kMaxVoices] = {};
};

// Side by side is only a faster order of the same arithmetic: each voice gets exactly the
// sources and operator 4 state it gets alone, with spare lanes in a vector, lanes of mixed
// warps or none, shifts of either rounding, and an oversampled block of two stretches, block
// after block, in either vectors.
TEST(FeedbackLanes, EachVoiceGetsExactlyWhatItGetsAlone) {
    for (Feedback feedback : {kHard, kStrongest, kHalves})
        for (bool warped : {true, false})
            for (int factor : {1, 8})
                for (int count : {2, 4, 5, 8}) {
                    SCOPED_TRACE(testing::Message()
                                 << "regen " << feedback.regen << ", warped " << warped
                                 << ", factor " << factor << ", voices " << count);
                    auto f = std::make_unique<FeedbackFixture>(factor, count, feedback);
                    for (int block = 0; block < 4; ++block) {
                        f->render(block, warped);
                        f->expectSameAsAlone(block % 2 == 0 ? VectorWidth::Wide
                                                            : VectorWidth::Narrow);
                    }
                }
}

// Phases where the float conversion of a phase starts to round (2^24, 2^25), where it carries
// a phase into the next quadrant (2^30, 2^31, 3 x 2^30) or past 2^32 back to 0, and where the
// lanes change how they round it (2^31): a lane sweeps across each with a little feedback, and
// with feedback whose shifts round to nothing and no cross-modulation, so that the sweep lands
// on every phase halfway between two floats, and on every phase that rounds into the next
// table entry (the entry is guessed before the rounding); unwarped, warped both ways, and each
// way alone, the slightest warp and the strongest.
TEST(FeedbackLanes, PhasesAcrossTheRoundingEdgesMatchTheVoiceAlone) {
    constexpr std::uint32_t kEdges[] = {1u << 24, 1u << 25, 1u << 29, 1u << 30,
                                        1u << 31, 3u << 30, 0u};
    constexpr int kCount = static_cast<int>(std::size(kEdges));
    struct Warping {
        const char* name;
        float warps[2]; // voice v takes warps[v % 2]
    };
    static constexpr Warping kWarpings[] = {
        {"unwarped", {0.0f, 0.0f}},
        {"both signs", {-0.6f, 0.35f}},
        {"triangle, strongest", {-1.0f, -1e-7f}},
        {"triangle, slightest", {-1e-7f, -0.4f}},
        {"squarer, strongest and slightest", {1.0f, 1e-7f}},
    };
    for (float regen : {0x1p-25f, 0x1p-40f}) { // scales 64 and 2^-9
        const float xmod = regen < 0x1p-30f ? 0.0f : 0.5f;
        auto f = std::make_unique<FeedbackFixture>(8, kCount, Feedback{0.5f, regen}, xmod);
        for (const Warping& warping : kWarpings)
            for (VectorWidth width : {VectorWidth::Wide, VectorWidth::Narrow}) {
                SCOPED_TRACE(testing::Message() << "regen " << regen << ", " << warping.name);
                f->render([&](int v) { return warping.warps[v % 2]; });
                for (int v = 0; v < kCount; ++v)
                    for (Voice* voice : {&f->voices[v], &f->reference[v]}) {
                        voice->ops[3].phase = kEdges[v] - 512u; // 1024 steps of 8 over the block
                        voice->ops[3].increment = 8;
                    }
                f->expectSameAsAlone(width);
            }
    }
}

// Lanes whose warps share one sign, or are zero, take their warped positions without choosing
// between the two warps: an unwarped lane among them must still come out as the voice alone.
TEST(FeedbackLanes, LanesOfOneWarpSignBesideUnwarpedLanesMatchTheVoiceAlone) {
    struct Case {
        const char* name;
        float warps[4]; // voice v takes warps[v % 4]
    };
    static constexpr Case kCases[] = {
        {"squarer", {0.35f, 0.0f, 1.0f, 1e-7f}},
        {"triangle", {-0.6f, 0.0f, -1.0f, -1e-7f}},
        {"squarer, none unwarped", {0.35f, 0.9f, 1.0f, 1e-7f}},
        {"triangle, none unwarped", {-0.6f, -0.9f, -1.0f, -1e-7f}},
        {"both signs", {1e-7f, 0.0f, -1e-7f, 0.5f}},
    };
    for (const Case& c : kCases)
        for (int count : {3, 8}) {
            SCOPED_TRACE(testing::Message() << c.name << ", voices " << count);
            auto f = std::make_unique<FeedbackFixture>(1, count, kHard);
            for (int block = 0; block < 3; ++block) {
                f->render([&](int v) { return c.warps[(v + block) % 4]; });
                f->expectSameAsAlone(block % 2 == 0 ? VectorWidth::Wide : VectorWidth::Narrow);
            }
        }
}

// The lanes' rounding of the feedback phase shift: halves away from zero, wrapped to 32 bits,
// as the voice alone rounds it.
TEST(FeedbackLanes, WrappedRoundIsRoundHalfAwayModuloTheCycle) {
    for (double x :
         {0.0, -0.0, 0.49999999999999994, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 3.5, -3.5, 1e-300, -7.25,
          4294967295.5, 4294967296.0, -4294967296.5, 123456789.49, -2251799813685247.5}) {
        SCOPED_TRACE(x);
        EXPECT_EQ(wrappedRound(x), static_cast<std::uint32_t>(roundHalfAway(x)));
    }
}

} // namespace
} // namespace zorvalinth::dsp
