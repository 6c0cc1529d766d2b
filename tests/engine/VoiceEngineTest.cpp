#include "EngineFixture.h"

#include "core/Tuning.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zorvalinth::dsp {
namespace {

using test::EngineFixture;
using test::peak;
using test::zeroCrossingHz;

TEST(VoiceEnginePitch, PlayedKeySoundsAtItsFrequencyAtEveryFactor) {
    struct Case {
        int factor;
        int key;
        double hz;
    };
    for (const Case c :
         {Case{1, 69, 440.0}, Case{2, 60, 261.6256}, Case{4, 81, 880.0}, Case{8, 45, 110.0}}) {
        SCOPED_TRACE(c.factor);
        EngineFixture f(c.factor);
        f.engine->noteOn(-1, 0, 0, c.key, 1.0);
        f.render(9600);
        EXPECT_NEAR(zeroCrossingHz(f.left, 2400, 9600, 48000.0), c.hz, c.hz * 1e-3);
        EXPECT_GT(peak(f.left, 2400, 9600), 0.5f);
    }
}

TEST(VoiceEnginePitch, OperatorRatioAndFixedFrequencyFollowTheParams) {
    EngineFixture f;
    f.engine->params.opRatio[0] = 2.0;
    f.engine->noteOn(-1, 0, 0, 57, 1.0); // 220 Hz x 2
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 1200, 4800, 48000.0), 440.0, 0.5);

    EngineFixture fixed;
    VoiceParams& p = fixed.engine->params;
    p.opRatioMode[0] = false;
    p.opFixedIncrement[0] = phaseIncrement(1000.0 * p.phaseScale);
    fixed.engine->noteOn(-1, 0, 0, 30, 1.0);
    fixed.render(4800);
    EXPECT_NEAR(zeroCrossingHz(fixed.left, 1200, 4800, 48000.0), 1000.0, 1.0);
}

TEST(VoiceEngineLifecycle, ReleasedNoteFallsSilentAndReportsItsEndOnce) {
    EngineFixture f;
    f.engine->noteOn(7, 0, 0, 60, 1.0);
    f.render(4800);
    EXPECT_EQ(f.engine->activeVoiceCount(), 1);
    f.engine->noteOff(7, 0, 0, 60, 0.0);
    f.render(48000);
    EXPECT_EQ(f.engine->activeVoiceCount(), 0);
    ASSERT_EQ(f.ended.size(), 1u);
    EXPECT_EQ(f.ended[0].noteId, 7);
    // Release 0.2 s plus the DC blocker: silent well before the end.
    EXPECT_LT(peak(f.left, 24000, 48000), 1e-4f);
    for (float x : f.left) {
        ASSERT_TRUE(std::isfinite(x));
        ASSERT_TRUE(x == 0.0f || std::fabs(x) >= 1e-30f) << "denormal output";
    }
}

TEST(VoiceEngineLifecycle, RenderLongerThanPreparedGivesSilenceAndAdvancesNothing) {
    EngineFixture f;
    f.engine->noteOn(-1, 0, 0, 60, 1.0);
    float l[32];
    float r[32];
    std::fill_n(l, 32, 1.0f);
    f.engine->render(l, r, 32);
    EXPECT_EQ(peak(std::vector<float>(l, l + 32), 0, 32), 0.0f);
}

TEST(VoiceEngineLifecycle, SameInputRendersTheSameOutput) {
    auto run = [] {
        EngineFixture f(4);
        VoiceParams& p = f.engine->params;
        p.noiseLevel = 0.3f;
        p.noiseWidth = 1.0f;
        p.subLevel = 0.5f;
        f.engine->noteOn(-1, 0, 0, 60, 0.8);
        f.engine->noteOn(-1, 0, 0, 64, 0.6);
        f.render(4000);
        return f.left;
    };
    EXPECT_EQ(run(), run());
}

