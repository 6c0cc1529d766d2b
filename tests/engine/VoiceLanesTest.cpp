#include "engine/VoiceLanes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>

namespace zorvalinth::dsp {
namespace {

constexpr double kRate = 96000.0;
constexpr int kSamples = 32; // a 16-frame sub-block at 2x
constexpr int kVoices = 5;   // lanes do not fill whole vectors

// Voices with their own filter settings and gate states, some with a mono block, and copies of
// them that run their filters and gates alone, sample by sample, through the filter's and the
// gate's own interfaces.
struct LanesFixture {
    explicit LanesFixture(int filterType) {
        params.filterType = filterType;
        params.outputStage = 2; // LPG Both
        std::uint32_t random = 99;
        auto next = [&] {
            random = random * 1664525u + 1013904223u;
            return static_cast<float>(random >> 8) * 0x1p-24f; // 0..1
        };
        for (int v = 0; v < kVoices; ++v) {
            Voice& voice = voices[v];
            voice.prepare(params, kRate, kSamples, kRate / 32.0, v);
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
                voice.block.left[s] = 2.0f * next() - 1.0f;
                voice.block.right[s] = mono ? voice.block.left[s] : 2.0f * next() - 1.0f;
                voice.block.cv[s] = 10.0f * next();
            }
            voice.block.length = kSamples;
            reference[v] = voice;
        }
    }

    void runAlone(Voice& voice) {
        VoiceBlock& b = voice.block;
        const bool stereo = voice.filterStereo(0, kSamples);
        for (int s = 0; s < kSamples; ++s) {
            b.left[s] = voice.filter[0].process(b.left[s]);
            b.right[s] = stereo ? voice.filter[1].process(b.right[s]) : b.left[s];
        }
        const bool gateStereo = voice.gateStereo(0, kSamples);
        for (int s = 0; s < kSamples; ++s) {
            const double g = voice.lpg[0].vactrolStep(b.cv[s]);
            if (gateStereo && voice.lpg[0].updateDue()) voice.lpg[1].smoothGain();
            b.left[s] = static_cast<float>(voice.lpg[0].filterSample(b.left[s], g));
            b.right[s] = gateStereo ? static_cast<float>(voice.lpg[1].filterSample(b.right[s], g))
                                    : b.left[s];
        }
    }

    VoiceParams params;
    std::array<Voice, kVoices> voices{};
    std::array<Voice, kVoices> reference{};
};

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
                for (int s = 0; s < kSamples; ++s) {
                    ASSERT_EQ(lanes.block.left[s], alone.block.left[s]) << v << " " << s;
                    ASSERT_EQ(lanes.block.right[s], alone.block.right[s]) << v << " " << s;
                }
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

} // namespace
} // namespace zorvalinth::dsp
