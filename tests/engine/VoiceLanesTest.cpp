#include "engine/VoiceLanes.h"
#include "engine/WideVectors.h"
#include "platform/ovsp/record_words.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace zorvalinth::dsp {
namespace {

constexpr double kLanesRate = 96000.0;
constexpr int kSamples = 32; // a 16-frame sub-block at 2x
constexpr int kVoices = 5;   // lanes do not fill whole vectors

// The tests' noise: a linear congruential step of `random`, as 0..1 or as -1..1.
float unitNoise(std::uint32_t& random) {
    random = random * 1664525u + 1013904223u;
    return static_cast<float>(random >> 8) * 0x1p-24f;
}
float noise(std::uint32_t& random) {
    random = random * 1664525u + 1013904223u;
    return static_cast<float>(random >> 8) * 0x1p-23f - 1.0f;
}

// Every float of a filter's records, states and coefficients, in order.
std::vector<float> fields(const ovsp_morla_filters& f) {
    std::vector<float> out;
    appendFilterRecords(out, f);
    return out;
}

// The bits of a filter's records, but for the one value it keeps unflushed (the Korg-35's
// previous stage-2 output, whose zero may carry either sign).
std::vector<std::uint32_t> flushedBits(ovsp_morla_filters f) {
    f.korg35.lastStage2 = 0.0f;
    std::vector<std::uint32_t> bits;
    appendFilterRecords(bits, f);
    return bits;
}

// Voices with their own filter settings and gate states, some with a mono block, and copies of
// them that run their filters and gates alone, sample by sample, through the filter's and the
// gate's own interfaces.
struct LanesFixture {
    explicit LanesFixture(int filterType) {
        params.filterType = filterType;
        params.outputStage = 2; // LPG Both
        std::uint32_t random = 99;
        for (int v = 0; v < kVoices; ++v) {
            Voice& voice = voices[v];
            voice.prepare(params, kLanesRate, kSamples, kLanesRate / 32.0, v);
            // One voice runs another type, as one could when a refused type left it behind.
            const int type = v == 3 ? filterType % ovsp_morla_filters::kTypeCount : filterType - 1;
            for (ovsp_morla_filters& f : voice.filter) {
                f.setType(type);
                f.setFrequency(300.0f + 900.0f * static_cast<float>(v));
                f.setQ(0.2f * static_cast<float>(v));
                f.setDrive(0.25f * static_cast<float>(v));
            }
            LpgConfig config;
            config.updateInterval = 8;
            config.response = 0.5 + 0.3 * v;
            for (LowPassGate& gate : voice.lpg)
                gate.configure(config);
            const bool mono = v % 2 == 0;
            for (int s = 0; s < kSamples; ++s) {
                voice.block.left[s] = 2.0f * unitNoise(random) - 1.0f;
                voice.block.right[s] = mono ? voice.block.left[s] : 2.0f * unitNoise(random) - 1.0f;
                voice.block.cv[s] = 10.0f * unitNoise(random);
            }
            voice.block.length = kSamples;
            reference[v] = voice;
        }
    }

    static void runFilterAlone(Voice& voice, int n = kSamples) {
        VoiceBlock& b = voice.block;
        const bool stereo = voice.filterStereo(0, n);
        for (int s = 0; s < n; ++s) {
            b.left[s] = voice.filter[0].process(b.left[s]);
            b.right[s] = stereo ? voice.filter[1].process(b.right[s]) : b.left[s];
        }
    }

    static void runAlone(Voice& voice) {
        runFilterAlone(voice);
        runGateAlone(voice, kSamples);
    }

    static void runGateAlone(Voice& voice, int n) {
        VoiceBlock& b = voice.block;
        const bool gateStereo = voice.gateStereo(0, n);
        for (int s = 0; s < n; ++s) {
            const double g = voice.lpg[0].vactrolStep(b.cv[s]);
            if (gateStereo && voice.lpg[0].updateDue()) voice.lpg[1].smoothGain();
            b.left[s] = static_cast<float>(voice.lpg[0].filterSample(b.left[s], g));
            b.right[s] = gateStereo ? static_cast<float>(voice.lpg[1].filterSample(b.right[s], g))
                                    : b.left[s];
        }
    }

