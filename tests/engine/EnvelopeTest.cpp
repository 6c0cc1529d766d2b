/*
 * Checks Envelope's segment timing, live sustain changes, retrigger continuity and the short fade,
 * and that the block calls run() and skip() match per-sample process() bit for bit; it also checks
 * ResponseCurve's inverse and solveResponseCurve at inputs beyond 0 and 1. Each test prepares an
 * envelope at 48 kHz, gates it and then steps it, mostly through samplesUntil, so that times
 * become sample counts.
 */
#include "engine/Envelope.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

namespace zorvalinth::dsp {
namespace {

constexpr double kEnvelopeRate = 48000.0;

// Returns the 1-based number of process() calls after which state() first equals state, or -1 if
// limit calls pass without it; the envelope stays advanced by every call made.
int samplesUntil(Envelope& env, const EnvelopeSettings& s, std::uint8_t state, int limit) {
    for (int i = 1; i <= limit; ++i) {
        (void)env.process(s);
        if (env.state() == state) return i;
    }
    return -1;
}

TEST(Envelope, SegmentsTakeTheirTimesAndSettleOnTheLevels) {
    Envelope env;
    env.prepare(kEnvelopeRate);
    const EnvelopeSettings s{0.01f, 0.02f, 0.5f, 0.05f, 0.0f, 0.0f};
    env.gate(s);
    // The 0.01 s attack is 480 samples at 48 kHz; the second count starts where the first stopped,
    // so the 0.02 s decay alone gives 960.
    EXPECT_NEAR(samplesUntil(env, s, Envelope::Decay, 2000), 480, 2);
    EXPECT_NEAR(samplesUntil(env, s, Envelope::Sustain, 2000), 960, 2);
    EXPECT_EQ(env.value(), 0.5f);
    env.release(s);
    // The 0.05 s release is 0.05 x 48000 = 2400 samples to Idle.
    EXPECT_NEAR(samplesUntil(env, s, Envelope::Idle, 5000), 2400, 2);
    EXPECT_EQ(env.value(), 0.0f);
}

TEST(Envelope, SustainChangeMovesTheOutputAtOnceAndAMissedLevelIsSettled) {
    Envelope env;
    env.prepare(kEnvelopeRate);
    EnvelopeSettings s{0.001f, 0.001f, 0.5f, 0.05f, 0.0f, 0.0f};
    env.gate(s);
    (void)samplesUntil(env, s, Envelope::Sustain, 1000);
    s.sustain = 0.7f;
    // While in Sustain, a new level shows on the very next sample with no ramp.
    EXPECT_EQ(env.process(s), 0.7f);
    // A level the decay did not reach is approached at full scale per 3 ms (144 samples).
    Envelope other;
    other.prepare(kEnvelopeRate);
    EnvelopeSettings t{0.001f, 0.01f, 0.2f, 0.05f, 0.0f, 0.0f};
    other.gate(t);
    (void)samplesUntil(other, t, Envelope::Decay, 1000);
    // These 479 samples leave the decay short of 0.2, so raising the sustain to 0.8 leaves a gap
    // of about 0.6, which takes about 0.6 x 144 samples plus the one that lands on it.
    for (int i = 0; i < 479; ++i)
        (void)other.process(t);
    t.sustain = 0.8f;
    const int settle = samplesUntil(other, t, Envelope::Sustain, 2000);
    EXPECT_NEAR(settle, 0.6 * 144 + 1, 2);
    EXPECT_EQ(other.value(), 0.8f);
}

TEST(Envelope, RetriggerContinuesFromTheCurrentValue) {
    for (float curve : {0.0f, 1.0f, -1.0f}) {
        SCOPED_TRACE(curve);
        Envelope env;
        env.prepare(kEnvelopeRate);
        const EnvelopeSettings s{0.1f, 0.2f, 0.6f, 0.2f, curve, 0.0f};
        env.gate(s);
        (void)samplesUntil(env, s, Envelope::Sustain, 48000);
        env.release(s);
        for (int i = 0; i < 10; ++i)
            (void)env.process(s);
        const float before = env.value();
        env.gate(s);
        const float after = env.process(s);
        // The allowance is two samples of full-scale attack slope, 2 / (0.1 x 48000), which is
        // about 4.2e-4, plus 1e-3; the output must not drop below its value before the retrigger.
        EXPECT_NEAR(after, before, 2.0f / (0.1f * 48000.0f) + 1e-3f);
        EXPECT_GE(after, before);
    }
}

TEST(Envelope, AttackShorterThanASampleJumpsAndFadeEndsIn3Ms) {
    Envelope env;
    env.prepare(kEnvelopeRate);
    // A 0.00001 s attack is under half a sample at 48 kHz, so the first processed sample is
    // already at the peak.
    const EnvelopeSettings s{0.00001f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f};
    env.gate(s);
    EXPECT_EQ(env.process(s), 1.0f);
    env.fade();
    // After fade(), the envelope reaches Idle in 3 ms, which is 144 samples at 48 kHz.
    EXPECT_NEAR(samplesUntil(env, s, Envelope::Idle, 1000), 144, 1);
}

// run() and skip() take steady stretches together; every value and the state after them must
// be those of process() sample by sample, across segment ends, curves, a release and a
// retrigger, whatever the lengths asked for.
TEST(Envelope, RunAndSkipMatchProcessBitForBit) {
    const EnvelopeSettings cases[] = {
        {0.002f, 0.004f, 0.3f, 0.003f, 0.0f, 0.0f},    // linear, short segments
        {0.001f, 0.0031f, 0.6f, 0.0052f, 0.7f, -0.8f}, // curved
        {0.0f, 0.003f, 0.0f, 0.003f, -1.0f, 1.0f},     // fade-length times, sustain 0
        {0.006f, 0.002f, 0.5f, 0.004f, -1.0f, 0.3f},   // fast-start attack held to its rise
    };
    for (const EnvelopeSettings& s : cases)
        for (int length : {1, 7, 16, 128}) {
            Envelope reference;
            Envelope ran;
            Envelope skipped;
            for (Envelope* e : {&reference, &ran, &skipped}) {
                e->prepare(kEnvelopeRate);
                e->gate(s);
            }
            // The release at block 20 and the retrigger at block 40 make every block length cross
            // both events.
            for (int block = 0; block < 60; ++block) {
                if (block == 20)
                    for (Envelope* e : {&reference, &ran, &skipped})
                        e->release(s);
                if (block == 40)
                    for (Envelope* e : {&reference, &ran, &skipped})
                        e->gate(s);
                float expected[128];
                int count = 0;
                // The reference stops at Idle, so count can fall short of length; run() must
                // return that same count.
                while (count < length && !reference.idle())
                    expected[count++] = reference.process(s);
                float got[128];
                ASSERT_EQ(ran.run(s, got, length), count) << block;
                for (int i = 0; i < count; ++i)
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(got[i]),
                              std::bit_cast<std::uint32_t>(expected[i]))
                        << "block " << block << " sample " << i;
                skipped.skip(s, count);
                EXPECT_EQ(std::bit_cast<std::uint32_t>(skipped.value()),
                          std::bit_cast<std::uint32_t>(reference.value()));
                EXPECT_EQ(ran.state(), reference.state());
                EXPECT_EQ(skipped.state(), reference.state());
            }
        }
}

TEST(ResponseCurve, InverseUndoesTheCurve) {
    for (float amount : {-1.0f, -0.4f, 0.0f, 0.6f, 1.0f}) {
        ResponseCurve c;
        c.setResponse(amount);
        // linear is set only for a zero amount; -0.0f also compares equal to zero here.
        EXPECT_EQ(c.linear, amount == 0.0f);
        for (float x : {0.1f, 0.35f, 0.8f})
            EXPECT_NEAR(c.inverse(c.apply(x)), x, 1e-4f) << amount << " " << x;
    }
    ResponseCurve slow;
    slow.setResponse(1.0f);
    EXPECT_LT(slow.apply(0.25f), 0.25f); // +1 starts slowly
    // An input below 0 must give exactly 0, and one above 1 exactly 1.
    EXPECT_EQ(solveResponseCurve(-0.5f, 1, 0, 0, 1), 0.0f);
    EXPECT_EQ(solveResponseCurve(1.5f, 1, 0, 0, 1), 1.0f);
}

} // namespace
} // namespace zorvalinth::dsp
