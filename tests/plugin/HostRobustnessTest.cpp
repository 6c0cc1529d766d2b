// The plug-in under hosts that are strict and sloppy by turns, driven through its clap_plugin
// record: any sample rate, any block size, dense hostile events, transports with and without
// their flags, and activation cycles. Whatever comes in, what goes out is finite, never
// denormal, and silent once the notes and their tails have ended.

#include "core/ParameterIds.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"
#include "support/PluginHarness.h"

#include <algorithm>
#include <array>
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
constexpr float kRobustSilent = 1e-5f;  // -100 dBFS
constexpr float kCeiling = 0.98855296f; // the output limiter's soft-clip bound
constexpr int kKey = 57;                // 220 Hz; the default patch plays it as a sine

clap_event_note_t robustNote(uint16_t type, uint32_t time, int key) {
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
        if (block == 0) in.add(robustNote(CLAP_EVENT_NOTE_ON, 10, kKey));
        if (block == 60) in.add(robustNote(CLAP_EVENT_NOTE_OFF, 0, kKey));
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
    on.add(robustNote(CLAP_EVENT_NOTE_ON, 0, kKey));
    h.run(kBlock, on);
    const std::vector<float> held = runFor(h, 0.3, rate, kBlock);
    const std::vector<float> settled(held.end() - static_cast<long>(0.1 * rate), held.end());
    EXPECT_NEAR(zeroCrossingHz(settled, rate), 220.0, 0.5);
    Events off;
    off.add(robustNote(CLAP_EVENT_NOTE_OFF, 0, kKey));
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
    EXPECT_LT(peakOf(h), kRobustSilent) << "every effect's tail has ended";
}

INSTANTIATE_TEST_SUITE_P(OneKilohertzTo768, EveryRate,
                         testing::Values(1000.0, 8000.0, 11025.0, 16000.0, 22050.0, 44100.0,
                                         48000.0, 96000.0, 192000.0, 384000.0, 768000.0),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param)) + "Hz";
                         });

// ---- block sizes -------------------------------------------------------------------------

// A phrase at fixed frames, cut into the host's blocks wherever they fall: notes, and a sweep of
// parameter values at frames off the control grid (as hosts send automation).
struct TimedEvent {
    uint32_t frame;
    uint16_t type;
    int key;
};
constexpr TimedEvent kPhrase[] = {{100, CLAP_EVENT_NOTE_ON, kKey},
                                  {5000, CLAP_EVENT_NOTE_ON, 64},
                                  {12000, CLAP_EVENT_NOTE_OFF, kKey},
                                  {20000, CLAP_EVENT_NOTE_OFF, 64}};
constexpr uint32_t kPhraseFrames = 32000;

enum class Patch { Plain, Modulated, ModulatedThroughEffects };

// A patch whose sound moves at the control rate: mono legato with a 200 ms glide, the
// sequencer stepping operator 1's pitch, a cycling function generator on its level and the
// LFO, locked to the playing song, on its warp; then, if asked, every effect on with the
// delay's time modulated. The values go with the first block's events.
void modulatedPatch(Harness& h, Events& in, bool effects) {
    using namespace zorvalinth::param;
    if (effects) {
        for (int slot = 0; slot < 6; ++slot) {
            in.add(paramValueEvent(effectBypass(slot), 0));
            in.add(paramValueEvent(effectMix(slot), 40));
        }
        in.add(paramValueEvent(kMurlDepth, 60));
    }
    zorvalinth::ParameterRig& rig = h.object().rig();
    EXPECT_TRUE(rig.addRouting(27, kPitch1)); // sequencer
    EXPECT_TRUE(rig.addRouting(23, kLevel1)); // function generator 1
    EXPECT_TRUE(rig.addRouting(3, kWarp1));   // LFO 1
    const std::pair<clap_id, double> values[] = {
        {kVoiceMode, 1}, {kPortamento, 200}, {kLevel1, 50},   {kFnRise1, 30},
        {kFnFall1, 70},  {kFnCycle1, 1},     {sqStep(1), 30}, {sqStep(2), -50},
        {sqStep(3), 80}, {kSqLength, 4},     {kLfoSync1, 1}};
    for (const auto& [id, value] : values)
        in.add(paramValueEvent(id, value));
}