    // Filters only, every one at high resonance: the first block of noise, then silence until
    // the tails have rung out: no record changes any more, or every output has stayed below
    // 1e-33 for a while (with flush-to-zero a tail ends a little above the smallest normal
    // number, where each step's change underflows; the lower the cutoff, the higher). `compare`
    // gets each block after the lanes (`vectors`) and the voices alone ran it, and stops the run by
    // returning false. Returns the blocks it took.
    template <class Compare> int ringOut(VoiceLanes::LaneVectors vectors, Compare compare) {
        params.outputStage = 0;
        for (std::array<Voice, kVoices>* set : {&voices, &reference})
            for (int v = 0; v < kVoices; ++v)
                for (ovsp_morla_filters& f : (*set)[v].filter)
                    f.setQ(resonanceScale(f.type) * (0.6f + 0.08f * static_cast<float>(v)));
        Voice* all[kVoices];
        for (int v = 0; v < kVoices; ++v)
            all[v] = &voices[v];
        std::vector<float> before = records();
        int quiet = 0;
        for (int block = 0; block < kMostBlocks; ++block) {
            for (Voice& voice : reference)
                runFilterAlone(voice);
            VoiceLanes::finish(all, kVoices, kSamples, vectors);
            if (!compare(block)) return block;
            std::vector<float> after = records();
            if (std::memcmp(after.data(), before.data(), after.size() * sizeof(float)) == 0)
                return block;
            before = std::move(after);
            quiet = tiny() ? quiet + 1 : 0;
            if (quiet == kQuietBlocks) return block;
            for (std::array<Voice, kVoices>* set : {&voices, &reference})
                for (Voice& voice : *set)
                    for (float* channel : {voice.block.left, voice.block.right})
                        std::fill_n(channel, kSamples, 0.0f);
        }
        return kMostBlocks;
    }

    // Below self-oscillation: the diode ladder's feedback is four times the ladder's, the
    // Sallen-Key's nears its edge at half the range.
    static float resonanceScale(int type) {
        return type == 6 ? 0.25f : type == 7 || type == 8 ? 0.5f : 1.0f;
    }

    [[nodiscard]] bool tiny() const {
        for (const Voice& voice : voices)
            for (int s = 0; s < kSamples; ++s)
                if (std::fabs(voice.block.left[s]) > 1e-33f ||
                    std::fabs(voice.block.right[s]) > 1e-33f)
                    return false;
        return true;
    }

    // The records of every lane's filters.
    [[nodiscard]] std::vector<float> records() const {
        std::vector<float> out;
        for (const Voice& voice : voices)
            for (const ovsp_morla_filters& f : voice.filter) {
                const std::vector<float> one = fields(f);
                out.insert(out.end(), one.begin(), one.end());
            }
        return out;
    }

