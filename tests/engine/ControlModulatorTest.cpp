#include "engine/FunctionGenerator.h"
#include "engine/Lfo.h"
#include "engine/StepSequencer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <tuple>
#include <vector>

namespace zorvalinth::dsp {
namespace {

constexpr double kControlRate = 3000.0; // 48 kHz / 16

TEST(LfoShape, BendKeepsTheEndsAndCurvesTheMiddle) {
    EXPECT_FLOAT_EQ(LfoShape::bend(0.0f, 0.3f), 0.3f);
    for (float amount : {-1.0f, 1.0f}) {
        EXPECT_NEAR(LfoShape::bend(amount, 0.0f), 0.0f, 1e-3f);
        EXPECT_NEAR(LfoShape::bend(amount, 1.0f), 1.0f, 1e-3f);
    }
    EXPECT_LT(LfoShape::bend(1.0f, 0.5f), 0.1f);  // exponential rise
    EXPECT_GT(LfoShape::bend(-1.0f, 0.5f), 0.9f); // logarithmic rise
}

// Unbent (+0 or -0), a bend gives the bits of the bending formula with its curve taken, for
// every x: the zeros' signs, beyond the ends, at infinity and for a NaN.
TEST(LfoShape, AnUnbentBendIsTheFormulasBits) {
    const auto formula = [](float amount, float x) {
        const float curve = std::exp(-6.9077554f * (1.0f - std::clamp(x, 0.0f, 1.0f)));
        return x - (x - curve) * amount;
    };
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    for (float amount : {0.0f, -0.0f})
        for (float x : {0.3f, 0.0f, -0.0f, 1.0f, 0.001f, 1e-30f, -0.2f, 1.5f, kInfinity, -kInfinity,
                        std::numeric_limits<float>::quiet_NaN()}) {
            SCOPED_TRACE(x);
            EXPECT_EQ(std::bit_cast<std::uint32_t>(LfoShape::bend(amount, x)),
                      std::bit_cast<std::uint32_t>(formula(amount, x)));
        }
}

TEST(LfoWaveform, ShapesAtTheirCornerSettings) {
    struct Case {
        float shape;
        float phase;
        float output;
    };
    // Sine at shape 0.25 (skew 0.5, warp 0.5 = no bend), triangle at 0.75, pulse at 1.
    for (const Case c :
         {Case{0.25f, 0.25f, 0.5f}, Case{0.25f, 0.5f, 1.0f}, Case{0.75f, 0.25f, 0.5f},
          Case{0.75f, 0.5f, 1.0f}, Case{1.0f, 0.25f, 1.0f}, Case{1.0f, 0.75f, 0.0f}}) {
        LfoState lfo;
        LfoSettings s;
        s.shape = c.shape;
        EXPECT_NEAR(runLfoWaveform(lfo, c.phase, s), c.output, 1e-5f) << c.shape << " " << c.phase;
    }
    LfoState lfo;
    EXPECT_EQ((runLfoWaveform(lfo, 2.25f, LfoSettings{}), lfo.phase), 0.25f);
}

// Voices' LFOs on shared settings keep the last point read among them: a voice still reads, bit
// for bit, its own point, whichever input differs from the last one read (phase or any setting).
TEST(LfoWaveform, VoicesOnSharedSettingsEachReadTheirOwnPoint) {
    struct Case {
        const char* name;
        void (*change)(LfoSettings&);
        float phase;
    };
    const Case cases[] = {
        {"same point", [](LfoSettings&) {}, 0.3f},
        {"phase", [](LfoSettings&) {}, 0.6f},
        {"shape", [](LfoSettings& s) { s.shape = 0.1f; }, 0.3f},
        {"skew", [](LfoSettings& s) { s.skew = 0.2f; }, 0.3f},
        {"warp", [](LfoSettings& s) { s.warp = 0.9f; }, 0.3f},
        {"phase offset", [](LfoSettings& s) { s.phase = 0.4f; }, 0.3f},
    };
    LfoSettings shared;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LfoState first;
        (void)runVoiceLfo(first, 0.3f, shared);
        c.change(shared);
        LfoSettings fresh = shared;
        fresh.voicePoint.invalidate();
        LfoState voice;
        LfoState alone;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(runVoiceLfo(voice, c.phase, shared)),
                  std::bit_cast<std::uint32_t>(runLfoWaveform(alone, c.phase, fresh)));
    }
}