std::vector<float> renderPhraseInBlocks(uint32_t block, Patch patch) {
    Harness h(block);
    std::vector<float> left;
    for (uint32_t start = 0; start < kPhraseFrames; start += block) {
        Events in;
        if (patch != Patch::Plain && start == 0)
            modulatedPatch(h, in, patch == Patch::ModulatedThroughEffects);
        for (uint32_t frame = start; frame < start + block; ++frame) {
            for (const TimedEvent& e : kPhrase)
                if (e.frame == frame) in.add(robustNote(e.type, frame - start, e.key));
            if (frame % 997 == 0) // cross-modulation 0 .. 100 %
                in.add(paramValueEvent(zorvalinth::param::kXmod, frame % 101, frame - start));
        }
        // A playing song from frame 0, at the tempo that makes a frame 2^-15 beats, so that
        // every block's position is exact in the host's fixed point.
        clap_event_transport_t song{};
        song.flags = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                     CLAP_TRANSPORT_IS_PLAYING;
        song.tempo = 48000.0 * 60.0 / 32768.0;
        song.song_pos_beats = static_cast<clap_beattime>(start) << 16;
        h.run(block, in, 2, patch == Patch::Plain ? nullptr : &song);
        EXPECT_TRUE(cleanOutput(h)) << "block " << block;
        left.insert(left.end(), h.buffers[0].begin(), h.buffers[0].end());
    }
    left.resize(kPhraseFrames);
    return left;
}

// Control steps fall on a 16-frame grid that runs on across host blocks and events, so where the
// host cuts its blocks changes nothing: every timing (sequencer steps, glide, function
// generators, smoothers) stays, and only rounding differs.
class HostBlocks : public testing::TestWithParam<Patch> {};

TEST_P(HostBlocks, EveryBlockSizeRendersThePhraseAlike) {
    const std::vector<float> reference = renderPhraseInBlocks(256, GetParam());
    float peak = 0.0f;
    for (const float x : reference)
        peak = std::max(peak, std::fabs(x));
    ASSERT_GT(peak, 0.1f);
    for (const uint32_t block : {1u, 7u, 16u, 17u, 100u, 4096u}) {
        const std::vector<float> got = renderPhraseInBlocks(block, GetParam());
        float worst = 0.0f;
        for (size_t i = 0; i < got.size(); ++i)
            worst = std::max(worst, std::fabs(got[i] - reference[i]));
        EXPECT_LT(20.0 * std::log10(std::max(worst, 1e-30f) / peak), -90.0)
            << "blocks of " << block;
    }
}

std::string patchName(const testing::TestParamInfo<Patch>& info) {
    switch (info.param) {
    case Patch::Plain:
        return "Plain";
    case Patch::Modulated:
        return "Modulated";
    default:
        return "ModulatedThroughEffects";
    }
}

INSTANTIATE_TEST_SUITE_P(Patches, HostBlocks,
                         testing::Values(Patch::Plain, Patch::Modulated,
                                         Patch::ModulatedThroughEffects),
                         patchName);

// ---- dense hostile events ----------------------------------------------------------------

// A seeded host that sends every kind of event, with values in and far out of range or not
// numbers at all, to keys, channels, ports and notes that exist and that do not, at times out
// of order and past the end of the block, some in a foreign event space or cut short.
class HostileHost {
public:
    HostileHost(uint32_t seed, const Harness& h) : rng_(seed) {
        const auto* params = static_cast<const clap_plugin_params_t*>(
            h.plugin->get_extension(h.plugin, CLAP_EXT_PARAMS));
        for (uint32_t i = 0; i < params->count(h.plugin); ++i) {
            clap_param_info_t info{};
            params->get_info(h.plugin, i, &info);
            // The limiter stays on, so that its ceiling bounds what comes out.
            if (info.id != kLimiterSwitch) ids_.push_back(info.id);
            cookies_.push_back(info.cookie);
        }
        ids_.insert(ids_.end(), {0, 1004, 99999, CLAP_INVALID_ID});
        for (uint8_t& b : sysex_)
            b = static_cast<uint8_t>(pick(256));
    }

    void fill(Events& in, uint32_t frames) {
        const int count = pick(25);
        std::vector<uint32_t> times(static_cast<size_t>(count));
        for (uint32_t& t : times)
            t = pick(frames + 8); // a few at or past the end
        std::sort(times.begin(), times.end());
        if (count > 1 && pick(8) == 0) std::swap(times.front(), times.back());
        for (const uint32_t t : times)
            add(in, t);
    }