    static constexpr int kMostBlocks = 20000;
    static constexpr int kQuietBlocks = 64;
    VoiceParams params;
    std::array<Voice, kVoices> voices{};
    std::array<Voice, kVoices> reference{};
};

// Flush-to-zero and denormals-are-zero while it lives, as the plug-in's process call sets them.
class FlushToZero {
public:
#if defined(__SSE__) || defined(__x86_64__)
    static constexpr bool kAvailable = true;
    FlushToZero() : saved_(_mm_getcsr()) {
        _mm_setcsr(saved_ | 0x8040u);
    }
    ~FlushToZero() {
        _mm_setcsr(saved_);
    }

private:
    unsigned saved_;
#else
    static constexpr bool kAvailable = false;
#endif
};

// Whether the first n samples of a voice's block through the lanes equal the voice's alone.
::testing::AssertionResult sameBlock(const Voice& lanes, const Voice& alone, int n) {
    for (int s = 0; s < n; ++s)
        if (lanes.block.left[s] != alone.block.left[s] ||
            lanes.block.right[s] != alone.block.right[s])
            return ::testing::AssertionFailure()
                   << "sample " << s << ": " << lanes.block.left[s] << " " << lanes.block.right[s]
                   << " against " << alone.block.left[s] << " " << alone.block.right[s];
    return ::testing::AssertionSuccess();
}

// Running side by side is only a faster order of the same arithmetic: every voice gets exactly
// what it gets alone, in its output and in the states it keeps, for every filter topology, with
// mono and stereo voices mixed and a voice of another filter type among them.
TEST(VoiceLanes, EachVoiceGetsExactlyWhatItGetsAlone) {
    for (int filterType : {1, 2, 3, 4, 6, 7, 8, 9, 10, 11}) {
        SCOPED_TRACE(filterType);
        auto f = std::make_unique<LanesFixture>(filterType);
        Voice* all[kVoices];
        for (int v = 0; v < kVoices; ++v)
            all[v] = &f->voices[v];
        for (int block = 0; block < 3; ++block) { // the states carry over
            for (int v = 0; v < kVoices; ++v)
                f->runAlone(f->reference[v]);
            VoiceLanes::finish(all, kVoices, kSamples);
            for (int v = 0; v < kVoices; ++v) {
                const Voice& lanes = f->voices[v];
                const Voice& alone = f->reference[v];
                ASSERT_TRUE(sameBlock(lanes, alone, kSamples)) << "voice " << v;
                for (int side = 0; side < 2; ++side) {
                    EXPECT_EQ(lanes.filter[side].ladder.s[3], alone.filter[side].ladder.s[3]);
                    EXPECT_EQ(lanes.filter[side].svf.ic1, alone.filter[side].svf.ic1);
                    EXPECT_EQ(lanes.lpg[side].circuit().s1, alone.lpg[side].circuit().s1);
                    EXPECT_EQ(lanes.lpg[side].conductance(), alone.lpg[side].conductance());
                }
            }
        }
    }
}

// The gates side by side take each voice's vactrol updates where it takes them alone, whatever
// the voices' update intervals, the phases those leave them at and the block lengths (a block
// runs in stretches between updates, and its circuits four samples at a time, the rest one by
// one), for one group of voices or two (the second full or with spare voices), mono, stereo or
// both: every output sample, circuit state and conductance matches, with four or eight lanes to a
// vector.
TEST(VoiceLanes, GatesTakeEachVoicesUpdatesAsAlone) {
    enum Sides { Mono, Mixed, Stereo };
    for (auto vectors : {VoiceLanes::LaneVectors::Narrow, VoiceLanes::LaneVectors::Wide})
        for (int interval : {1, 3, 16})
            for (int count : {2, 5, kVoices})
                for (Sides sides : {Mono, Mixed, Stereo}) {
                    SCOPED_TRACE(testing::Message() << "interval " << interval << " wide "
                                                    << (vectors == VoiceLanes::LaneVectors::Wide)
                                                    << " voices " << count << " sides " << sides);
                    auto f = std::make_unique<LanesFixture>(1);
                    f->params.filterType = 0;
                    for (std::array<Voice, kVoices>* set : {&f->voices, &f->reference})
                        for (int v = 0; v < kVoices; ++v) {
                            LpgConfig config;
                            config.updateInterval = interval + 2 * v;
                            for (LowPassGate& gate : (*set)[v].lpg)
                                gate.configure(config);
                        }
                    Voice* all[kVoices];
                    for (int v = 0; v < kVoices; ++v)
                        all[v] = &f->voices[v];
                    std::uint32_t random = 7;
                    int block = 0;
                    for (int n : {1, 7, 16, 45, VoiceBlock::kMaxSamples, 3, 16, 29}) {
                        for (int v = 0; v < count; ++v) {
                            const bool mono = sides == Mono || (sides == Mixed && v % 2 == 0);
                            VoiceBlock& b = f->voices[v].block;
                            for (int s = 0; s < n; ++s) {
                                b.left[s] = 2.0f * unitNoise(random) - 1.0f;
                                b.right[s] = mono ? b.left[s] : 2.0f * unitNoise(random) - 1.0f;
                                b.cv[s] = 10.0f * unitNoise(random);
                            }
                            f->reference[v].block = b;
                            LanesFixture::runGateAlone(f->reference[v], n);
                        }
                        VoiceLanes::finish(all, count, n, vectors);
                        for (int v = 0; v < count; ++v) {
                            const Voice& lanes = f->voices[v];
                            const Voice& alone = f->reference[v];
                            ASSERT_TRUE(sameBlock(lanes, alone, n))
                                << "block " << block << " voice " << v;
                            for (int side = 0; side < 2; ++side) {
                                const LowPassGate& a = lanes.lpg[side];
                                const LowPassGate& b = alone.lpg[side];
                                EXPECT_EQ(a.circuit().s1, b.circuit().s1);
                                EXPECT_EQ(a.circuit().s2, b.circuit().s2);
                                EXPECT_EQ(a.conductance(), b.conductance());
                                EXPECT_EQ(a.samplesToUpdate(), b.samplesToUpdate());
                            }
                        }
                        ++block;
                    }
                }
}

// A mono voice's filters and gates part the moment its sides differ anywhere in the stretch
// asked about, and not for a difference just outside it: samples compare as floats do (a zero
// equals the other zero, a NaN equals nothing), whatever the stretch's start and length.
TEST(VoiceLanes, MonoSidesPartAtTheirFirstDifference) {
    constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
    struct Stretch {
        int from, to;
    };
    constexpr Stretch kStretches[] = {
        {0, 1}, {0, 3}, {0, 4}, {5, 12}, {3, 19}, {1, 34}, {0, VoiceBlock::kMaxSamples}};
    auto voice = std::make_unique<Voice>();
    VoiceBlock& b = voice->block;
    std::uint32_t random = 3;
    for (int s = 0; s < VoiceBlock::kMaxSamples; ++s)
        b.left[s] = b.right[s] = s % 5 == 0 ? 0.0f : noise(random);
    for (int s = 0; s < VoiceBlock::kMaxSamples; s += 5)
        b.right[s] = -0.0f;
    // Whether samples [from, to) part the sides of a voice that has been mono.
    const auto parts = [&voice](const Stretch& stretch) {
        voice->filterMono = voice->lpgMono = true;
        const bool filter = voice->filterStereo(stretch.from, stretch.to);
        const bool gate = voice->gateStereo(stretch.from, stretch.to);
        EXPECT_EQ(filter, gate);
        return filter;
    };
    for (const Stretch& stretch : kStretches) {
        SCOPED_TRACE(testing::Message() << stretch.from << ".." << stretch.to);
        EXPECT_FALSE(parts(stretch));
        for (int at : {stretch.from - 1, stretch.to})
            if (at >= 0 && at < VoiceBlock::kMaxSamples) {
                const float kept = b.right[at];
                b.right[at] = 1.5f;
                EXPECT_FALSE(parts(stretch)) << "a difference outside, at " << at;
                b.right[at] = kept;
            }
        for (int at = stretch.from; at < stretch.to; ++at)
            for (float other : {b.left[at] + 0.25f, kNan}) {
                const float kept[] = {b.left[at], b.right[at]};
                b.right[at] = other;
                b.left[at] = std::isnan(other) ? kNan : kept[0];
                EXPECT_TRUE(parts(stretch)) << "a difference at " << at;
                b.left[at] = kept[0];
                b.right[at] = kept[1];
            }
    }
}

// A vactrol at a held control voltage settles, and its conductance then holds through whole
// blocks (the gates work out their circuit factors once a block where every voice's holds): the
// lanes still give each voice what it gets alone, every output sample and circuit state, while
// all hold or one voice's still moves (in the first group or the second), for one group or two,
// mono or stereo, at block lengths below and above four samples, with four or eight lanes to a
// vector; and so with a filter ahead of the gates, with flush-to-zero as the plug-in runs, where
// both run in one loop.
TEST(VoiceLanes, HeldConductancesGiveWhatEachVoiceGetsAlone) {
    struct Case {
        int count;
        int moving; // the voice whose control voltage keeps changing, or -1
        bool stereo;
        int filterType; // 0 for none
    };
    constexpr Case kCases[] = {{2, -1, false, 0},       {2, 1, true, 0},
                               {kVoices, -1, false, 0}, {kVoices, -1, true, 0},
                               {kVoices, 0, true, 0},   {kVoices, 4, false, 0},
                               {kVoices, -1, true, 7},  {kVoices, -1, false, 4},
                               {kVoices, 3, true, 1},   {kVoices, 1, false, 10}};
    constexpr int kLengths[] = {1, 3, 16, 33, VoiceBlock::kMaxSamples, 7};
    constexpr int kHeldBlocks = 12;
    for (auto vectors : {VoiceLanes::LaneVectors::Narrow, VoiceLanes::LaneVectors::Wide})
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message()
                         << "wide " << (vectors == VoiceLanes::LaneVectors::Wide) << " voices "
                         << c.count << " moving " << c.moving << " stereo " << c.stereo
                         << " filter " << c.filterType);
            if (c.filterType > 0 && !FlushToZero::kAvailable) continue;
            std::unique_ptr<FlushToZero> mode;
            if (c.filterType > 0) mode = std::make_unique<FlushToZero>();
            auto f = std::make_unique<LanesFixture>(1);
            f->params.filterType = c.filterType;
            for (std::array<Voice, kVoices>* set : {&f->voices, &f->reference})
                for (Voice& voice : *set)
                    for (ovsp_morla_filters& filter : voice.filter)
                        filter.setType(std::max(c.filterType - 1, 0)); // one type: one loop
            std::uint32_t random = 11;
            float heldCv[kVoices];
            for (int v = 0; v < kVoices; ++v) {
                heldCv[v] = 10.0f * unitNoise(random);
                LpgConfig config; // settles within a few updates
                config.attack = config.decayFast = config.decaySlow = 1e-4;
                config.response = 0.1;
                config.updateInterval = 4 + v;
                for (std::array<Voice, kVoices>* set : {&f->voices, &f->reference})
                    for (LowPassGate& gate : (*set)[v].lpg)
                        gate.configure(config);
            }
            Voice* all[kVoices];
            for (int v = 0; v < kVoices; ++v)
                all[v] = &f->voices[v];
            int held = 0;
            for (int block = 0; block < 2000 && held < kHeldBlocks; ++block) {
                const int n = kLengths[block % std::size(kLengths)];
                double before[kVoices];
                for (int v = 0; v < c.count; ++v) {
                    VoiceBlock& b = f->voices[v].block;
                    for (int s = 0; s < n; ++s) {
                        b.left[s] = noise(random);
                        b.right[s] = c.stereo ? noise(random) : b.left[s];
                        b.cv[s] = v == c.moving ? 10.0f * unitNoise(random) : heldCv[v];
                    }
                    f->reference[v].block = b;
                    if (c.filterType > 0) LanesFixture::runFilterAlone(f->reference[v], n);
                    LanesFixture::runGateAlone(f->reference[v], n);
                    before[v] = f->voices[v].lpg[0].conductance();
                }
                VoiceLanes::finish(all, c.count, n, vectors);
                bool holds = true;
                for (int v = 0; v < c.count; ++v) {
                    const Voice& lanes = f->voices[v];
                    const Voice& alone = f->reference[v];
                    ASSERT_TRUE(sameBlock(lanes, alone, n)) << "block " << block << " voice " << v;
                    for (int side = 0; side < 2; ++side) {
                        ASSERT_EQ(lanes.lpg[side].circuit().s1, alone.lpg[side].circuit().s1);
                        ASSERT_EQ(lanes.lpg[side].circuit().s2, alone.lpg[side].circuit().s2);
                    }
                    holds = holds && (v == c.moving || lanes.lpg[0].conductance() == before[v]);
                }
                held = holds ? held + 1 : 0;
            }
            EXPECT_EQ(held, kHeldBlocks) << "the conductances never settled";
        }
}

