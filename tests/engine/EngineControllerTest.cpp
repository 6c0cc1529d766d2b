#include "EngineFixture.h"
#include "WritePaths.h"

#include "core/ParameterIds.h"
#include "core/ParameterRig.h"
#include "core/TuningMap.h"
#include "engine/EngineController.h"
#include "platform/clap/abi.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace zorvalinth::dsp {
namespace {

// The plug-in's wiring: rig, engine and controller, activated at 48 kHz.
struct ControlledEngine {
    explicit ControlledEngine(int factor = 1) : controller(rig, engine) {
        engine.prepare(48000.0, 16, factor);
        controller.setControlRate(3000.0);
        controller.reset();
        controller.updateBlock(0, true);
    }

    void set(std::uint32_t id, double v) { rig.find(id)->setPlain(v); }
    void update() { controller.updateBlock(16, true); }

    // Renders sub-blocks as the process loop does.
    void render(int frames) {
        float l[16];
        float r[16];
        for (int done = 0; done < frames; done += 16) {
            controller.updateBlock(16, done == 0);
            engine.render(l, r, 16);
            controller.advanceTransport(16);
            engine.noteEndCount = 0;
            left.insert(left.end(), l, l + 16);
        }
    }

    ParameterRig rig;
    VoiceEngine engine;
    EngineController controller;
    std::vector<float> left;
};

TEST(EngineController, DefaultParametersFillTheVoiceSettings) {
    ControlledEngine c;
    const VoiceParams& p = c.engine.params;
    EXPECT_EQ(p.routingWord, algorithmRouting(0));
    EXPECT_FLOAT_EQ(p.opAmplitude[0], 1.0f);
    EXPECT_FLOAT_EQ(p.opAmplitude[3], std::pow(0.8f, 1.4f));
    EXPECT_EQ(p.opAmplitude[1], 0.0f);
    EXPECT_FLOAT_EQ(p.master, 0.8f);
    EXPECT_FLOAT_EQ(p.preFxLevel, 1.0f);
    EXPECT_FLOAT_EQ(p.env1.attack, 0.005f);
    EXPECT_FLOAT_EQ(p.noiseColor, 0.5f);
    EXPECT_FLOAT_EQ(p.filterFreq, 1.0f);
    EXPECT_EQ(p.glideCoef, 1.0f);
    EXPECT_EQ(p.bendRange, 48.0);
    EXPECT_EQ(p.pitchOffset, 0.0);
    EXPECT_EQ(p.tuning, nullptr);
    EXPECT_DOUBLE_EQ(p.opRatio[0], 1.0);
    EXPECT_TRUE(p.opRatioMode[3]);
}

TEST(EngineController, DefaultPatchPlaysTheKeyItIsGiven) {
    ControlledEngine c;
    c.engine.noteOn(-1, 0, 0, 69, 1.0);
    c.render(9600);
    EXPECT_NEAR(test::zeroCrossingHz(c.left, 2400, 9600, 48000.0), 440.0, 0.5);
    EXPECT_GT(test::peak(c.left, 2400, 9600), 0.3f);
}

TEST(EngineController, PitchSettingsMoveThePitchOffset) {
    ControlledEngine c;
    c.controller.setPitchBend(1.0);
    c.set(2132, 3);  // Range 4'
    c.set(2130, 50); // Tune +50 cents
    c.update();
    EXPECT_DOUBLE_EQ(c.engine.params.pitchOffset, 12.0 + 0.5 + 2.0);
    EXPECT_EQ(c.engine.params.bendRange, 48.0);
    c.set(1008, 1);
    c.set(1009, 12);
    c.update();
    EXPECT_EQ(c.engine.params.bendRange, 12.0);
}

// Steps with nothing written read no parameter; a write by any path, or a MIDI controller, is
// heard at the very next step, whatever it moves: a value, a choice, an envelope time.
// Also while a generic route moves an effect's mix at every step: the controller's own offsets
// raise the rig's write counter too, and must not hide a write from elsewhere.
TEST(EngineController, EveryWritePathIsHeardAtTheNextStep) {
    const auto idle = [](ControlledEngine& c) {
        for (int i = 0; i < 400; ++i) // long enough for every smoother to settle
            c.controller.updateBlock(16, false);
    };
    for (const bool routed : {false, true})
        for (const test::WritePath& path : test::kWritePaths) {
            SCOPED_TRACE(routed ? "LFO 1 onto an effect's mix" : "no routes");
            ControlledEngine c;
            if (routed) {
                ASSERT_TRUE(c.rig.addRouting(3, 5001));
            }
            idle(c);
            path.write(c.rig, param::kTune);
            path.write(c.rig, param::kVoiceMode);
            path.write(c.rig, param::kEgAttack1);
            path.write(c.rig, param::kMaster);
            c.controller.updateBlock(16, false);
            const VoiceParams& p = c.engine.params;
            const auto effective = [&](std::uint32_t id) {
                return c.rig.find(id)->effectiveValue();
            };
            EXPECT_NE(effective(param::kTune), 0.0) << path.name;
            EXPECT_DOUBLE_EQ(p.pitchOffset, effective(param::kTune) / 100.0) << path.name;
            EXPECT_EQ(p.voiceMode, std::lround(effective(param::kVoiceMode))) << path.name;
            EXPECT_FLOAT_EQ(p.env1.attack, effective(param::kEgAttack1) / 1000.0) << path.name;
            EXPECT_NE(p.master, 0.8f) << path.name << ": the master smoother did not start";

            // Back to rest, then the MIDI side: bend moves the pitch offset at the next step.
            idle(c);
            const double rest = p.pitchOffset;
            c.controller.setPitchBend(0.5);
            c.controller.updateBlock(16, false);
            EXPECT_DOUBLE_EQ(p.pitchOffset, rest + 1.0) << path.name;
        }
}

TEST(EngineController, DetuneLowersRatioOperatorsButNotFixedOnes) {
    ControlledEngine c;
    c.set(2131, 100);
    c.set(2000 + 16 * 2 + 3, 2); // operator 3 fixed
    c.controller.reset();
    c.controller.updateBlock(0, true);
    const VoiceParams& p = c.engine.params;
    EXPECT_DOUBLE_EQ(p.opRatio[0], 1.0);
    EXPECT_NEAR(p.opRatio[1], std::exp2(-5.0 / 12.0), 1e-6);
    EXPECT_NEAR(p.opRatio[3], std::exp2(-15.0 / 12.0), 1e-6);
    EXPECT_FALSE(p.opRatioMode[2]);
    EXPECT_EQ(p.opFixedIncrement[2], phaseIncrement(440.0 * p.phaseScale));
}

TEST(EngineController, SmoothersSnapOnResetAndLagOtherwise) {
    ControlledEngine c;
    c.set(2129, 100); // Xmod
    c.update();
    const float first = c.engine.params.xmod;
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.1f); // 15 ms lag at 3000 updates per second
    for (int i = 0; i < 450; ++i)
        c.update();
    EXPECT_NEAR(c.engine.params.xmod, 1.0f, 1e-3f);
    c.set(2129, 0);
    c.controller.reset();
    c.controller.updateBlock(0, true);
    EXPECT_EQ(c.engine.params.xmod, 0.0f);
}

