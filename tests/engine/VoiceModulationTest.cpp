#include "core/EngineTargets.h"
#include "core/ModSource.h"
#include "engine/FmNetwork.h"
#include "engine/Voice.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

namespace zorvalinth::dsp {
namespace {

constexpr int kModSubBlock = 16;

// A voice with its own parameters: a chain of four operators whose levels, pitches, detune and
// filter are moved by constant routes (velocity), so every costly per-voice value is modulated.
struct Probe {
    explicit Probe(double rate = 48000.0) {
        p.routingWord = algorithmRouting(0);
        for (int i = 0; i < 4; ++i) {
            p.opLevel[i] = 0.7f;
            p.opRatio[i] = i + 1.0;
        }
        p.detune = 0.1;
        p.filterType = 2;
        p.filterFreq = 0.5f;
        p.filterQ = 0.3f;
        p.filterDrive = 0.2f;
        p.noiseLevel = 0.1f;
        addRoute(target::OpLevel + 1, -0.3f);
        addRoute(target::OpPitch + 2, 3.0f);
        addRoute(target::Detune, 0.2f);
        addRoute(target::FilterFreq, 0.1f);
        addRoute(target::NoiseColor, 0.2f);
        prepare(rate);
    }

    void addRoute(int targetIndex, float depth, ModSource source = ModSource::Velocity) {
        EngineRoutes& r = p.routes;
        r.rows[r.count++] = EngineRouteRow{static_cast<std::uint8_t>(source),
                                           static_cast<std::uint8_t>(targetIndex), depth, 0.0f};
        r.hasNonMacroSource = 1;
        ++r.sequence;
    }

    void prepare(double rate) {
        p.phaseScale = 4294967296.0 / rate;
        voice->prepare(p, rate, kModSubBlock, rate / kModSubBlock, 0);
    }

    void start(double pitch) { voice->startNote(NoteEnd{60, 0, 0, 0}, pitch, 0.8f, ++stamp); }

    void step() {
        float mix[kModSubBlock] = {};
        (void)voice->renderBlock(mix, mix, kModSubBlock, true);
    }

    VoiceParams p;
    std::unique_ptr<Voice> voice = std::make_unique<Voice>();
    std::uint64_t stamp = 0;
};

// What the costly values came to, bit for bit.
void expectSameValues(const Voice& actual, const Voice& expected) {
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.ops[i].amplitude),
                  std::bit_cast<std::uint32_t>(expected.ops[i].amplitude));
        EXPECT_EQ(actual.ops[i].increment, expected.ops[i].increment);
    }
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.filter[0].frequency),
              std::bit_cast<std::uint32_t>(expected.filter[0].frequency));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.filter[0].q),
              std::bit_cast<std::uint32_t>(expected.filter[0].q));
    EXPECT_EQ(std::bit_cast<std::uint32_t>(actual.filter[0].drive),
              std::bit_cast<std::uint32_t>(expected.filter[0].drive));
}

