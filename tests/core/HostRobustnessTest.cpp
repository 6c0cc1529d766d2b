// The plug-in under hosts that are strict and sloppy by turns, driven through its clap_plugin
// record: any sample rate, any block size, dense hostile events, transports with and without
// their flags, and activation cycles. Whatever comes in, what goes out is finite, never
// denormal, and silent once the notes and their tails have ended.

#include "core/ParameterTable.h"
#include "core/ZorvalinthPlugin.h"
#include "platform/clap/EventBuilders.h"
#include "support/PluginHarness.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using Harness = zvtest::PluginHarness;
using Events = clap::helpers::InputEvents;
using clap::helpers::paramValueEvent;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr float kQuiet = 1e-4f;         // -80 dBFS
constexpr float kSilent = 1e-5f;        // -100 dBFS
constexpr float kCeiling = 0.98855296f; // the output limiter's soft-clip bound
constexpr int kKey = 57;                // 220 Hz; the default patch plays it as a sine

clap_event_note_t note(uint16_t type, uint32_t time, int key) {
    return clap::helpers::noteEvent(type, time, -1, 0, 0, static_cast<int16_t>(key), 1.0);
}

// Every sample of every channel the host got in the last block is finite and either zero or a
// normal float.
testing::AssertionResult cleanOutput(const Harness& h) {
    const auto check = [](const auto& channels) -> testing::AssertionResult {
        for (size_t c = 0; c < channels.size(); ++c)
            for (size_t i = 0; i < channels[c].size(); ++i) {
                const double x = channels[c][i];
                if (!std::isfinite(x))
                    return testing::AssertionFailure()
                           << "channel " << c << " frame " << i << " is " << x;
                if (x != 0.0 && std::fabs(x) < std::numeric_limits<float>::min())
                    return testing::AssertionFailure()
                           << "channel " << c << " frame " << i << " is denormal: " << x;
            }
        return testing::AssertionSuccess();
    };
    const testing::AssertionResult narrow = check(h.buffers);
    return narrow ? check(h.wide) : narrow;
}

float peakOf(const Harness& h) {
    float peak = 0.0f;
    for (const auto& channel : h.buffers)
        for (float x : channel)
            peak = std::max(peak, std::fabs(x));
    for (const auto& channel : h.wide)
        for (double x : channel)
            peak = std::max(peak, static_cast<float>(std::fabs(x)));
    return peak;
}

// Sets parameters from their host values, in a block of their own.
void setParams(Harness& h, std::initializer_list<std::pair<clap_id, double>> values) {
    Events in;
    for (const auto& [id, value] : values)
        in.add(paramValueEvent(id, value));
    h.run(16, in);
}

// Every effect on, with settings whose tails end soon: shortest reverb, quietest
// delay regeneration at its shortest time, least flanger and phaser feedback.
void allEffectsWithShortTails(Harness& h) {
    setParams(h, {{5000, 0},
                  {5032, 0},
                  {5064, 0},
                  {5096, 0},
                  {5128, 0},
                  {5160, 0},
                  {5068, 0.1},
                  {5040, -30},
                  {5034, 0},
                  {5035, 0},
                  {5103, -60},
                  {5170, 0},
                  {5176, 0}});
}

uint32_t tailOf(const Harness& h) {
    const auto* tail =
        static_cast<const clap_plugin_tail_t*>(h.plugin->get_extension(h.plugin, CLAP_EXT_TAIL));
    return tail->get(h.plugin);
}