TEST(EngineController, OversamplingAndVoiceSettingsMapTheirChoices) {
    ControlledEngine c;
    const int factors[] = {1, 2, 4, 8};
    for (int i = 0; i < 4; ++i) {
        c.set(1001, i);
        EXPECT_EQ(c.controller.oversamplingFactor(), factors[i]);
    }
    c.set(1003, 300); // Portamento 300 ms: 95 % of the way in 300 ms
    c.set(3006, 100); // LPG Response +100 halves the time constants
    c.set(3000, 2);
    c.update();
    const VoiceParams& p = c.engine.params;
    EXPECT_NEAR(p.glideCoef, 1.0 - std::exp(-(1.0 / 3000.0) / 0.1), 1e-6);
    EXPECT_FLOAT_EQ(p.lpgResponse, 0.5f);
    EXPECT_EQ(p.outputStage, 2);
}

TEST(EngineController, ChoicesRoundHalvesAwayFromZero) {
    const struct {
        double plain;
        int expected;
    } cases[] = {
        {0.49999999999999994, 0}, {0.5, 1}, {2.4999999999999996, 2}, {2.5, 3}, {10.5, 11},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) {
        ControlledEngine engine;
        engine.set(param::kFilterType, c.plain);
        engine.update();
        EXPECT_EQ(engine.engine.params.filterType, c.expected) << c.plain;
    }
}