// A voice whose inputs move under a held note holds, from its next control step on, exactly
// what a voice that had the new inputs from the start holds: nothing computed from the old
// inputs survives, whichever input it was (including those that change no modulation sum).
TEST(VoiceModulation, AMovedInputIsHeardAtTheNextControlStep) {
    using Step = std::function<void(Probe&)>;
    struct Case {
        const char* name;
        Step change; // applied to the played voice after its first two control steps
        Step fresh;  // brings a voice to the same inputs from the start
    };
    const auto setting = [](const char* name, std::function<void(VoiceParams&)> set) {
        return Case{name, [set](Probe& x) { set(x.p); },
                    [set](Probe& x) {
                        set(x.p);
                        x.start(0.0);
                    }};
    };
    const Step bend = [](Probe& x) {
        x.voice->expression(static_cast<int>(ExpressionKind::Bend), 0.01f);
    };
    const Step routesLeaveAndReturn = [](Probe& x) {
        const EngineRoutes routes = x.p.routes;
        x.p.routes.count = 0;
        ++x.p.routes.sequence;
        x.step();
        x.p.routes = routes;
        x.p.routes.sequence += 2;
    };
    const Step reactivateFaster = [](Probe& x) {
        x.prepare(96000.0);
        x.start(0.0);
    };
    const Step newNote = [](Probe& x) { x.start(7.0); };
    const Case cases[] = {
        setting("level exponent", [](VoiceParams& p) { p.levelExponent = 2.0f; }),
        setting("pitch offset of every voice", [](VoiceParams& p) { p.pitchOffset = 0.5; }),
        setting("detune", [](VoiceParams& p) { p.detune = 0.4; }),
        setting("ratio", [](VoiceParams& p) { p.opRatio[2] = 2.5; }),
        setting("ratio mode", [](VoiceParams& p) { p.opRatioMode[1] = false; }),
        setting("filter frequency", [](VoiceParams& p) { p.filterFreq = 0.55f; }),
        setting("filter resonance and drive",
                [](VoiceParams& p) {
                    p.filterQ = 0.6f;
                    p.filterDrive = 0.7f;
                }),
        setting("filter type", [](VoiceParams& p) { p.filterType = 5; }),
        {"per-note bend", bend,
         [bend](Probe& x) {
             x.start(0.0);
             bend(x);
         }},
        {"routes leave and come back", routesLeaveAndReturn, [](Probe& x) { x.start(0.0); }},
        {"oversampling, with reactivation", reactivateFaster, reactivateFaster},
        {"a new note at another pitch", newNote, newNote},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe played;
        played.start(0.0);
        played.step();
        played.step();
        c.change(played);
        played.step();

        Probe fresh;
        c.fresh(fresh);
        fresh.step();
        expectSameValues(*played.voice, *fresh.voice);
    }
}

// Voices on the same settings share the pitch and detune factors, the operators' amplitudes and
// the carriers' pans they work out: each still holds and plays, bit for bit, what it holds and
// plays alone, whether the amounts agree or differ across its operators and across the voices.
TEST(VoiceModulation, VoicesOnTheSameSettingsEachGetWhatTheyGetAlone) {
    const auto routeShared = [](Probe& x) {
        x.addRoute(target::OpPitch + 0, 3.0f); // as operator 3's, and operator 4's below
        x.addRoute(target::OpPitch + 1, -2.0f);
        x.addRoute(target::OpPitch + 3, 3.0f);
        x.addRoute(target::OpLevel + 3, -0.3f); // as operator 2's
        x.addRoute(target::Spread, 0.6f);       // over the probe's four carriers
    };
    const float velocities[] = {0.8f, 0.3f, 0.8f};
    Probe together;
    routeShared(together);
    std::vector<Voice> voices(3);
    for (int n = 0; n < 3; ++n) {
        voices[n].prepare(together.p, 48000.0, kModSubBlock, 48000.0 / kModSubBlock, n);
        voices[n].startNote(NoteEnd{60 + n, 0, 0, 0}, 0.0, velocities[n], n + 1u);
    }
    float mix[kModSubBlock] = {};
    for (int step = 0; step < 3; ++step)
        for (Voice& v : voices)
            (void)v.renderBlock(mix, mix, kModSubBlock, true);

    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        Probe alone;
        routeShared(alone);
        alone.voice->startNote(NoteEnd{60, 0, 0, 0}, 0.0, velocities[n], 1);
        for (int step = 0; step < 3; ++step)
            alone.step();
        expectSameValues(voices[n], *alone.voice);
        for (int s = 0; s < kModSubBlock; ++s) {
            EXPECT_EQ(std::bit_cast<std::uint32_t>(voices[n].block.left[s]),
                      std::bit_cast<std::uint32_t>(alone.voice->block.left[s]));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(voices[n].block.right[s]),
                      std::bit_cast<std::uint32_t>(alone.voice->block.right[s]));
        }
    }
}

