#include "EngineFixture.h"

#include "core/EngineTargets.h"
#include "core/ModSource.h"
#include "engine/VoiceLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <memory>

namespace zorvalinth::dsp {
namespace {

using test::EngineFixture;
using test::peak;
using test::zeroCrossingHz;

// Renders a short note (released at 50 ms) and returns the frame after which the voice stopped
// sounding, or -1.
int voiceEnd(EngineFixture& f, int limit) {
    f.engine->noteOn(-1, 0, 0, 60, 1.0);
    f.render(2400);
    f.engine->noteOff(-1, 0, 0, 60, 0.0);
    for (int frame = 2400; frame < limit; frame += 16) {
        f.render(16);
        if (f.engine->activeVoiceCount() == 0) return frame;
    }
    return -1;
}

TEST(VoiceOutputStage, VcaEndsWithTheEnvelopeAndTheGateRingsOutItsTail) {
    struct Case {
        int stage;
        float response;
        double tailSeconds; // after the 0.2 s release
    };
    for (const Case c : {Case{0, 1.0f, 0.0}, Case{2, 1.0f, 0.5}, Case{1, 1.0f, 0.5},
                         Case{2, 0.5f, 0.25}, Case{2, 2.0f, 1.0}}) {
        SCOPED_TRACE(c.stage);
        SCOPED_TRACE(c.response);
        EngineFixture f;
        f.engine->params.outputStage = c.stage;
        f.engine->params.lpgResponse = c.response;
        const int end = voiceEnd(f, 48000 * 3);
        EXPECT_NEAR(end, 2400 + (0.2 + c.tailSeconds) * 48000, 64);
        EXPECT_EQ(f.ended.size(), 1u); // reported when envelope 1 ended, not after the tail
        for (float x : f.left)
            ASSERT_TRUE(std::isfinite(x));
    }
}

TEST(VoiceOutputStage, LowPassGateSoundsWhileOpenAndDecaysAfterTheEnvelope) {
    EngineFixture f;
    f.engine->params.outputStage = 2;
    f.engine->params.env1.release = 0.001f;
    f.engine->noteOn(-1, 0, 0, 69, 1.0);
    f.render(4800);
    const float open = peak(f.left, 2400, 4800);
    EXPECT_GT(open, 0.05f);
    f.engine->noteOff(-1, 0, 0, 69, 0.0);
    f.render(24000); // the cell darkens slowly: the tail still closes within its half second
    EXPECT_LT(peak(f.left, 4800 + 19200, 4800 + 21600), open * 0.95f);
    EXPECT_LT(peak(f.left, 4800 + 21600, 4800 + 24000), peak(f.left, 4800 + 19200, 4800 + 21600));
    EXPECT_EQ(f.engine->activeVoiceCount(), 1);
}

// LPG Both: once envelope 1 has ended, the output decays with the cell's 30 ms and 150 ms time
// constants (times the response), so it is far down before the tail's 10 ms fade.
TEST(VoiceOutputStage, LpgBothRingsOutWithTheCellTimeConstants) {
    const auto rms = [](const std::vector<float>& x, int from, int to) {
        double sum = 0.0;
        for (int i = from; i < to; ++i)
            sum += static_cast<double>(x[static_cast<size_t>(i)]) * x[static_cast<size_t>(i)];
        return std::sqrt(sum / (to - from));
    };
    for (const float response : {1.0f, 0.5f, 2.0f}) {
        SCOPED_TRACE(response);
        EngineFixture f;
        f.engine->params.outputStage = 2;
        f.engine->params.lpgResponse = response;
        f.engine->params.env1.release = 0.001f;
        f.engine->noteOn(-1, 0, 0, 57, 1.0);
        f.render(4800);
        f.engine->noteOff(-1, 0, 0, 57, 0.0);
        const int end = 4800 + 48; // envelope 1 is over after its 1 ms release
        f.render(static_cast<int>(48000 * response));
        const double open = rms(f.left, 4800 - 960, 4800);
        // 10 ms windows at these times after the envelope's end, against the two decays.
        for (const double seconds : {0.1, 0.3, 0.48}) {
            const double t = seconds * response;
            const int at = end + static_cast<int>(t * 48000);
            const double got = 20.0 * std::log10(rms(f.left, at - 240, at + 240) / open);
            const double want = 20.0 * std::log10(0.5 * std::exp(-t / (0.03 * response)) +
                                                  0.5 * std::exp(-t / (0.15 * response)));
            EXPECT_NEAR(got, want, 3.0) << seconds << " s";
        }
    }
}

// Once the gates' first crossfade between circuit types is over, a held note's sub-blocks leave
// the gates to run side by side with the other voices', mono or stereo: the right gate of a mono
// voice, which never runs, must not hold its voice on the slower path for good.
TEST(VoiceOutputStage, HeldGateNoteJoinsTheLanesAfterTheCrossfade) {
    for (const float spread : {0.0f, 1.0f}) {
        SCOPED_TRACE(spread);
        VoiceParams params;
        params.routingWord = algorithmRouting(0); // every operator a carrier
        params.opAmplitude[0] = params.opAmplitude[1] = params.opLevel[0] = params.opLevel[1] =
            0.8f;
        params.spread = spread;
        params.outputStage = 1; // LPG Gate: a crossfade from the initial circuit type
        params.phaseScale = 4294967296.0 / 48000.0;
        auto voice = std::make_unique<Voice>();
        voice->prepare(params, 48000.0, 16, 3000.0, 0);
        voice->startNote(NoteEnd{}, 48.0, 1.0f, 1);
        float mix[2][VoiceBlock::kMaxSamples] = {};
        int waitingFrom = -1;
        for (int block = 0; block < 40; ++block) { // 13 ms; the crossfade takes 5
            const auto state = voice->renderBlock(mix[0], mix[1], 16, true);
            if (state == Voice::BlockState::Finished) voice->mixBlock(mix[0], mix[1]);
            if (state == Voice::BlockState::Waiting) {
                if (waitingFrom < 0) waitingFrom = block;
                VoiceLanes::finish(std::to_array({voice.get()}).data(), 1, 16);
            } else {
                EXPECT_LT(waitingFrom, 0) << block; // once waiting, it stays so
            }
        }
        EXPECT_GE(waitingFrom, 0);
        EXPECT_LE(waitingFrom, 17);
    }
}

TEST(VoiceFilter, LowPassAtItsBottomSilencesAHighToneAndSpreadRunsBothSides) {
    EngineFixture open;
    VoiceParams& a = open.engine->params;
    a.routingWord = algorithmRouting(0);
    a.opAmplitude[1] = 1.0f;
    a.opRatio[1] = 1.01;
    a.spread = 1.0f; // two carriers panned apart: the stereo filter path
    open.engine->noteOn(-1, 0, 0, 93, 1.0);
    open.render(4800);

    EngineFixture closed;
    VoiceParams& b = closed.engine->params;
    b = a;
    b.filterType = 1; // SVF low pass
    b.filterFreq = 0.0f;
    closed.engine->noteOn(-1, 0, 0, 93, 1.0);
    closed.render(4800);
    EXPECT_GT(peak(open.left, 2400, 4800), 0.3f);
    EXPECT_LT(peak(closed.left, 2400, 4800), 0.01f);
    EXPECT_LT(peak(closed.right, 2400, 4800), 0.01f);
}

TEST(VoiceOscillators, CustomGraphWithNothingAudibleLeavesOnlySubAndNoise) {
    EngineFixture f;
    VoiceParams& p = f.engine->params;
    p.routingWord = 0x01; // edge 1->2, no audible operator
    p.opAmplitude[1] = 1.0f;
    f.engine->noteOn(-1, 0, 0, 69, 1.0);
    f.render(2400);
    EXPECT_EQ(peak(f.left, 0, 2400), 0.0f);
    p.subLevel = 1.0f; // the sub oscillator sounds an octave below operator 1
    f.render(9600);
    EXPECT_NEAR(zeroCrossingHz(f.left, 4800, 12000, 48000.0), 220.0, 1.0);
}

TEST(VoiceOscillators, StereoNoiseWidthDecorrelatesTheSides) {
    for (float width : {0.0f, 1.0f}) {
        EngineFixture f;
        VoiceParams& p = f.engine->params;
        p.opAmplitude[0] = 0.0f;
        p.noiseLevel = 0.5f;
        p.noiseWidth = width;
        f.engine->noteOn(-1, 0, 0, 69, 1.0);
        f.render(4800);
        double same = 0.0;
        for (std::size_t i = 2400; i < 4800; ++i)
            same += std::fabs(f.left[i] - f.right[i]);
        if (width == 0.0f)
            EXPECT_EQ(same, 0.0);
        else
            EXPECT_GT(same, 10.0);
    }
}

// One routing row into the voices' matrix, as the controller copies it from the snapshot.
void route(VoiceParams& p, ModSource source, int targetIndex, float depth) {
    EngineRoutes& r = p.routes;
    r.rows[r.count++] = EngineRouteRow{static_cast<std::uint8_t>(source),
                                       static_cast<std::uint8_t>(targetIndex), depth, 0.0f};
    r.hasNonMacroSource = 1;
    ++r.sequence;
}

TEST(VoiceMatrix, RoutingsMoveTheirTargetsByTheExpectedAmount) {
    // Velocity 0.5 x 24 semitones on operator 1's pitch: one octave up.
    EngineFixture velocity;
    route(velocity.engine->params, ModSource::Velocity, target::OpPitch, 24.0f);
    velocity.engine->noteOn(-1, 0, 0, 57, 0.5);
    velocity.render(4800);
    EXPECT_NEAR(zeroCrossingHz(velocity.left, 1200, 4800, 48000.0), 440.0, 0.5);

    // Envelope 2 held at sustain 1.0 x 12 semitones.
    EngineFixture env;
    VoiceParams& p = env.engine->params;
    p.env2 = EnvelopeSettings{0.001f, 0.001f, 1.0f, 0.1f, 0.0f, 0.0f};
    route(p, ModSource::Env2, target::OpPitch, 12.0f);
    env.engine->noteOn(-1, 0, 0, 57, 1.0);
    env.render(4800);
    EXPECT_NEAR(zeroCrossingHz(env.left, 1200, 4800, 48000.0), 440.0, 0.5);

    // A routing that appears while the note sounds is picked up by its sequence number; a
    // negative level routing closes the operator.
    env.engine->params.routes.count = 0;
    route(p, ModSource::Env2, target::OpLevel, -1.0f);
    env.render(2400);
    EXPECT_LT(peak(env.left, 4800 + 1200, 7200), 0.01f); // only the DC blocker's settling
}

TEST(VoiceMatrix, MacroAndInvalidRowsNeverEnterTheVoice) {
    EngineFixture f;
    VoiceParams& p = f.engine->params;
    route(p, ModSource::Macro1, target::OpPitch, 12.0f);
    route(p, ModSource::Env1, 40, 12.0f); // no engine target
    f.engine->noteOn(-1, 0, 0, 69, 1.0);
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 1200, 4800, 48000.0), 440.0, 0.5);
    float values[kVoiceSourceSlots];
    float velocity = 0.0f;
    float note = 0.0f;
    ASSERT_TRUE(f.engine->newestVoiceSources(values, &velocity, &note));
    EXPECT_FLOAT_EQ(note, 0.15f); // (0 + 9) / 60
    EXPECT_FLOAT_EQ(velocity, 1.0f);
}