    static constexpr clap_id kLimiterSwitch = 1013;

private:
    uint32_t pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    template <class T> T pickFrom(std::initializer_list<T> values) {
        return values.begin()[pick(static_cast<uint32_t>(values.size()))];
    }
    // Mostly plausible, sometimes absurd or not a number.
    double number() {
        switch (pick(8)) {
        case 0:
            return pickFrom({kNaN, kInf, -kInf, 1e300, -1e300, 4.9e-324, 0.0});
        case 1:
            return std::uniform_real_distribution<double>(-1e6, 1e6)(rng_);
        default:
            return std::uniform_real_distribution<double>(-2.0, 2.0)(rng_);
        }
    }
    int16_t key() { return pick(4) ? int16_t(pick(128)) : pickFrom<int16_t>({-1, 128, 300, -7}); }
    int16_t channel() { return pick(4) ? int16_t(pick(16)) : pickFrom<int16_t>({-1, 16, 999}); }
    int16_t port() { return pick(4) ? 0 : pickFrom<int16_t>({-1, 1, 42}); }
    int32_t noteId() { return pick(2) ? -1 : pickFrom<int32_t>({0, 1, 7, 31, INT32_MAX}); }
    clap_id id() { return ids_[pick(static_cast<uint32_t>(ids_.size()))]; }
    // Fixed-point beats (2^-31 beats), anywhere in their range.
    int64_t beatTime() {
        return pick(4) ? int64_t(pick(1u << 20)) << 24
                       : pickFrom<int64_t>({INT64_MIN, INT64_MAX, -(int64_t(1) << 40)});
    }
    void* cookie() { return pick(2) ? nullptr : cookies_[pick(uint32_t(cookies_.size()))]; }

    void add(Events& in, uint32_t time) {
        switch (pick(9)) {
        case 0:
        case 1: {
            auto e = clap::helpers::noteEvent(
                pickFrom<uint16_t>({CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_ON, CLAP_EVENT_NOTE_OFF,
                                    CLAP_EVENT_NOTE_CHOKE}),
                time, noteId(), port(), channel(), key(), number());
            return finish(in, e, e.header);
        }
        case 2: {
            clap_event_note_expression_t e{};
            e.header = clap::helpers::eventHeader(sizeof e, CLAP_EVENT_NOTE_EXPRESSION, time);
            e.expression_id = static_cast<clap_note_expression>(pick(9));
            e.note_id = noteId();
            e.port_index = port();
            e.channel = channel();
            e.key = key();
            e.value = number();
            return finish(in, e, e.header);
        }
        case 3:
        case 4: {
            auto e = paramValueEvent(id(), number(), time);
            e.cookie = cookie();
            return finish(in, e, e.header);
        }
        case 5: {
            auto e = clap::helpers::paramModEvent(id(), number(), noteId(), key());
            e.header.time = time;
            e.cookie = cookie();
            return finish(in, e, e.header);
        }
        case 6: {
            auto e = clap::helpers::midiEvent(time, uint8_t(pick(256)), uint8_t(pick(256)),
                                              uint8_t(pick(256)));
            return finish(in, e, e.header);
        }
        case 7: {
            clap_event_midi_sysex_t e{};
            e.header = clap::helpers::eventHeader(sizeof e, CLAP_EVENT_MIDI_SYSEX, time);
            e.buffer = sysex_.data();
            e.size = pick(uint32_t(sysex_.size()));
            return finish(in, e, e.header);
        }
        default: {
            clap_event_transport_t e{};
            e.header = clap::helpers::eventHeader(sizeof e, CLAP_EVENT_TRANSPORT, time);
            e.flags = pick(256);
            e.song_pos_beats = beatTime();
            e.bar_start = beatTime();
            e.tempo = number() * 100.0;
            e.tsig_num = static_cast<uint16_t>(pick(20));
            e.tsig_denom = static_cast<uint16_t>(pick(20));
            return finish(in, e, e.header);
        }
        }
    }

    // One event in ten goes to a foreign space or claims less than its type's size.
    template <class Event> void finish(Events& in, Event& e, clap_event_header_t& header) {
        if (pick(10) == 0) header.space_id = 7;
        if (pick(10) == 0) header.size = sizeof(clap_event_header_t);
        in.add(e);
    }

    std::mt19937 rng_;
    std::vector<clap_id> ids_;
    std::vector<void*> cookies_;
    std::array<uint8_t, 64> sysex_{};
};

struct StormCase {
    uint32_t seed;
    double rate;
    bool wide; // the host gives 64-bit buffers
};

class HostileEvents : public testing::TestWithParam<StormCase> {};