TEST(StepIncrement, RateAtOrAboveTheControlRateCompletesInOneStep) {
    EXPECT_EQ(stepIncrement(kControlRate, kControlRate), 1ull << 32);
    EXPECT_EQ(stepIncrement(kControlRate, 1e9), 1ull << 32);
    EXPECT_EQ(stepIncrement(kControlRate, 0.0), 0u);
    EXPECT_EQ(stepIncrement(kControlRate, 30.0),
              static_cast<std::uint64_t>(4294967296.0 / 100 + 0.5));
}

TEST(FunctionGenerator, ShortCyclesRunAtFiftyHertzWithTheirRatioKept) {
    FunctionGenerator fn;
    fn.stepRate = kControlRate;
    FunctionSettings s;
    s.rise = 0.002f;
    s.fall = 0.006f;
    s.cycle = 1;
    FunctionInputs in;
    int cycles = 0;
    int riseSteps = 0;
    std::uint8_t lastEor = 0;
    for (int step = 0; step < 3000; ++step) { // one second
        (void)fn.process(s, in);
        riseSteps += fn.stage == FunctionGenerator::Rise;
        cycles += fn.eor && !lastEor;
        lastEor = fn.eor;
    }
    EXPECT_NEAR(cycles, 50, 1);
    EXPECT_NEAR(riseSteps / 3000.0, 0.25, 0.02);
}

TEST(FunctionGenerator, FollowerSettlesOnTheInputAndATriggerDrivesItToOne) {
    for (float response : {0.0f, 1.0f, -0.5f}) {
        FunctionGenerator fn;
        fn.stepRate = kControlRate;
        FunctionSettings s;
        s.rise = s.fall = 0.01f;
        s.response = response;
        FunctionInputs in;
        in.inTargeted = 1;
        in.in = 0.4f;
        for (int step = 0; step < 300; ++step)
            (void)fn.process(s, in);
        EXPECT_NEAR(fn.output, 0.4f, 1e-3f) << response;
        in.trigger = 1; // the trigger holds the target at full scale until reached
        float highest = 0.0f;
        for (int step = 0; step < 300; ++step)
            highest = std::max(highest, fn.process(s, in));
        EXPECT_EQ(highest, 1.0f);
        EXPECT_NEAR(fn.output, 0.4f, 1e-3f) << response;
    }
}

// A generator resting at zero skips its steps; whatever wakes it, it must then move exactly as
// one that never rested.
TEST(FunctionGenerator, LeavesItsRestAsIfItHadNeverRested) {
    struct Wake {
        const char* name;
        void (*apply)(FunctionGenerator&, FunctionSettings&, FunctionInputs&);
    };
    const Wake wakes[] = {
        {"trigger",
         [](FunctionGenerator&, FunctionSettings&, FunctionInputs& in) { in.trigger = 1; }},
        {"cycle", [](FunctionGenerator&, FunctionSettings& s, FunctionInputs&) { s.cycle = 1; }},
        {"cycle input",
         [](FunctionGenerator&, FunctionSettings&, FunctionInputs& in) { in.cycleMod = 1; }},
        {"follower",
         [](FunctionGenerator&, FunctionSettings&, FunctionInputs& in) {
             in.inTargeted = 1;
             in.in = 0.6f;
         }},
        {"note",
         [](FunctionGenerator& fn, FunctionSettings&, FunctionInputs&) {
             fn.stage = FunctionGenerator::Rise; // as a voice starts its generators
             fn.triggerHold = 1;
         }},
        {"response",
         [](FunctionGenerator&, FunctionSettings& s, FunctionInputs& in) {
             s.response = 0.8f;
             in.trigger = 1;
         }},
    };
    for (const Wake& wake : wakes) {
        FunctionSettings s;
        s.rise = 0.005f;
        s.fall = 0.01f;
        s.response = -0.4f;
        FunctionInputs in;
        FunctionGenerator rested;
        rested.stepRate = kControlRate;
        for (int step = 0; step < 100; ++step)
            (void)rested.process(s, in);
        FunctionGenerator fresh;
        fresh.stepRate = kControlRate;
        FunctionSettings freshSettings = s;
        FunctionInputs freshInputs = in;
        wake.apply(rested, s, in);
        wake.apply(fresh, freshSettings, freshInputs);
        bool moved = false;
        for (int step = 0; step < 200; ++step) {
            const float a = rested.process(s, in);
            const float b = fresh.process(freshSettings, freshInputs);
            ASSERT_EQ(a, b) << wake.name << " at step " << step;
            ASSERT_EQ(rested.eor, fresh.eor) << wake.name << " at step " << step;
            moved = moved || a > 0.0f;
        }
        EXPECT_TRUE(moved) << wake.name;
    }
}