// A resonant tail rung out to its end gives each voice, side by side, the values it gets alone,
// in every output sample and state, with four or eight lanes to a vector. Without flush-to-zero
// both flush each state every sample (an unflushed one would stay subnormal, unlike the voice's
// alone). With it (and denormals-are-zero) the lanes skip that flush: no result can be subnormal
// then, so the two differ at most in the sign of a zero, which no value depends on; and as the
// last sample of a block flushes, the states kept between blocks are the very same bits.
TEST(VoiceLanes, ResonantTailsRingOutAsAlone) {
    for (bool flushToZero : {false, true}) {
        if (flushToZero && !FlushToZero::kAvailable) continue;
        for (auto vectors : {VoiceLanes::LaneVectors::Narrow, VoiceLanes::LaneVectors::Wide})
            for (int filterType = 1; filterType <= ovsp_morla_filters::kTypeCount; ++filterType) {
                SCOPED_TRACE(testing::Message()
                             << "type " << filterType << " ftz " << flushToZero << " wide "
                             << (vectors == VoiceLanes::LaneVectors::Wide));
                std::unique_ptr<FlushToZero> mode;
                if (flushToZero) mode = std::make_unique<FlushToZero>();
                auto f = std::make_unique<LanesFixture>(filterType);
                const auto sameValues = [&](int block) {
                    for (int v = 0; v < kVoices; ++v) {
                        const Voice& lanes = f->voices[v];
                        const Voice& alone = f->reference[v];
                        if (const auto same = sameBlock(lanes, alone, kSamples); !same) {
                            ADD_FAILURE()
                                << "voice " << v << " block " << block << " " << same.message();
                            return false;
                        }
                        for (int side = 0; side < 2; ++side)
                            if (fields(lanes.filter[side]) != fields(alone.filter[side]) ||
                                flushedBits(lanes.filter[side]) !=
                                    flushedBits(alone.filter[side])) {
                                ADD_FAILURE()
                                    << "states of voice " << v << " after block " << block;
                                return false;
                            }
                    }
                    return true;
                };
                EXPECT_LT(f->ringOut(vectors, sameValues), LanesFixture::kMostBlocks)
                    << "the tails never rang out";
            }
    }
}