TEST_P(HostileEvents, OutputStaysFiniteAndBoundedAndEndsSilent) {
    const auto [seed, rate, wide] = GetParam();
    constexpr uint32_t kMaxBlock = 512;
    Harness h(kMaxBlock, rate);
    HostileHost host(seed, h);
    std::mt19937 sizes(seed);
    for (int block = 0; block < 400; ++block) {
        const uint32_t frames = 1 + sizes() % kMaxBlock;
        Events in;
        host.fill(in, frames);
        if (wide)
            h.run64(frames, in, 2);
        else
            h.run(frames, in);
        ASSERT_TRUE(cleanOutput(h)) << "block " << block;
        ASSERT_LE(peakOf(h), kCeiling) << "block " << block;
    }
    const zorvalinth::ParameterRig& rig = h.object().rig();
    for (size_t i = 0; i < rig.size(); ++i) {
        const zorvalinth::ParameterState& s = *rig.at(i);
        EXPECT_TRUE(s.plain() >= s.descriptor->minValue && s.plain() <= s.descriptor->maxValue)
            << s.descriptor->id << " = " << s.plain();
        EXPECT_TRUE(std::isfinite(s.modulation.load())) << s.descriptor->id;
    }
    const std::vector<uint8_t> state = h.saveState();
    EXPECT_EQ(h.saveState(), state) << "saved twice, byte-identical";
    Harness reopened(kMaxBlock, rate);
    ASSERT_TRUE(reopened.loadState(state));
    EXPECT_EQ(reopened.saveState(), state);

    // Every note released and every effect bypassed: once the voices' tails have passed, the
    // plug-in sleeps, and it is quiet when woken.
    Events end;
    end.add(clap::helpers::noteEvent(CLAP_EVENT_NOTE_OFF, 0, -1, -1, -1, -1, 0.0));
    for (uint8_t channel = 0; channel < 16; ++channel)
        end.add(clap::helpers::midiEvent(0, uint8_t(0xB0 | channel), 123, 0));
    for (int effect = 0; effect < 6; ++effect)
        end.add(paramValueEvent(clap_id(5000 + 32 * effect), 1.0));
    h.run(kMaxBlock, end);
    const double limit = (tailOf(h) / rate + 1.0) * rate / kMaxBlock;
    int blocks = 0;
    while (h.run(kMaxBlock) != CLAP_PROCESS_SLEEP && ++blocks < limit)
        ASSERT_TRUE(cleanOutput(h));
    EXPECT_LT(blocks, limit) << "asleep once the tail has passed";
    h.run(kMaxBlock);
    EXPECT_LT(peakOf(h), kQuiet);
}

INSTANTIATE_TEST_SUITE_P(Seeded, HostileEvents,
                         testing::Values(StormCase{1, 48000.0, false}, StormCase{2, 44100.0, true},
                                         StormCase{3, 8000.0, false},
                                         StormCase{4, 192000.0, false}),
                         [](const auto& info) {
                             return "seed" + std::to_string(info.param.seed) + "_" +
                                    std::to_string(int(info.param.rate)) + "Hz" +
                                    (info.param.wide ? "_64bit" : "");
                         });

// ---- transports ----------------------------------------------------------------------------

constexpr int64_t kBeat = int64_t(1) << 31; // CLAP fixed-point beats

clap_event_transport_t transport(uint32_t flags, double tempo, int64_t songBeats, int64_t barStart,
                                 uint16_t numerator, uint16_t denominator) {
    clap_event_transport_t t{};
    t.header = clap::helpers::eventHeader(sizeof t, CLAP_EVENT_TRANSPORT, 0);
    t.flags = flags;
    t.tempo = tempo;
    t.song_pos_beats = songBeats;
    t.bar_start = barStart;
    t.tsig_num = numerator;
    t.tsig_denom = denominator;
    return t;
}

// Everything that follows the host's tempo and bars: a synced LFO on the pitch, the synced
// sequencer on the level, the synced delay half wet, and the gesture recorder armed.
std::vector<float> renderSyncedPatch(const clap_event_transport_t* t) {
    Harness h(128);
    zorvalinth::ParameterRig& rig = h.object().rig();
    EXPECT_TRUE(rig.addRouting(3, 2007));  // LFO 1 -> Pitch 1
    EXPECT_TRUE(rig.addRouting(27, 2001)); // sequencer -> Level 1
    setParams(h, {{7001, 1}, {10001, 1}, {5032, 0}, {5033, 50}, {5036, 1}});
    h.object().gestureLoop().pressRecord();
    std::vector<float> left;
    for (int block = 0; block < 200; ++block) {
        Events in;
        if (block == 0) in.add(robustNote(CLAP_EVENT_NOTE_ON, 0, kKey));
        if (t && block % 2) { // also as an event inside the block
            clap_event_transport_t moved = *t;
            moved.header.time = 64;
            in.add(moved);
        }
        h.run(128, in, 2, t);
        EXPECT_TRUE(cleanOutput(h)) << "block " << block;
        EXPECT_LE(peakOf(h), kCeiling);
        left.insert(left.end(), h.buffers[0].begin(), h.buffers[0].end());
    }
    return left;
}