// Eight voices held; a ninth note steals by the victim rules and the old note's end comes when
// its fade is over.
TEST(VoiceEngineStealing, VictimIsReleasingVoiceThenQuietestThenOldest) {
    EngineFixture f;
    f.holdKeys(60, 8);
    f.render(480);
    f.engine->noteOff(-1, 0, 0, 63, 0.0); // releasing: first choice
    f.render(32);
    f.engine->noteOn(-1, 0, 0, 70, 1.0);
    f.render(480); // 3 ms fade, then the new note starts
    EXPECT_EQ(f.endedKeys(), std::vector<int>({63}));

    f.ended.clear();
    f.engine->noteOn(-1, 0, 0, 71, 1.0); // all playing at the same level: the oldest, key 60
    f.render(480);
    EXPECT_EQ(f.endedKeys(), std::vector<int>({60}));
}

TEST(VoiceEngineStealing, SecondStealOfAPendingVoiceEndsTheFirstPendingNote) {
    EngineFixture f;
    f.holdKeys(60, 8);
    f.render(480);
    f.engine->noteOff(-1, 0, 0, 62, 0.0);
    f.render(16);
    f.engine->noteOn(-1, 0, 0, 80, 1.0); // takes 62's voice (pending)
    f.engine->noteOn(-1, 0, 0, 81, 1.0); // quietest non-pending... not the pending voice
    f.engine->noteOff(-1, 0, 0, 60, 0.0);
    f.engine->noteOn(-1, 0, 0, 82, 1.0);
    f.render(480);
    // Every note that got a voice or a pending slot ends exactly once overall.
    f.engine->choke(-1, -1, -1, -1);
    f.render(16);
    std::vector<int> keys = f.endedKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, std::vector<int>({60, 61, 62, 63, 64, 65, 66, 67, 80, 81, 82}));
}

TEST(VoiceEngineStealing, NoteOffWhilePendingReleasesTheNoteAsSoonAsItStarts) {
    EngineFixture f;
    f.holdKeys(60, 8);
    f.render(160);
    f.engine->noteOn(-1, 0, 0, 90, 1.0);
    f.engine->noteOff(-1, 0, 0, 90, 0.0);
    f.render(48000);
    const std::vector<int> keys = f.endedKeys();
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 90), 1);
    EXPECT_EQ(f.engine->activeVoiceCount(), 7);
}

TEST(VoiceEngineNoteEnds, ChokeAllSilencesEveryVoiceAndReportsEachNoteOnce) {
    EngineFixture f;
    for (int key : {40, 50, 60})
        f.engine->noteOn(-1, 0, 0, key, 1.0);
    f.render(160);
    f.engine->choke(-1, -1, -1, -1);
    EXPECT_EQ(f.engine->noteEndCount, 3);
    EXPECT_EQ(f.engine->activeVoiceCount(), 0);
    f.render(4800);
    EXPECT_EQ(f.ended.size(), 3u);
}

TEST(VoiceEngineNoteEnds, EndAllVoicesReportsSoundingAndPendingNotes) {
    EngineFixture f;
    f.holdKeys(60, 9); // the ninth is pending
    f.engine->endAllVoices();
    EXPECT_EQ(f.engine->noteEndCount, 9);
    EXPECT_EQ(f.engine->activeVoiceCount(), 0);
}

struct MonoCase {
    int mode;
    const char* name;
};

class VoiceEngineMono : public ::testing::TestWithParam<MonoCase> {};

// Keys A then B held, B released: the voice falls back to A; A's end is reported once, when
// A is finally released and the voice ends.
TEST_P(VoiceEngineMono, FallBackToHeldNoteReportsEveryEndOnce) {
    EngineFixture f;
    f.engine->params.voiceMode = GetParam().mode;
    f.engine->noteOn(1, 0, 0, 57, 1.0);
    f.render(480);
    f.engine->noteOn(2, 0, 0, 69, 1.0);
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 2400, 4800, 48000.0), 440.0, 1.0);
    f.engine->noteOff(2, 0, 0, 69, 0.0);
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 7200, 9600, 48000.0), 220.0, 1.0);
    EXPECT_EQ(f.endedKeys(), std::vector<int>({69}));
    EXPECT_EQ(f.engine->activeVoiceCount(), 1);
    f.engine->noteOff(1, 0, 0, 57, 0.0);
    f.render(24000);
    EXPECT_EQ(f.endedKeys(), std::vector<int>({69, 57}));
    EXPECT_EQ(f.engine->activeVoiceCount(), 0);
}