// A gate's tail rung out to silence gives each voice, side by side, the values it gets alone:
// the circuits' states pass the flush threshold (1e-30) on their way to zero, where a lane that
// flushed differently from the voice alone would part from it, with four or eight lanes to a
// vector.
TEST(VoiceLanes, GateTailsRingOutAsAlone) {
    for (auto vectors : {VoiceLanes::LaneVectors::Narrow, VoiceLanes::LaneVectors::Wide}) {
        SCOPED_TRACE(vectors == VoiceLanes::LaneVectors::Wide ? "wide" : "narrow");
        auto f = std::make_unique<LanesFixture>(1);
        f->params.filterType = 0;
        Voice* all[kVoices];
        for (int v = 0; v < kVoices; ++v)
            all[v] = &f->voices[v];
        const auto settled = [&f] {
            for (const Voice& voice : f->voices)
                for (const LowPassGate& gate : voice.lpg)
                    if (gate.circuit().s1 != 0.0 || gate.circuit().s2 != 0.0) return false;
            return true;
        };
        int block = 0;
        for (; block < LanesFixture::kMostBlocks && !(block > 0 && settled()); ++block) {
            for (int v = 0; v < kVoices; ++v)
                LanesFixture::runGateAlone(f->reference[v], kSamples);
            VoiceLanes::finish(all, kVoices, kSamples, vectors);
            for (int v = 0; v < kVoices; ++v) {
                const Voice& lanes = f->voices[v];
                const Voice& alone = f->reference[v];
                ASSERT_TRUE(sameBlock(lanes, alone, kSamples))
                    << "block " << block << " voice " << v;
                for (int side = 0; side < 2; ++side) {
                    ASSERT_EQ(lanes.lpg[side].circuit().s1, alone.lpg[side].circuit().s1);
                    ASSERT_EQ(lanes.lpg[side].circuit().s2, alone.lpg[side].circuit().s2);
                }
            }
            // After the first block of noise, silence with the gates closing.
            for (std::array<Voice, kVoices>* set : {&f->voices, &f->reference})
                for (Voice& voice : *set) {
                    std::fill_n(voice.block.left, kSamples, 0.0f);
                    std::fill_n(voice.block.right, kSamples, 0.0f);
                    std::fill_n(voice.block.cv, kSamples, 0.0f);
                }
        }
        EXPECT_LT(block, LanesFixture::kMostBlocks) << "the tails never rang out";
    }
}