TEST(HostTransport, FieldsWithoutTheirFlagsAreIgnored) {
    const std::vector<float> without = renderSyncedPatch(nullptr);
    const clap_event_transport_t cases[] = {
        transport(0, 61.0, 7 * kBeat, 5 * kBeat, 7, 8),
        transport(0, kNaN, INT64_MAX, INT64_MIN, 0, 0),
        // Playing, but without a beats timeline to play along.
        transport(CLAP_TRANSPORT_IS_PLAYING | CLAP_TRANSPORT_HAS_SECONDS_TIMELINE, -3.0, -9 * kBeat,
                  3 * kBeat, 3, 4),
    };
    for (const clap_event_transport_t& t : cases)
        EXPECT_TRUE(renderSyncedPatch(&t) == without) << "flags " << t.flags;
}

TEST(HostTransport, AbsurdFieldsBehindTheirFlagsAreSurvived) {
    constexpr uint32_t kAll = CLAP_TRANSPORT_HAS_TEMPO | CLAP_TRANSPORT_HAS_BEATS_TIMELINE |
                              CLAP_TRANSPORT_HAS_TIME_SIGNATURE | CLAP_TRANSPORT_IS_PLAYING;
    const struct {
        const char* what;
        clap_event_transport_t t;
    } cases[] = {
        {"tempo 0", transport(kAll, 0.0, 0, 0, 4, 4)},
        {"negative tempo", transport(kAll, -120.0, 0, 0, 4, 4)},
        {"tempo not a number", transport(kAll, kNaN, 0, 0, 4, 4)},
        {"infinite tempo", transport(kAll, kInf, 0, 0, 4, 4)},
        {"tempo 1e300", transport(kAll, 1e300, 0, 0, 4, 4)},
        {"tempo 1e-300", transport(kAll, 1e-300, 0, 0, 4, 4)},
        {"signature 0/0", transport(kAll, 120.0, 0, 0, 0, 0)},
        {"signature 1/65535", transport(kAll, 120.0, 0, 0, 1, 65535)},
        {"signature 65535/1", transport(kAll, 120.0, 0, 0, 65535, 1)},
        {"song position at the end of time", transport(kAll, 120.0, INT64_MAX, INT64_MAX, 4, 4)},
        {"song position before its start", transport(kAll, 120.0, INT64_MIN, 0, 4, 4)},
        {"bar start after the position", transport(kAll, 120.0, kBeat, 900 * kBeat, 4, 4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<float> left = renderSyncedPatch(&c.t);
        EXPECT_GT(*std::max_element(left.begin(), left.end()), 0.1f) << "the note still sounds";
    }
}

// ---- activation cycles ---------------------------------------------------------------------

TEST(HostCycles, RestartsWithNewRatesAndBlockSizesKeepEveryCallLegalAndTheOutputClean) {
    Harness h(256);
    allEffectsWithShortTails(h);
    const struct {
        double rate;
        uint32_t maxFrames;
        double runsAt;
    } cycles[] = {{44100.0, 1, 44100.0},   {0.0, 16384, 48000.0},  {1000.0, 64, 1000.0},
                  {768000.0, 7, 768000.0}, {kNaN, 512, 48000.0},   {96000.0, 16384, 96000.0},
                  {-1.0, 33, 48000.0},     {22050.0, 256, 22050.0}};
    int key = 40;
    for (const auto& c : cycles) {
        SCOPED_TRACE(testing::Message() << c.rate << " Hz, at most " << c.maxFrames);
        h.reactivate(c.rate, c.maxFrames);
        for (int round = 0; round < 2; ++round) {
            Events in;
            in.add(robustNote(CLAP_EVENT_NOTE_ON, 0, ++key)); // held across the restarts
            h.run(c.maxFrames, in);
            float loudest = 0.0f;
            for (double done = 0; done < 0.1 * c.runsAt; done += c.maxFrames) {
                h.run(c.maxFrames);
                ASSERT_TRUE(cleanOutput(h));
                loudest = std::max(loudest, peakOf(h));
            }
            EXPECT_TRUE(loudest > 0.01f && loudest <= kCeiling) << loudest;
            h.plugin->reset(h.plugin);
            h.plugin->stop_processing(h.plugin);
            ASSERT_TRUE(h.plugin->start_processing(h.plugin));
        }
    }
    EXPECT_TRUE(h.host.logs().empty()) << testing::PrintToString(h.host.logs());
    const std::vector<uint8_t> state = h.saveState();
    EXPECT_EQ(h.saveState(), state) << "saved twice, byte-identical";
}

} // namespace