TEST(EngineController, SourcesReadControllersAndMissingMacrosReadZero) {
    ControlledEngine c;
    c.controller.setModWheel(0.25);
    c.controller.setControlChange(
        c.rig.find(8000) ? static_cast<int>(c.rig.find(8000)->plain()) : 1, 0.5);
    c.controller.setSlide(2.0);
    c.set(6001, 40);
    c.update();
    EXPECT_FLOAT_EQ(c.controller.sourceValue(ModSource::Wheel), 0.25f);
    EXPECT_FLOAT_EQ(c.controller.sourceValue(ModSource::Cc1), 0.5f);
    EXPECT_FLOAT_EQ(c.controller.sourceValue(ModSource::Slide), 1.0f);
    EXPECT_FLOAT_EQ(c.controller.sourceValue(ModSource::Macro2), 0.4f);
    EXPECT_EQ(c.controller.sourceValue(ModSource::Macro5), 0.0f);
    EXPECT_EQ(c.controller.sourceValue(ModSource::Env1), 0.0f);
}

TEST(EngineController, SyncedLfosFollowTheSongPosition) {
    ControlledEngine c;
    // Routed, so that both are shaped: an LFO nothing reads keeps its last output.
    ASSERT_TRUE(c.rig.addRouting(3, 2007));
    ASSERT_TRUE(c.rig.addRouting(4, 2023));
    for (std::uint32_t base : {7000u, 7016u}) {
        c.set(base + 1, 1);   // Sync
        c.set(base + 2, 8);   // 1/4
        c.set(base + 3, 100); // pulse
    }
    clap_event_transport_t t{};
    t.flags =
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    t.song_pos_beats = static_cast<clap_beattime>(0.25 * 2147483648.0);
    c.controller.setTransport(&t);
    c.update();
    const VoiceParams& p = c.engine.params;
    EXPECT_EQ(p.globalLfo[0], p.globalLfo[1]);
    c.controller.advanceTransport(16);
    EXPECT_NEAR(c.controller.songPosition(), 0.25 + 16.0 / 48000.0 * 2.0, 1e-9);
    c.controller.setTransport(nullptr);
    EXPECT_FALSE(c.controller.playing());
}