TEST_P(VoiceEngineMono, ReleasingANoteThatLostTheVoiceReportsItThen) {
    EngineFixture f;
    f.engine->params.voiceMode = GetParam().mode;
    f.engine->noteOn(1, 0, 0, 57, 1.0);
    f.engine->noteOn(2, 0, 0, 69, 1.0);
    f.render(480);
    EXPECT_TRUE(f.ended.empty());
    f.engine->noteOff(1, 0, 0, 57, 0.0); // not on the voice: only leaves the stack
    f.render(16);
    EXPECT_EQ(f.endedKeys(), std::vector<int>({57}));
    f.engine->noteOff(2, 0, 0, 69, 0.0);
    f.render(24000);
    EXPECT_EQ(f.endedKeys(), std::vector<int>({57, 69}));
}

TEST_P(VoiceEngineMono, SeventeenthKeySoundsButIsNotRemembered) {
    EngineFixture f;
    f.engine->params.voiceMode = GetParam().mode;
    for (int i = 0; i < 17; ++i)
        f.engine->noteOn(i, 0, 0, 40 + i, 1.0);
    f.render(480);
    f.engine->noteOff(16, 0, 0, 56, 0.0); // falls back to the sixteenth, key 55
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 2400, 5280, 48000.0), 440.0 * std::exp2((55 - 69) / 12.0),
                0.5);
    EXPECT_EQ(f.endedKeys(), std::vector<int>({56}));
    EXPECT_EQ(f.engine->activeVoiceCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, VoiceEngineMono,
                         ::testing::Values(MonoCase{1, "Mono"}, MonoCase{2, "Retrig"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(VoiceEngineMonoEnvelope, LegatoKeepsTheEnvelopeRetrigRestartsIt) {
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        EngineFixture f;
        VoiceParams& p = f.engine->params;
        p.voiceMode = mode;
        p.env1 = EnvelopeSettings{0.05f, 0.05f, 0.5f, 0.2f, 0.0f, 0.0f};
        f.engine->noteOn(1, 0, 0, 57, 1.0);
        f.render(9600); // in sustain at 0.5
        f.engine->noteOn(2, 0, 0, 69, 1.0);
        f.render(960); // 20 ms later: Retrig is attacking above sustain
        const float level = peak(f.left, 9600 + 480, 9600 + 960);
        if (mode == 1)
            EXPECT_NEAR(level, 0.5f, 0.02f);
        else
            EXPECT_GT(level, 0.6f);
    }
}

TEST(VoiceEngineGlide, PitchApproachesTheTargetAndSnaps) {
    EngineFixture f;
    VoiceParams& p = f.engine->params;
    p.voiceMode = 1;
    p.glideCoef = 0.05f;
    f.engine->noteOn(1, 0, 0, 57, 1.0);
    f.render(4800);
    f.engine->noteOn(2, 0, 0, 69, 1.0);
    f.render(960);
    const double early = zeroCrossingHz(f.left, 4800, 5760, 48000.0);
    EXPECT_GT(early, 225.0);
    EXPECT_LT(early, 430.0);
    f.render(24000);
    EXPECT_NEAR(zeroCrossingHz(f.left, 24000, 29760, 48000.0), 440.0, 0.2);
}

TEST(VoiceEngineExpressions, PerNoteBendAndTuningMovePitch) {
    struct Case {
        int kind;
        float value;
        double semitones;
    };
    for (const Case c : {Case{0, 0.5f, 24.0}, Case{1, 3.0f, 3.0}, Case{0, -2.0f, -48.0}}) {
        SCOPED_TRACE(c.kind);
        EngineFixture f;
        f.engine->noteOn(5, 0, 0, 69, 1.0);
        f.engine->noteExpression(5, 0, 0, 69, c.kind, c.value);
        f.render(9600);
        const double hz = 440.0 * std::exp2(c.semitones / 12.0);
        EXPECT_NEAR(zeroCrossingHz(f.left, 2400, 9600, 48000.0), hz, hz * 2e-3);
    }
}

struct RejectingTuning : Tuning {
    double semitones(int key, int) const noexcept override {
        return key == 61 ? std::nan("") : key - 69 + 0.5;
    }
    bool isPlayable(int key, int) const noexcept override { return key != 62; }
};

TEST(VoiceEngineTuning, RejectedAndNonFiniteKeysEndAtOnceOthersAreRetuned) {
    EngineFixture f;
    RejectingTuning tuning;
    f.engine->params.tuning = &tuning;
    for (int key : {61, 62}) {
        f.engine->noteOn(-1, 0, 0, key, 1.0);
        EXPECT_EQ(f.engine->activeVoiceCount(), 0) << key;
    }
    EXPECT_EQ(f.engine->noteEndCount, 2);
    f.engine->noteEndCount = 0;
    f.engine->noteOn(-1, 0, 0, 69, 1.0);
    f.render(9600);
    EXPECT_NEAR(zeroCrossingHz(f.left, 2400, 9600, 48000.0), 440.0 * std::exp2(0.5 / 12.0), 0.5);
}

TEST(VoiceEngineModulation, PerNoteModulationIsNotInheritedByTheNextNote) {
    EngineFixture f;
    f.engine->noteOn(1, 0, 0, 69, 1.0);
    f.engine->setNoteModulation(1, 0, 0, 69, 8, 12.0f); // operator 1 pitch +12 semitones
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 1200, 4800, 48000.0), 880.0, 1.0);
    f.engine->choke(-1, -1, -1, -1);
    f.engine->noteOn(2, 0, 0, 69, 1.0); // same voice
    f.render(4800);
    EXPECT_NEAR(zeroCrossingHz(f.left, 6000, 9600, 48000.0), 440.0, 0.5);
}

