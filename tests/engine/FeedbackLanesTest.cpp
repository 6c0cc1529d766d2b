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

// Voices holding notes of a chain (1 to 2 to 3 to 4) whose operator 4 feeds back hard, and
// copies of them whose feedback runs one voice at a time.
struct FeedbackFixture {
    FeedbackFixture(int factor, int count) : count(count), samples(16 * factor) {
        params.routingWord = algorithmRouting(9);
        params.phaseScale = 4294967296.0 / (kFeedbackRate * factor);
        for (int i = 0; i < 4; ++i)
            params.opAmplitude[i] = params.opLevel[i] = 0.8f;
        params.xmod = 0.5f;
        params.regen = 0.9f;
        for (int v = 0; v < count; ++v) {
            Voice& voice = voices[v];
            voice.prepare(params, kFeedbackRate * factor, samples, kFeedbackRate / 16.0, v);
            NoteEnd note;
            note.key = static_cast<std::int16_t>(36 + 7 * v);
            voice.startNote(note, 36.0 + 7.0 * v, 1.0f, static_cast<std::uint64_t>(v + 1));
            reference[v] = voice;
        }
    }

    // One sub-block of sources; operator 4's warp differs by voice (both signs, zero, the
    // extremes), as modulation can make it.
    void render(int block) {
        static constexpr float kWarps[] = {-1.0f, 0.35f, 0.0f, -0.6f, 1.0f, -0.05f, 0.8f};
        float mix[2][VoiceBlock::kMaxSamples] = {};
        for (int v = 0; v < count; ++v)
            for (Voice* voice : {&voices[v], &reference[v]}) {
                ASSERT_EQ(voice->renderBlock(mix[0], mix[1], samples, true),
                          Voice::BlockState::Waiting);
                voice->ops[3].warp = kWarps[(v + block) % std::size(kWarps)];
            }
    }

    VoiceParams params;
    int count;
    int samples;
    std::array<Voice, kMaxVoices> voices{};
    std::array<Voice, kMaxVoices> reference{};
};

// Side by side is only a faster order of the same arithmetic: each voice gets exactly the
// sources and operator 4 state it gets alone, with spare lanes in a vector, lanes of mixed
// warps, and an oversampled block of two stretches, block after block.
TEST(FeedbackLanes, EachVoiceGetsExactlyWhatItGetsAlone) {
    for (int factor : {1, 8})
        for (int count : {2, 4, 5, 8}) {
            SCOPED_TRACE(testing::Message() << "factor " << factor << ", voices " << count);
            auto f = std::make_unique<FeedbackFixture>(factor, count);
            Voice* all[kMaxVoices];
            for (int v = 0; v < count; ++v)
                all[v] = &f->voices[v];
            for (int block = 0; block < 4; ++block) {
                f->render(block);
                // Only the waiting sources fill the block: none may be left over.
                for (int v = 0; v < count; ++v)
                    std::fill_n(f->voices[v].block.left, f->samples, std::nanf(""));
                FeedbackLanes::run(all, count);
                for (int v = 0; v < count; ++v) {
                    Voice* alone = &f->reference[v];
                    FeedbackLanes::run(&alone, 1);
                    const Voice& lanes = f->voices[v];
                    for (int s = 0; s < f->samples; ++s) {
                        ASSERT_EQ(lanes.block.left[s], alone->block.left[s]) << v << " " << s;
                        ASSERT_EQ(lanes.block.right[s], alone->block.right[s]) << v << " " << s;
                    }
                    EXPECT_EQ(lanes.ops[3].phase, alone->ops[3].phase);
                    EXPECT_EQ(lanes.ops[3].history1, alone->ops[3].history1);
                    EXPECT_EQ(lanes.ops[3].history2, alone->ops[3].history2);
                }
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