// A global LFO no route reads moves on without being shaped; once routes read it (one from the
// voices, one generic), it holds, bit for bit, what it holds when read all along, free or synced.
TEST(EngineControllerRoutings, AnLfoReadLateHoldsWhatItHoldsReadAllAlong) {
    const auto route = [](ControlledEngine& c) {
        ASSERT_TRUE(c.rig.addRouting(3, 2007)); // LFO 1 onto operator 1 pitch
        ASSERT_TRUE(c.rig.addRouting(4, 5106)); // LFO 2 onto an effect parameter
    };
    clap_event_transport_t t{};
    t.flags =
        CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE | CLAP_TRANSPORT_IS_PLAYING;
    t.tempo = 120.0;
    t.song_pos_beats = static_cast<clap_beattime>(0.25 * 2147483648.0);
    for (const bool synced : {false, true}) {
        SCOPED_TRACE(synced);
        ControlledEngine all;
        ControlledEngine late;
        for (ControlledEngine* c : {&all, &late})
            for (std::uint32_t base : {7000u, 7016u}) {
                c->set(base + 0, 7.3);    // rate
                c->set(base + 1, synced); // sync, to 1/4
                c->set(base + 2, 8);
                c->set(base + 3, 40); // shape
                c->set(base + 4, 62); // skew
                c->controller.setTransport(synced ? &t : nullptr);
            }
        route(all);
        float last[2] = {};
        for (int step = 0; step < 12; ++step) {
            if (step == 5) route(late);
            for (ControlledEngine* c : {&all, &late}) {
                c->update();
                c->controller.advanceTransport(16);
            }
            if (step < 5) continue;
            SCOPED_TRACE(step);
            for (int k = 0; k < 2; ++k) {
                const float value = late.engine.params.globalLfo[k];
                EXPECT_EQ(std::bit_cast<std::uint32_t>(value),
                          std::bit_cast<std::uint32_t>(all.engine.params.globalLfo[k]));
                if (step > 5) {
                    EXPECT_NE(value, last[k]); // it moves
                }
                last[k] = value;
            }
        }
    }
}

TEST(EngineControllerRoutings, EnvelopeRoutingMovesTheVoicePitch) {
    ControlledEngine c;
    c.set(4016 + 0, 1);                     // envelope 2 attack 1 ms
    c.set(4016 + 2, 100);                   // sustain 100 %
    c.set(2049, 0);                         // operator 4 silent: operator 1 alone
    ASSERT_TRUE(c.rig.addRouting(2, 2007)); // Env 2 onto operator 1 pitch
    c.rig.setRoutingDepth(2, 2007, 0.5);    // 24 semitones at full envelope
    c.update();
    EXPECT_EQ(c.engine.params.routes.count, 1);
    c.engine.noteOn(-1, 0, 0, 45, 1.0); // 110 Hz, two octaves up
    c.render(9600);
    EXPECT_NEAR(test::zeroCrossingHz(c.left, 4800, 9600, 48000.0), 440.0, 1.0);
}

TEST(EngineControllerRoutings, MacroRoutingsFoldIntoTheBaseValuesAndShowAsOffsets) {
    ControlledEngine c;
    c.set(6000, 50);
    ASSERT_TRUE(c.rig.addRouting(8, 2129)); // Macro 1 onto Xmod
    c.controller.reset();
    c.controller.updateBlock(0, true);
    EXPECT_FLOAT_EQ(c.engine.params.xmod, 0.5f);
    EXPECT_NEAR(c.rig.find(2129)->routedOffset.load(), 50.0, 1e-3);
    c.rig.removeRouting(8, 2129);
    c.update();
    EXPECT_EQ(c.rig.find(2129)->routedOffset.load(), 0.0);
}

TEST(EngineControllerRoutings, GenericTargetsGetKeepAndLoseTheirOffset) {
    ControlledEngine c;
    c.set(6000, 100);
    ParameterState* mix = c.rig.find(5001); // an effect's mix: outside the engine's targets
    ASSERT_NE(mix, nullptr);
    ASSERT_TRUE(c.rig.addRouting(8, 5001));
    c.rig.setRoutingDepth(8, 5001, -0.25);
    c.update();
    EXPECT_NEAR(mix->routedOffset.load(), -25.0, 1e-6); // a quarter of 0..100 %
    // An offset that stands is not written again: nothing wakes the effects to look at it.
    const std::uint64_t writes = c.rig.writeCount();
    c.update();
    EXPECT_EQ(c.rig.writeCount(), writes);
    c.rig.removeRouting(8, 5001);
    c.update();
    EXPECT_EQ(mix->routedOffset.load(), 0.0);
}