// Each total is, bit for bit, its offsets plus every routed source times its depth, added source
// by source; depths that cancel or are not routed add nothing, and a source that is not finite
// still spreads to every target of the voice (0 x inf and 0 x NaN are NaN), while one that is
// not routed reaches none.
TEST(VoiceModulation, TotalsAreTheSumOverEveryDepthOfTheRoutedSources) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        float bend;
        float wheel;
        float pressure; // never routed
        float lfo;      // a modulator, taken again for the voice's own targets
    };
    const Case cases[] = {
        {"finite sources", 0.3f, 0.6f, 0.5f, -0.4f},
        {"a source that is not a number", kNaN, 0.6f, 0.5f, -0.4f},
        {"an infinite source", 0.3f, kInfinity, 0.5f, -0.4f},
        {"an unrouted source that is not a number", 0.3f, 0.6f, kNaN, -0.4f},
        {"a modulator that is not a number", 0.3f, 0.6f, 0.5f, kNaN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe x;
        x.addRoute(target::FilterQ, 0.25f, ModSource::Bend);
        x.addRoute(target::Xmod, -0.5f, ModSource::Bend);
        x.addRoute(target::FilterQ, -0.25f, ModSource::Wheel);
        x.addRoute(target::Function + FnRise, 0.5f, ModSource::Wheel);
        x.addRoute(target::Spread, 0.5f, ModSource::Env1);
        x.addRoute(target::Fold, 0.3f, ModSource::Env1);
        x.addRoute(target::Fold, -0.3f, ModSource::Env1); // cancels: a zero depth
        x.addRoute(target::SqRate, 1.0f, ModSource::Lfo1);
        x.addRoute(target::OpWarp, 0.5f, ModSource::Lfo1);
        const auto setSources = [&x](float bend, float wheel, float pressure, float lfo) {
            x.p.globalLfo[0] = lfo;
            x.p.bend = bend;
            x.p.wheel = wheel;
            x.p.pressure = pressure;
        };
        const auto expectTotals = [](const Voice& v) {
            for (int t = 0; t < target::kCount; ++t) {
                SCOPED_TRACE(t);
                float expected = v.constOffsets[t] + v.noteMod[t];
                for (int k = 0; k < kVoiceSourceSlots; ++k)
                    if ((v.routeMask >> k) & 1u) expected += v.depths[k][t] * v.sources[k];
                EXPECT_EQ(std::bit_cast<std::uint32_t>(v.sum(t)),
                          std::bit_cast<std::uint32_t>(expected));
            }
        };
        x.start(0.0);
        x.voice->setNoteModulation(target::NoiseWidth, -0.0f);
        x.voice->setNoteModulation(target::Regen, 0.125f);
        x.step(); // finite sources first: no total keeps what came before
        setSources(c.bend, c.wheel, c.pressure, c.lfo);
        x.step();
        x.step();
        expectTotals(*x.voice);
        SCOPED_TRACE("finite again, then a new note modulation");
        setSources(0.125f, 0.5f, 0.75f, 0.25f);
        x.step();
        expectTotals(*x.voice);
        x.voice->setNoteModulation(target::NoiseWidth, 0.375f);
        x.step();
        expectTotals(*x.voice);
    }
}

// A modulated level target is limited to 0..1 and a warp to -1..1: beyond a bound, at infinity
// and for a NaN the value is the bound (the lower one for a NaN), within them it passes as it is.
TEST(VoiceModulation, ModulatedLevelsAndWarpsStayWithinTheirRanges) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInfinity = std::numeric_limits<float>::infinity();
    const struct {
        float value;
        float unit;
        float signed_;
    } cases[] = {
        {-2.0f, 0.0f, -1.0f},      {-1.0f, 0.0f, -1.0f}, {-0.25f, 0.0f, -0.25f},
        {0.0f, 0.0f, 0.0f},        {0.5f, 0.5f, 0.5f},   {0.999f, 0.999f, 0.999f},
        {1.0f, 1.0f, 1.0f},        {3.0f, 1.0f, 1.0f},   {kInfinity, 1.0f, 1.0f},
        {-kInfinity, 0.0f, -1.0f}, {kNaN, 0.0f, -1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        Probe x; // its routes keep the modulation on; none reaches fold, spread or warp 1
        x.p.fold = x.p.spread = c.value;
        x.p.opWarpSmoothed[0] = c.value;
        x.start(0.0);
        x.step();
        const Voice& v = *x.voice;
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v.fold), std::bit_cast<std::uint32_t>(c.unit));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v.spread), std::bit_cast<std::uint32_t>(c.unit));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(v.ops[0].warp),
                  std::bit_cast<std::uint32_t>(c.signed_));
    }
}