// Wide vectors give the bits of narrow ones, the filters' and the gates' outputs and states,
// flushing each sample or not.
TEST(VoiceLanes, WideVectorsGiveTheBitsOfNarrowOnes) {
    if (!hasWideVectors()) GTEST_SKIP() << "no AVX2 on this processor";
    // FNV-1a over the bits of every voice's block and filter records, one digest per block.
    const auto digests = [](LanesFixture& f, VoiceLanes::LaneVectors vectors) {
        std::vector<std::uint64_t> out;
        f.ringOut(vectors, [&](int) {
            std::uint64_t digest = 1469598103934665603ull;
            const auto add = [&digest](const float* x, std::size_t count) {
                for (std::size_t i = 0; i < count; ++i)
                    digest = (digest ^ std::bit_cast<std::uint32_t>(x[i])) * 1099511628211ull;
            };
            for (const Voice& voice : f.voices) {
                add(voice.block.left, kSamples);
                add(voice.block.right, kSamples);
                for (const ovsp_morla_filters& filter : voice.filter) {
                    const std::vector<float> states = fields(filter);
                    add(states.data(), states.size());
                }
                for (const LowPassGate& gate : voice.lpg)
                    for (double state : {gate.circuit().s1, gate.circuit().s2})
                        digest = (digest ^ std::bit_cast<std::uint64_t>(state)) * 1099511628211ull;
            }
            out.push_back(digest);
            return true;
        });
        return out;
    };
    for (bool flushToZero : {false, true}) {
        for (int filterType = 1; filterType <= ovsp_morla_filters::kTypeCount; ++filterType) {
            SCOPED_TRACE(testing::Message() << "type " << filterType << " ftz " << flushToZero);
            std::unique_ptr<FlushToZero> mode;
            if (flushToZero) mode = std::make_unique<FlushToZero>();
            auto wide = std::make_unique<LanesFixture>(filterType);
            auto narrow = std::make_unique<LanesFixture>(filterType);
            EXPECT_EQ(digests(*wide, VoiceLanes::LaneVectors::Wide),
                      digests(*narrow, VoiceLanes::LaneVectors::Narrow));
        }
    }
}

// Voices whose filter lanes fill one to four vectors, whole or in part, at a rate and a block
// length, with each voice's two filters copied to run alone.
class FilterLanesCase {
public:
    struct Setting {
        VoiceLanes::LaneVectors vectors;
        int filterType;
        float rate;
        int count;
        bool stereo;
        int n;
    };

    explicit FilterLanesCase(const Setting& setting) : c_(setting) {
        params_.filterType = c_.filterType;
        params_.outputStage = 0;
        for (int v = 0; v < c_.count; ++v) {
            Voice& voice = voices_[v];
            voice.vp = &params_;
            all_[v] = &voice;
            for (ovsp_morla_filters& f : voice.filter) {
                f.setSampleRate(c_.rate);
                f.setType(c_.filterType - 1);
                f.setFrequency(200.0f + 1500.0f * static_cast<float>(v));
                f.setQ(LanesFixture::resonanceScale(f.type) * 0.12f * static_cast<float>(v));
                f.setDrive(0.15f * static_cast<float>(v));
            }
            std::copy_n(voice.filter, 2, alone_[v]);
        }
    }