// The voices' blocks in one pass give the mix exactly what one mixBlock after another gives:
// voices in order, runs of equal lengths and lengths that leave tails short of four samples.
TEST(VoiceMix, BlocksTogetherAddAsOneAfterAnother) {
    constexpr int kLengths[] = {16, 16, 7, 16, 33, 33, 1, VoiceBlock::kMaxSamples};
    constexpr int kCount = static_cast<int>(std::size(kLengths));
    auto voices = std::make_unique<std::array<Voice, kCount>>();
    const Voice* order[kCount];
    std::uint32_t random = 12345u;
    const auto draw = [&random] {
        random = random * 1664525u + 1013904223u;
        return static_cast<float>(static_cast<std::int32_t>(random)) * 0x1p-31f;
    };
    for (int v = 0; v < kCount; ++v) {
        VoiceBlock& b = (*voices)[v].block;
        b.length = kLengths[v];
        for (int s = 0; s < VoiceBlock::kMaxSamples; ++s) {
            b.gain[s] = draw();
            b.left[s] = draw();
            b.right[s] = draw() * 1e-3f; // sums whose rounding depends on the order
        }
        order[v] = &(*voices)[v];
    }
    float together[2][VoiceBlock::kMaxSamples];
    float alone[2][VoiceBlock::kMaxSamples];
    for (int s = 0; s < VoiceBlock::kMaxSamples; ++s)
        together[0][s] = alone[0][s] = together[1][s] = alone[1][s] = draw();
    Voice::mixBlocks(order, kCount, together[0], together[1]);
    for (const Voice* voice : order)
        voice->mixBlock(alone[0], alone[1]);
    for (int side = 0; side < 2; ++side)
        for (int s = 0; s < VoiceBlock::kMaxSamples; ++s)
            ASSERT_EQ(std::bit_cast<std::uint32_t>(together[side][s]),
                      std::bit_cast<std::uint32_t>(alone[side][s]))
                << "side " << side << " sample " << s;
}

} // namespace
} // namespace zorvalinth::dsp