// Each operator's increment is phaseIncrement of its unrounded increment, ratio x base, whether
// all four lie within a cycle (rounded side by side) or one does not: halves go away from zero,
// a cycle or more wraps, and a negative, infinite or NaN increment takes the long way.
TEST(VoiceModulation, PhaseIncrementsAreTheRoundedUnroundedIncrements) {
    constexpr double kCycle = 4294967296.0;
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInfinity = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::array<double, 4> ratio; // the unrounded increments, as the base is 1
    } cases[] = {
        {"whole numbers and zero", {0.0, 1.0, 440.0, 1e9}},
        {"halves", {0.5, 1.5, 2.5, 1e6 + 0.5}},
        {"just off halves", {0.49999999999999994, 2.5000000000000004, 7.4999999, 7.5000001}},
        {"near a cycle", {kCycle - 0.5, kCycle - 0.75, kCycle - 1.5, kCycle - 0.25}},
        {"a cycle and beyond", {3.0, kCycle, 3.0 * kCycle + 7.5, 1e30}},
        {"below zero", {-0.5, 2.5, -2.5, 8.0}},
        {"not finite", {kNaN, 2.5, kInfinity, -kInfinity}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe x;
        x.p.routes.count = 0; // no pitch modulation: the increment is ratio x base
        ++x.p.routes.sequence;
        x.p.phaseScale = 1.0 / 440.0;
        for (int i = 0; i < 4; ++i)
            x.p.opRatio[i] = c.ratio[i];
        x.start(0.0);
        x.step();
        ASSERT_EQ(x.voice->baseIncrement, 1.0);
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(x.voice->ops[i].increment, phaseIncrement(c.ratio[i]));
        }
    }
}