// A generator that tells it rests takes a step without trigger, cycle or input as stayAtRest()
// does, member for member; one that has yet to work out its output at zero, is on its way, cycles
// or has a new response does not rest.
TEST(FunctionGenerator, RestsOnlyWhereAQuietStepLeavesItAsItIs) {
    FunctionSettings s;
    s.rise = 0.005f;
    s.fall = 0.01f;
    s.response = -0.4f;
    const FunctionInputs quiet;
    const struct {
        const char* name;
        void (*apply)(FunctionGenerator&, FunctionSettings&);
        bool rests;
    } cases[] = {
        {"new", [](FunctionGenerator&, FunctionSettings&) {}, false},
        {"at zero", [](FunctionGenerator& fn, FunctionSettings& t) { (void)fn.process(t, {}); },
         true},
        {"at zero after a trigger",
         [](FunctionGenerator& fn, FunctionSettings& t) {
             FunctionInputs in;
             in.trigger = 1;
             for (int step = 0; step < 100; ++step)
                 (void)fn.process(t, in);
         },
         true},
        {"falling",
         [](FunctionGenerator& fn, FunctionSettings& t) {
             FunctionInputs in;
             in.trigger = 1;
             for (int step = 0; step < 20; ++step)
                 (void)fn.process(t, in);
         },
         false},
        {"a new response",
         [](FunctionGenerator& fn, FunctionSettings& t) {
             (void)fn.process(t, {});
             t.response = 0.3f;
         },
         false},
        {"cycling",
         [](FunctionGenerator& fn, FunctionSettings& t) {
             (void)fn.process(t, {});
             t.cycle = 1;
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FunctionGenerator fn;
        fn.stepRate = kControlRate;
        FunctionSettings settings = s;
        c.apply(fn, settings);
        ASSERT_EQ(fn.resting(settings), c.rests);
        if (!c.rests) continue;
        FunctionGenerator skipped = fn;
        skipped.stayAtRest();
        (void)fn.process(settings, quiet);
        const auto state = [](const FunctionGenerator& g) {
            return std::tuple(
                g.stage, g.phase, std::bit_cast<std::uint32_t>(g.output), g.eor, g.triggerHold,
                g.lastTrigger, std::bit_cast<std::uint32_t>(g.curve.ax),
                std::bit_cast<std::uint32_t>(g.curve.bx), std::bit_cast<std::uint32_t>(g.curve.ay),
                std::bit_cast<std::uint32_t>(g.curve.by), g.curve.linear,
                std::bit_cast<std::uint32_t>(g.lastResponse), g.outputAtZero);
        };
        EXPECT_EQ(state(fn), state(skipped));
    }
}

std::vector<int> steps(SequencerSettings s, int ticks, SequencerInputs in = {}) {
    StepSequencer seq;
    seq.stepRate = kControlRate;
    seq.restart(0xA2F7EB42u);
    s.rate = 1000.0f; // above 50 Hz: clamped to 50, one step every 60 ticks
    std::vector<int> visited;
    for (int t = 0; t < ticks; ++t) {
        seq.tick(s, in);
        if (visited.empty() || visited.back() != seq.step) visited.push_back(seq.step);
    }
    return visited;
}

TEST(StepSequencer, DirectionsWalkTheSteps) {
    SequencerSettings s;
    s.length = 2;
    s.direction = StepSequencer::Pendulum;
    EXPECT_EQ(steps(s, 60 * 5 + 1), (std::vector<int>{0, 1, 0, 1, 0, 1}));
    s.length = 1;
    EXPECT_EQ(steps(s, 600), std::vector<int>{0});
    s.length = 3;
    s.direction = StepSequencer::Reverse;
    EXPECT_EQ(steps(s, 60 * 3 + 1), (std::vector<int>{0, 2, 1, 0}));
}

TEST(StepSequencer, ReverseResetStartsOnTheLastStep) {
    StepSequencer seq;
    seq.stepRate = kControlRate;
    SequencerSettings s;
    s.length = 5;
    s.direction = StepSequencer::Reverse;
    SequencerInputs in;
    in.reset = 1;
    seq.tick(s, in);
    EXPECT_EQ(seq.step, 4);
}

TEST(StepSequencer, ExternalClockGateWaitsForAPeriod) {
    StepSequencer seq;
    seq.stepRate = kControlRate;
    SequencerSettings s;
    for (auto& g : s.gates)
        g = 1;
    s.gateLength = 0.5f;
    SequencerInputs in;
    in.clockTargeted = 1;
    auto tick = [&](bool clock) {
        in.clock = clock;
        seq.tick(s, in);
        return seq.gate;
    };
    EXPECT_EQ(tick(true), 1); // no period yet: always on
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(tick(false), 1);
    EXPECT_EQ(tick(true), 1); // period 10 known from now on
    int on = 0;
    for (int i = 0; i < 9; ++i)
        on += tick(false);
    EXPECT_EQ(on, 4); // counter 1..4 below 5, then off
}

// Sequencers keep what they last worked out from their settings (the phase increment, shared
// among them, and their gate and slew limits): each still ticks, bit for bit, as one that works
// everything out afresh at every tick, whichever input moved.
TEST(StepSequencer, KeptIncrementsAndLimitsFollowEveryInput) {
    struct Case {
        const char* name;
        double stepRate;
        float rate;
        float rateMod;
        float gateLength;
        float slew;
    };
    // Fast enough that the steps, and with them the slewed value, keep moving.
    const Case cases[] = {
        {"start", kControlRate, 30.0f, 0.0f, 0.5f, 0.05f},
        {"rate modulation", kControlRate, 30.0f, 0.5f, 0.5f, 0.05f},
        {"rate", kControlRate, 20.0f, 0.5f, 0.5f, 0.05f},
        {"step rate", 2.0 * kControlRate, 20.0f, 0.5f, 0.5f, 0.05f},
        {"gate length", 2.0 * kControlRate, 20.0f, 0.5f, 0.2f, 0.05f},
        {"slew", 2.0 * kControlRate, 20.0f, 0.5f, 0.2f, 0.3f},
        {"back to the start", kControlRate, 30.0f, 0.0f, 0.5f, 0.05f},
    };
    SequencerSettings shared;
    for (int k = 0; k < kSequencerSteps; ++k) {
        shared.steps[k] = k % 2 == 0 ? 1.0f : -1.0f;
        shared.gates[k] = 1;
    }
    StepSequencer together[2]; // the second one finds what the first one worked out
    StepSequencer fresh[2];
    together[1].step = fresh[1].step = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        shared.rate = c.rate;
        shared.gateLength = c.gateLength;
        shared.slew = c.slew;
        for (int tick = 0; tick < 200; ++tick)
            for (int k = 0; k < 2; ++k) {
                SequencerInputs in;
                in.rateMod = c.rateMod;
                together[k].stepRate = fresh[k].stepRate = c.stepRate;
                together[k].tick(shared, in);
                SequencerSettings own = shared;
                own.incrementMemo.invalidate();
                fresh[k].limitsMemo.invalidate();
                fresh[k].tick(own, in);
                ASSERT_EQ(together[k].phase, fresh[k].phase) << k << " at tick " << tick;
                ASSERT_EQ(together[k].gate, fresh[k].gate) << k << " at tick " << tick;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(together[k].value),
                          std::bit_cast<std::uint32_t>(fresh[k].value))
                    << k << " at tick " << tick;
            }
    }
}

TEST(StepSequencer, RandomDirectionFollowsTheSeededXorshift) {
    SequencerSettings s;
    s.direction = StepSequencer::Random;
    std::uint32_t x = 0xA2F7EB42u;
    std::vector<int> expected{0};
    for (int i = 0; i < 5; ++i) {
        x = xorshift32(x);
        const int step = static_cast<int>(x % 16u);
        if (step != expected.back()) expected.push_back(step);
    }
    EXPECT_EQ(steps(s, 60 * 5 + 1), expected);
}

} // namespace
} // namespace zorvalinth::dsp