    // A block of noise through the lanes and through the filters alone: every sample and every
    // record that ran must match.
    void expectBlockMatches(std::uint32_t& random) {
        for (int v = 0; v < c_.count; ++v) {
            VoiceBlock& b = voices_[v].block;
            for (int s = 0; s < c_.n; ++s) {
                b.left[s] = noise(random);
                b.right[s] = c_.stereo ? noise(random) : b.left[s];
            }
            b.length = c_.n;
            left_[v].assign(b.left, b.left + c_.n);
            right_[v].assign(b.right, b.right + c_.n);
            for (int s = 0; s < c_.n; ++s) {
                left_[v][s] = alone_[v][0].process(left_[v][s]);
                right_[v][s] = c_.stereo ? alone_[v][1].process(right_[v][s]) : left_[v][s];
            }
        }
        VoiceLanes::finish(all_, c_.count, c_.n, c_.vectors);
        for (int v = 0; v < c_.count; ++v) {
            const Voice& voice = voices_[v];
            for (int s = 0; s < c_.n; ++s) {
                ASSERT_EQ(voice.block.left[s], left_[v][s]) << "voice " << v << " sample " << s;
                ASSERT_EQ(voice.block.right[s], right_[v][s]) << "voice " << v << " sample " << s;
            }
            for (int side = 0; side < (c_.stereo ? 2 : 1); ++side)
                ASSERT_EQ(flushedBits(voice.filter[side]), flushedBits(alone_[v][side]))
                    << "voice " << v;
        }
    }

private:
    Setting c_;
    VoiceParams params_;
    std::array<Voice, VoiceLanes::kMaxVoices> voices_{};
    Voice* all_[VoiceLanes::kMaxVoices] = {};
    ovsp_morla_filters alone_[VoiceLanes::kMaxVoices][2];
    std::vector<float> left_[VoiceLanes::kMaxVoices];
    std::vector<float> right_[VoiceLanes::kMaxVoices];
};

// However many lanes there are, whatever the rate and the block length, with or without
// flush-to-zero, each voice's filtered blocks and filter records are those of its filters alone.
TEST(VoiceLanes, FiltersMatchAloneAtEveryLaneCountRateAndBlockLength) {
    std::uint32_t random = 5;
    for (bool flushToZero : {false, true}) {
        if (flushToZero && !FlushToZero::kAvailable) continue;
        std::unique_ptr<FlushToZero> mode;
        if (flushToZero) mode = std::make_unique<FlushToZero>();
        for (auto vectors : {VoiceLanes::LaneVectors::Narrow, VoiceLanes::LaneVectors::Wide})
            for (int filterType : {1, 4, 7, 10}) // one of each topology
                for (float rate : {44100.0f, 192000.0f})
                    for (int count : {1, 3, 5, 8})
                        for (bool stereo : {false, true})
                            for (int n : {1, 16, 45, VoiceBlock::kMaxSamples}) {
                                const FilterLanesCase::Setting c{vectors, filterType, rate,
                                                                 count,   stereo,     n};
                                SCOPED_TRACE(testing::Message()
                                             << "ftz " << flushToZero << " wide "
                                             << (vectors == VoiceLanes::LaneVectors::Wide)
                                             << " type " << filterType << " rate " << rate
                                             << " voices " << count << " stereo " << stereo << " n "
                                             << n);
                                auto lanes = std::make_unique<FilterLanesCase>(c);
                                for (int block = 0; block < 2; ++block) { // the states carry over
                                    SCOPED_TRACE(block);
                                    lanes->expectBlockMatches(random);
                                    if (testing::Test::HasFatalFailure()) return;
                                }
                            }
    }
}

// Voices of one filter type with their filters and gates, copied to run alone, block after block,
// the filter off in block 0. Every other voice has equal sides up to block 2, where they part;
// the others keep them equal, but for voice 3 where partedGate has it stereo in block 0, so that
// from then on its gate runs stereo while its filter runs mono.
class FilterAndGateCase {
public:
    FilterAndGateCase(int filterType, double rate, int count, bool partedGate)
        : count_(count), partedGate_(partedGate) {
        params_.outputStage = 2; // LPG Both
        for (int v = 0; v < count; ++v) {
            Voice& voice = voices_[v];
            LpgConfig config;
            config.type = v % 3 == 0 ? LpgConfig::kGate : LpgConfig::kBoth;
            config.updateInterval = 3 + 2 * v;
            config.response = 0.4 + 0.2 * v;
            for (LowPassGate& gate : voice.lpg)
                gate.configure(config);
            voice.prepare(params_, rate, 16, rate / 32.0, v); // ends the change of circuit type
            all_[v] = &voice;
            for (ovsp_morla_filters& f : voice.filter) {
                f.setType(filterType - 1);
                f.setFrequency(250.0f + 1100.0f * static_cast<float>(v));
                f.setQ(LanesFixture::resonanceScale(f.type) * 0.11f * static_cast<float>(v));
                f.setDrive(0.12f * static_cast<float>(v));
            }
            alone_[v] = voice;
        }
    }