TEST(VoiceEngineOutput, PolyphonyGainScalesEqualVoicesByRootN) {
    EngineFixture f;
    for (int key : {45, 57, 69})
        f.engine->noteOn(-1, 0, 0, key, 1.0);
    f.render(48000);
    // Three equal voices: 1/sqrt(3) each; the sum peaks near sqrt(3) x sustain 0.8.
    const float sumPeak = peak(f.left, 24000, 48000);
    EXPECT_LT(sumPeak, 0.8f * 3.0f / std::sqrt(3.0f) + 0.05f);
    EXPECT_GT(sumPeak, 0.8f);
}

// The blocker decides each flush beside the next frame's arithmetic; its outputs and states must
// be the bits of the direct form at decays through the flush threshold, inputs just above and
// below it, signed zeros and non-finite inputs.
TEST(VoiceEngineOutput, DcBlockerGivesTheBitsOfTheDirectForm) {
    std::vector<float> inputs = {1.0f, 0.0f};
    for (int i = 0; i < 300; ++i)
        inputs.push_back(0.0f); // an impulse's tail decays through 1e-30
    for (const float x : {2e-30f, 0.0f, -0.0f, 5e-31f, -1.5e-30f, 1e-30f, 1e-30f, -0.0f, 0.25f,
                          -0.25f, 1e-29f, 9e-31f, std::numeric_limits<float>::infinity(), 0.0f,
                          std::numeric_limits<float>::quiet_NaN(), 0.0f})
        inputs.push_back(x);
    for (const float coefficient : {0.99973824f, 0.5f, 0.8f}) {
        SCOPED_TRACE(coefficient);
        ovsp_filter_dc_coupling blocker{1e-30f}; // the output stage's
        blocker.pole = coefficient;
        float lastInput = 0.0f;
        float lastOutput = 0.0f;
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            float y = coefficient * lastOutput + (inputs[i] - lastInput);
            if (std::fabs(y) < 1e-30f) y = 0.0f;
            lastInput = inputs[i];
            lastOutput = y;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(blocker.process(inputs[i])),
                      std::bit_cast<std::uint32_t>(y))
                << "frame " << i;
            ASSERT_EQ(std::bit_cast<std::uint32_t>(blocker.y1), std::bit_cast<std::uint32_t>(y));
        }
    }
}

} // namespace
} // namespace zorvalinth::dsp