// A tapered target's offset is the value at its knob's position plus the routes' sum, less the
// value: also after the value moved, and after another target took its place among the routed.
TEST(EngineControllerRoutings, TaperedGenericTargetsFollowTheirValues) {
    ControlledEngine c;
    c.set(6000, 100); // macro 1 at full
    ParameterState& decay = *c.rig.find(param::kEgDecay1);
    ParameterState& attack = *c.rig.find(param::kEgAttack1);
    ASSERT_NE(decay.descriptor->taper, Linear);
    ASSERT_NE(attack.descriptor->taper, Linear);
    const auto expectOffset = [](const ParameterState& s, double sum) {
        const ParameterDescriptor& d = *s.descriptor;
        const double v = s.plain();
        EXPECT_EQ(s.routedOffset.load(), d.fromNormalized(d.toNormalized(v) + sum) - v);
    };
    ASSERT_TRUE(c.rig.addRouting(8, param::kEgDecay1));
    c.rig.setRoutingDepth(8, param::kEgDecay1, 0.25);
    ASSERT_TRUE(c.rig.addRouting(8, param::kEgAttack1));
    c.rig.setRoutingDepth(8, param::kEgAttack1, -0.125);
    c.update();
    expectOffset(decay, 0.25);
    expectOffset(attack, -0.125);
    c.set(param::kEgDecay1, 900);
    c.update();
    expectOffset(decay, 0.25);
    c.rig.removeRouting(8, param::kEgDecay1);
    c.set(param::kEgAttack1, 900); // where the decay stood: the same plain value, another range
    c.update();
    expectOffset(attack, -0.125);
    EXPECT_EQ(decay.routedOffset.load(), 0.0);
}

