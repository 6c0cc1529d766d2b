#include "engine/Voice.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace zorvalinth::dsp {
namespace {

constexpr double kNoiseRate = 96000.0;
constexpr int kNoiseSamples = 32; // a 16-frame sub-block at 2x
constexpr int kNoiseVoices = 6;

// Voices holding notes with the noise on, and copies of them whose noise runs one voice at a
// time.
struct NoiseFixture {
    explicit NoiseFixture(int type) {
        params.noiseLevel = 0.4f;
        params.noiseColor = 0.3f;
        params.noiseType = type;
        for (int v = 0; v < kNoiseVoices; ++v) {
            Voice& voice = voices[v];
            voice.prepare(params, kNoiseRate, kNoiseSamples, kNoiseRate / kNoiseSamples, v);
            voice.seedNoise(1000u + static_cast<std::uint32_t>(v));
            NoteEnd note;
            note.key = static_cast<std::int16_t>(48 + v);
            voice.startNote(note, 48.0 + v, 1.0f, static_cast<std::uint64_t>(v + 1));
            reference[v] = voice;
        }
    }

    // One sub-block whose noise waits; the width differs by voice (narrow, wide, both signs),
    // as modulation can make it.
    void render(int block) {
        static constexpr float kWidths[] = {0.0f, 1.0f, 0.3f, -0.4f};
        float mix[2][VoiceBlock::kMaxSamples] = {};
        for (int v = 0; v < kNoiseVoices; ++v)
            for (Voice* voice : {&voices[v], &reference[v]}) {
                ASSERT_EQ(voice->renderBlock(mix[0], mix[1], kNoiseSamples, true),
                          Voice::BlockState::Waiting);
                voice->noiseWidth = kWidths[(v + block) % std::size(kWidths)];
            }
    }

    // Each voice's block equals its reference's once the reference's noise has run alone.
    void expectEachAsAlone() {
        for (int v = 0; v < kNoiseVoices; ++v) {
            Voice* alone = &reference[v];
            Voice::mixNoiseTogether(&alone, 1);
            for (int s = 0; s < kNoiseSamples; ++s) {
                ASSERT_EQ(voices[v].block.left[s], alone->block.left[s]) << v << " " << s;
                ASSERT_EQ(voices[v].block.right[s], alone->block.right[s]) << v << " " << s;
            }
        }
    }

    VoiceParams params;
    std::array<Voice, kNoiseVoices> voices{};
    std::array<Voice, kNoiseVoices> reference{};
};

// Side by side is only a faster order of the same arithmetic: each voice's block gets exactly
// the noise it gets alone (a voice alone runs its own), with wide and narrow voices among the
// lanes, block after block, for the coloured types and a clocked one.
TEST(VoiceNoise, TogetherEachVoiceGetsWhatItGetsAlone) {
    for (int type : {NoiseGenerator::White, NoiseGenerator::Pink, NoiseGenerator::Digital}) {
        SCOPED_TRACE(type);
        auto f = std::make_unique<NoiseFixture>(type);
        Voice* all[kNoiseVoices];
        for (int v = 0; v < kNoiseVoices; ++v)
            all[v] = &f->voices[v];
        for (int block = 0; block < 6; ++block) {
            f->render(block);
            const float before = f->voices[1].block.left[kNoiseSamples - 1];
            Voice::mixNoiseTogether(all, kNoiseVoices);
            ASSERT_NE(f->voices[1].block.left[kNoiseSamples - 1], before); // the noise is heard
            f->expectEachAsAlone();
        }
    }
}

// The sub oscillators wait with the noise: side by side their low-passes give each voice exactly
// what it gets alone, the noise added after them either way, for a square held between its edges
// and a warped triangle, each sub-type.
TEST(VoiceNoise, SubsTogetherEachVoiceGetsWhatItGetsAlone) {
    struct Case {
        int type;
        float warp;
    };
    for (const Case c : {Case{0, 0.0f}, Case{1, 0.7f}, Case{2, 0.3f}}) {
        SCOPED_TRACE(c.type);
        auto f = std::make_unique<NoiseFixture>(NoiseGenerator::White);
        f->params.subLevel = 0.8f;
        f->params.subWarp = c.warp;
        f->params.subType = c.type;
        Voice* all[kNoiseVoices];
        for (int v = 0; v < kNoiseVoices; ++v)
            all[v] = &f->voices[v];
        for (int block = 0; block < 6; ++block) {
            f->render(block);
            Voice::mixSubTogether(all, kNoiseVoices);
            Voice::mixNoiseTogether(all, kNoiseVoices);
            f->expectEachAsAlone();
        }
    }
}

} // namespace
} // namespace zorvalinth::dsp