// Frequency from the mean spacing of rising zero crossings.
double zeroCrossingHz(const std::vector<float>& x, double rate) {
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (size_t i = 1; i < x.size(); ++i)
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = double(i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            crossings += first >= 0.0;
            if (first < 0.0) first = t;
            last = t;
        }
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

// Runs blocks of `block` frames for `seconds`, checking each; the left channel of them all.
std::vector<float> runFor(Harness& h, double seconds, double rate, uint32_t block) {
    std::vector<float> left;
    const auto frames = static_cast<size_t>(seconds * rate);
    while (left.size() < frames) {
        h.run(block);
        EXPECT_TRUE(cleanOutput(h));
        left.insert(left.end(), h.buffers[0].begin(), h.buffers[0].end());
    }
    return left;
}

// ---- sample rates ------------------------------------------------------------------------

// A phrase whose every part depends on the rate: the limiter (the default sine peaks above its
// threshold), delay and reverb, envelopes, and a gesture loop running freely at 120 BPM.
struct Rendering {
    std::vector<float> left;
    uint32_t tail = 0;
    float loopPhase = 0.0f;
};

Rendering renderRateProbe(Harness& h) {
    setParams(h, {{5032, 0}, {5064, 0}});
    h.object().gestureLoop().pressRecord();
    Rendering r;
    for (int block = 0; block < 120; ++block) {
        Events in;
        if (block == 0) in.add(note(CLAP_EVENT_NOTE_ON, 10, kKey));
        if (block == 60) in.add(note(CLAP_EVENT_NOTE_OFF, 0, kKey));
        h.run(256, in);
        r.left.insert(r.left.end(), h.buffers[0].begin(), h.buffers[0].end());
    }
    r.tail = tailOf(h);
    r.loopPhase = h.object().gestureLoop().phase();
    return r;
}

TEST(HostRates, ARateThatIsNoRateRunsAt48kHz) {
    Harness reference(256, 48000.0);
    const Rendering expected = renderRateProbe(reference);
    ASSERT_GT(expected.loopPhase, 0.0f);
    for (const double rate : {0.0, -44100.0, kNaN, kInf, -kInf}) {
        Harness h(256, rate);
        const Rendering got = renderRateProbe(h);
        EXPECT_TRUE(got.left == expected.left) << "activated at " << rate;
        EXPECT_EQ(got.tail, expected.tail) << rate;
        EXPECT_EQ(got.loopPhase, expected.loopPhase) << rate;
    }
}

class EveryRate : public testing::TestWithParam<double> {};

TEST_P(EveryRate, PlaysInTuneThroughEveryEffectAndFallsSilent) {
    const double rate = GetParam();
    constexpr uint32_t kBlock = 256;
    Harness h(kBlock, rate);

    Events on;
    on.add(note(CLAP_EVENT_NOTE_ON, 0, kKey));
    h.run(kBlock, on);
    const std::vector<float> held = runFor(h, 0.3, rate, kBlock);
    const std::vector<float> settled(held.end() - static_cast<long>(0.1 * rate), held.end());
    EXPECT_NEAR(zeroCrossingHz(settled, rate), 220.0, 0.5);
    Events off;
    off.add(note(CLAP_EVENT_NOTE_OFF, 0, kKey));
    h.run(kBlock, off);
    int blocks = 0;
    while (h.run(kBlock) != CLAP_PROCESS_SLEEP && ++blocks < rate / kBlock)
        ASSERT_TRUE(cleanOutput(h));
    EXPECT_LT(blocks, rate / kBlock) << "asleep within a second of the release";
    h.run(kBlock);
    EXPECT_LT(peakOf(h), kQuiet) << "and quiet when woken";

    allEffectsWithShortTails(h);
    h.run(kBlock, on);
    runFor(h, 0.2, rate, kBlock);
    h.run(kBlock, off);
    runFor(h, 2.5, rate, kBlock); // the phaser rings longest, at the lowest rates
    EXPECT_LT(peakOf(h), kSilent) << "every effect's tail has ended";
}

INSTANTIATE_TEST_SUITE_P(OneKilohertzTo768, EveryRate,
                         testing::Values(1000.0, 8000.0, 11025.0, 16000.0, 22050.0, 44100.0,
                                         48000.0, 96000.0, 192000.0, 384000.0, 768000.0),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

} // namespace