// A generic route onto a parameter the controller reads moves it at every step, whichever group
// of settings it belongs to: the global modulators' settings with the offset of the step before
// (they run before the offsets are written), the others with the offset of that very step.
TEST(EngineControllerRoutings, AGenericRouteOntoAnEngineParameterIsReadAtEveryStep) {
    struct Case {
        const char* name;
        std::uint32_t id;
        float (*setting)(const VoiceParams&);
        double (*expected)(double effective); // the setting from the parameter's value
        bool modulator;
    };
    const Case cases[] = {
        {"envelope decay", param::kEgDecay1, [](const VoiceParams& p) { return p.env1.decay; },
         [](double v) { return static_cast<double>(static_cast<float>(v / 1000.0)); }, false},
        {"LFO level", param::kLfoLevel1, [](const VoiceParams& p) { return p.lfo[0].level; },
         [](double v) { return static_cast<double>(static_cast<float>(v / 100.0)); }, true},
        {"sequencer gate", param::kSqGate, [](const VoiceParams& p) { return p.seq.gateLength; },
         [](double v) { return static_cast<double>(static_cast<float>(v / 100.0)); }, true},
        {"function level", param::kFnLevel1, [](const VoiceParams& p) { return p.fn[0].level; },
         [](double v) {
             return static_cast<double>(static_cast<float>(std::clamp(v / 100.0, 0.0, 1.0)));
         },
         true},
        {"free frequency", param::freqFree(0),
         [](const VoiceParams& p) { return static_cast<float>(p.opRatio[0]); },
         [](double v) { return static_cast<double>(static_cast<float>(v)); }, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ControlledEngine c;
        c.set(param::freqMode(0), 1); // free
        c.update();
        const ParameterState& routed = *c.rig.find(k.id);
        ASSERT_TRUE(routed.genericModTarget);
        ASSERT_TRUE(c.rig.addRouting(4, k.id)); // LFO 2
        c.rig.setRoutingDepth(4, k.id, 0.5);
        const float first = k.setting(c.engine.params);
        for (int i = 0; i < 50; ++i) {
            const double before = routed.effectiveValue();
            c.update();
            const double read = k.modulator ? before : routed.effectiveValue();
            EXPECT_EQ(k.setting(c.engine.params), k.expected(read)) << i;
        }
        EXPECT_NE(k.setting(c.engine.params), first);
    }
}

// A generic route onto an envelope time has the smoothed groups read at every step. The smoothed
// settings then step, settle and follow their parameters exactly as where they are read only
// when a parameter moves: whether the read brought the same targets or new ones.
TEST(EngineControllerRoutings, SmoothersReadAtEveryStepMoveAsThoseReadOnChange) {
    ControlledEngine routed;
    ControlledEngine plain;
    ASSERT_TRUE(routed.rig.addRouting(4, param::kEgDecay1)); // LFO 2
    routed.rig.setRoutingDepth(4, param::kEgDecay1, 0.5);
    const struct {
        std::uint32_t id;
        double value;
        float (*setting)(const VoiceParams&);
        float settled;
    } moves[] = {
        {param::kXmod, 100, [](const VoiceParams& p) { return p.xmod; }, 1.0f},
        {param::kEgLevel1, 40, [](const VoiceParams& p) { return p.env1Level; }, 0.4f},
        {param::kXmod, 30, [](const VoiceParams& p) { return p.xmod; }, 0.3f},
    };
    for (const auto& move : moves) {
        SCOPED_TRACE(move.id);
        routed.set(move.id, move.value);
        plain.set(move.id, move.value);
        for (int i = 0; i < 1500; ++i) { // through the lag and on, settled
            routed.update();
            plain.update();
            ASSERT_EQ(routed.engine.params.xmod, plain.engine.params.xmod) << i;
            ASSERT_EQ(routed.engine.params.env1Level, plain.engine.params.env1Level) << i;
        }
        EXPECT_NEAR(move.setting(routed.engine.params), move.settled, 1e-5f);
    }
    EXPECT_NE(routed.engine.params.env1.decay, plain.engine.params.env1.decay);
}

TEST(EngineControllerRoutings, CustomAlgorithmUsesTheStoredGraph) {
    ControlledEngine c;
    c.set(2128, 10);
    c.rig.customEdges = 0x21;
    c.rig.customAudible = 0x0A;
    c.update();
    EXPECT_EQ(c.engine.params.routingWord, 0x21 | 0x0A << 8);
    c.set(2128, 2);
    c.update();
    EXPECT_EQ(c.engine.params.routingWord, algorithmRouting(2));
}

// A tuning master that is never connected.
struct AbsentMaster : ExternalTuning {
    double semitones(int key, int) const noexcept override { return key - 69 + 5.0; }
    bool isPlayable(int, int) const noexcept override { return true; }
    bool isActive() const noexcept override { return false; }
};

TEST(EngineControllerTuning, PublishedTableRetunesKeysAndRejectsUnmappedOnes) {
    ControlledEngine c;
    AbsentMaster master;
    c.controller.setMtsTuning(&master);
    c.set(1006, 1); // MTS-ESP on, but no master: the table is used
    c.set(2049, 0);
    TuningFile file;
    file.name = "quarter tones";
    file.map.semitones[69] = 0.5;
    file.map.valid[70] = 0;
    c.rig.setExternalTuning(file);
    c.update();
    ASSERT_NE(c.engine.params.tuning, nullptr);
    EXPECT_NE(c.engine.params.tuning, &master);
    c.engine.noteOn(-1, 0, 0, 70, 1.0);
    EXPECT_EQ(c.engine.activeVoiceCount(), 0);
    EXPECT_EQ(c.engine.noteEndCount, 1);
    c.engine.noteEndCount = 0;
    c.engine.noteOn(-1, 0, 0, 69, 1.0);
    c.render(9600);
    EXPECT_NEAR(test::zeroCrossingHz(c.left, 4800, 9600, 48000.0), 440.0 * std::exp2(0.5 / 12.0),
                0.5);
    c.rig.clearExternalTuning();
    c.update();
    EXPECT_EQ(c.engine.params.tuning, nullptr);
}

} // namespace
} // namespace zorvalinth::dsp