    // Block `block` of n samples of noise, its filter on from block 1, through the lanes and
    // through each voice alone: every sample, filter record and gate state must match.
    void expectBlockMatches(int block, int n, int filterType, std::uint32_t& random) {
        params_.filterType = block == 0 ? 0 : filterType;
        for (int v = 0; v < count_; ++v) {
            const bool stereo = (v % 2 == 1 && block >= 2) || (partedGate_ && v == 3 && block == 0);
            VoiceBlock& b = voices_[v].block;
            for (int s = 0; s < n; ++s) {
                b.left[s] = noise(random);
                b.right[s] = stereo ? noise(random) : b.left[s];
                b.cv[s] = 5.0f + 5.0f * noise(random);
            }
            b.length = n;
            alone_[v].block = b;
            if (params_.filterType > 0) runFilterAlone(alone_[v], n);
            LanesFixture::runGateAlone(alone_[v], n);
        }
        VoiceLanes::finish(all_, count_, n);
        for (int v = 0; v < count_; ++v) {
            const Voice& lanes = voices_[v];
            const Voice& alone = alone_[v];
            ASSERT_TRUE(sameBlock(lanes, alone, n)) << "voice " << v;
            for (int side = 0; side < 2; ++side) {
                ASSERT_EQ(flushedBits(lanes.filter[side]), flushedBits(alone.filter[side]))
                    << "voice " << v << " side " << side;
                const LowPassGate& a = lanes.lpg[side];
                const LowPassGate& b = alone.lpg[side];
                ASSERT_EQ(a.circuit().s1, b.circuit().s1) << "voice " << v << " side " << side;
                ASSERT_EQ(a.circuit().s2, b.circuit().s2) << "voice " << v << " side " << side;
                ASSERT_EQ(a.conductance(), b.conductance()) << "voice " << v;
            }
        }
    }

private:
    static void runFilterAlone(Voice& voice, int n) {
        VoiceBlock& b = voice.block;
        const bool stereo = voice.filterStereo(0, n);
        for (int s = 0; s < n; ++s) {
            b.left[s] = voice.filter[0].process(b.left[s]);
            b.right[s] = stereo ? voice.filter[1].process(b.right[s]) : b.left[s];
        }
    }

    int count_;
    bool partedGate_;
    VoiceParams params_;
    std::array<Voice, VoiceLanes::kMaxVoices> voices_{};
    std::array<Voice, VoiceLanes::kMaxVoices> alone_{};
    Voice* all_[VoiceLanes::kMaxVoices] = {};
};

// With flush-to-zero, as the plug-in runs, the filters and gates of more than four voices run
// in one loop where each voice's gate is as stereo as its filter, all mono or some stereo, and
// one after the other in a block where sides part or a stereo gate follows a mono filter: either
// way every voice gets what its filter and gate give it alone, for every filter type, at any rate
// and block length.
TEST(VoiceLanes, FiltersAndGatesTogetherMatchAlone) {
    if (!FlushToZero::kAvailable) GTEST_SKIP() << "no flush-to-zero on this processor";
    const FlushToZero mode;
    std::uint32_t random = 11;
    for (int filterType = 1; filterType <= ovsp_morla_filters::kTypeCount; ++filterType)
        for (double rate : {22050.0, 48000.0, 192000.0})
            for (int count : {5, VoiceLanes::kMaxVoices})
                for (bool partedGate : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << "type " << filterType << " rate " << rate << " voices " << count
                                 << " parted gate " << partedGate);
                    auto c =
                        std::make_unique<FilterAndGateCase>(filterType, rate, count, partedGate);
                    int block = 0;
                    for (int n : {16, 7, 33, 1, VoiceBlock::kMaxSamples, 16}) {
                        SCOPED_TRACE(testing::Message() << "block " << block << " n " << n);
                        c->expectBlockMatches(block++, n, filterType, random);
                        if (testing::Test::HasFatalFailure()) return;
                    }
                }
}

} // namespace
} // namespace zorvalinth::dsp