// Each operator's increment moves by 2^(amount / 12) of its own pitch amount, step after step
// on one voice, whether the amounts agree across the operators, differ, or agree around an
// unmodulated operator or after a differing one.
TEST(VoiceModulation, EachOperatorFollowsItsOwnPitchAmount) {
    const struct {
        const char* name;
        std::array<float, 4> depth; // velocity routes onto the operators' pitches
    } cases[] = {
        {"all alike", {0.5f, 0.5f, 0.5f, 0.5f}},
        {"all different", {0.5f, -1.0f, 2.0f, 7.0f}},
        {"alike around an unmodulated one", {0.5f, 0.0f, 0.5f, -0.5f}},
        {"alike after a differing one", {1.0f, 0.5f, 0.5f, 1.0f}},
        {"all alike again", {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    Probe x;
    x.start(0.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        x.p.routes.count = 0;
        for (int i = 0; i < 4; ++i)
            if (c.depth[i] != 0.0f) x.addRoute(target::OpPitch + i, c.depth[i]);
        x.step();
        const Voice& v = *x.voice;
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            const float a = v.sum(target::OpPitch + i);
            EXPECT_EQ(a != 0.0f, c.depth[i] != 0.0f);
            double increment = x.p.opRatio[i] * v.baseIncrement;
            if (a != 0.0f) increment *= std::exp2(a / 12.0);
            EXPECT_EQ(v.ops[i].increment, phaseIncrement(increment));
        }
    }
}

// A function generator at rest that nothing wakes skips its steps in the voice; it moves exactly
// as one stepped all along (beside a routed sequencer, which keeps it from resting), whatever
// wakes it: a routed source, a note's own modulation or a macro on its trigger or cycle input,
// its cycle setting, or an input to follow, also after a routed source was not finite.
TEST(VoiceModulation, AGeneratorAtRestMovesAsOneSteppedAllAlong) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    using Step = std::function<void(Probe&)>;
    const struct {
        const char* name;
        Step setUp; // before the note
        Step wake;  // after a few steps
    } cases[] = {
        {"trigger from an LFO",
         [](Probe& x) { x.addRoute(target::Function + FnTrig, 1.0f, ModSource::Lfo1); },
         [](Probe& x) { x.p.globalLfo[0] = 0.8f; }},
        {"cycle input from an LFO",
         [](Probe& x) { x.addRoute(target::Function + FnCycle, 1.0f, ModSource::Lfo1); },
         [](Probe& x) { x.p.globalLfo[0] = 0.8f; }},
        {"trigger from a note's modulation", [](Probe&) {},
         [](Probe& x) { x.voice->setNoteModulation(target::Function + FnTrig, 0.75f); }},
        {"trigger from a macro", [](Probe&) {},
         [](Probe& x) { x.p.fnMacroInputs[0][FnTrig] = 1.0f; }},
        {"cycle setting", [](Probe&) {}, [](Probe& x) { x.p.fn[0].cycle = 1; }},
        {"an input to follow",
         [](Probe& x) { x.addRoute(target::Function + FnIn, 1.0f, ModSource::Lfo1); },
         [](Probe& x) {
             x.p.routes.fnInputRouted = 1;
             x.p.globalLfo[0] = 0.8f;
         }},
        {"trigger from a macro after a source that is not a number",
         [](Probe& x) {
             x.addRoute(target::OpWarp + 3, 0.5f, ModSource::Lfo1);
             x.p.globalLfo[0] = kNaN;
         },
         [](Probe& x) {
             x.p.globalLfo[0] = 0.2f;
             x.p.fnMacroInputs[0][FnTrig] = 1.0f;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe resting;
        Probe stepped;
        for (Probe* x : {&resting, &stepped}) {
            x->p.fn[0].trigMode = 0; // free: idle until something wakes it
            x->p.fn[0].rise = 0.002f;
            x->p.fn[0].fall = 0.003f;
            x->addRoute(target::OpWarp + 1, 0.5f, ModSource::Function1);
            c.setUp(*x);
            x->start(0.0);
        }
        stepped.addRoute(target::OpWarp + 2, 0.5f, ModSource::Seq);
        bool moved = false;
        for (int step = 0; step < 40; ++step) {
            SCOPED_TRACE(step);
            if (step == 5) {
                c.wake(resting);
                c.wake(stepped);
            }
            resting.step();
            stepped.step();
            const FunctionGenerator& a = resting.voice->fn[0];
            const FunctionGenerator& b = stepped.voice->fn[0];
            ASSERT_EQ(std::bit_cast<std::uint32_t>(a.output),
                      std::bit_cast<std::uint32_t>(b.output));
            ASSERT_EQ(a.phase, b.phase);
            ASSERT_EQ(a.stage, b.stage);
            ASSERT_EQ(a.eor, b.eor);
            ASSERT_EQ(a.lastTrigger, b.lastTrigger);
            ASSERT_EQ(a.triggerHold, b.triggerHold);
            moved = moved || a.phase != 0 || a.output != b.curve.apply(0.0f);
        }
        EXPECT_TRUE(moved);
    }
}

// While the sides are equal only the left filter takes new settings (the right one takes its
// state when they part). However the filters restart, the right one then runs with exactly the
// left one's settings, as if it had taken every setting too: also a resonance that moved by less
// than the filters tell apart, which the left one kept and the resting right one never saw.
TEST(VoiceModulation, TheRightFilterRestartsWithTheLeftOnesSettings) {
    using Step = std::function<void(Probe&)>;
    const struct {
        const char* name;
        Step restart;
    } cases[] = {
        {"switched off and on",
         [](Probe& x) {
             x.p.filterType = 0;
             x.step();
             x.p.filterType = 2;
         }},
        {"a new note after silence",
         [](Probe& x) {
             x.voice->silence();
             x.start(0.0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Probe x;
        x.p.noiseLevel = 0.0f; // the two noise sources differ: without them the sides are equal
        x.start(0.0);
        x.step();
        (void)x.voice->filterStereo(0, x.voice->block.length); // as the engine's filter lanes
        ASSERT_TRUE(x.voice->filterMono && x.voice->filterSync);
        x.p.filterFreq = 0.7f;
        x.p.filterQ = 0.0f;
        x.p.filterDrive = 0.6f;
        x.step();
        x.p.filterQ = 5e-13f; // within the filters' tolerance of 0
        c.restart(x);
        x.step();

        const ovsp_morla_filters& left = x.voice->filter[0];
        const ovsp_morla_filters& right = x.voice->filter[1];
        EXPECT_EQ(std::bit_cast<std::uint32_t>(right.frequency),
                  std::bit_cast<std::uint32_t>(left.frequency));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(right.q), std::bit_cast<std::uint32_t>(left.q));
        EXPECT_EQ(std::bit_cast<std::uint32_t>(right.drive),
                  std::bit_cast<std::uint32_t>(left.drive));
    }
}

} // namespace
} // namespace zorvalinth::dsp
