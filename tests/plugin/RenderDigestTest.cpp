// The sound of a few patches, held to digests of renders made before the engine's cost was cut:
// work may move (polling only on change, resting effects skipped, voices side by side), the
// samples may not. A failure prints the new digest; replace a reference only for an intended
// change of sound.

#include "core/ModSource.h"
#include "core/ParameterIds.h"
#include "platform/clap/EventBuffers.h"
#include "platform/clap/EventBuilders.h"
#include "plugin/ZorvalinthPlugin.h"
#include "support/PluginHarness.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <ios>
#include <utility>
#include <vector>

namespace {

namespace param = zorvalinth::param;
using zorvalinth::dsp::ModSource;
using Events = clap::helpers::InputEvents;

struct Route {
    ModSource source;
    param::ParamId target;
    double depth;
};

// The chord most cases play.
const std::vector<int> kFourKeys = {48, 55, 60, 64};

struct DigestCase {
    const char* name;
    int oversampling; // choice index: 0 1x .. 3 8x
    bool effects;     // all six on
    std::vector<std::pair<param::ParamId, double>> settings;
    std::vector<Route> routes;
    std::uint64_t digest;
    // Blocks rendered with no note before the chord; halfway through them the host moves Master
    // and operator 1's level.
    int idleBlocks = 0;
    std::vector<int> keys = kFourKeys;
    int heldBlocks = 93;
    // Called before every block (numbered from the first idle block; the chord starts at
    // idleBlocks): edits through the rig as the editor makes them, or host events.
    std::function<void(int block, zorvalinth::ParameterRig&, Events&)> script = nullptr;
    int tailBlocks = 46; // after the release
    // When set, the instance must have gone to sleep after the chord and before this block.
    int asleepBy = 0;
};

using Script = std::function<void(int, zorvalinth::ParameterRig&, Events&)>;

// Delay and reverb on; during the chord the delay is bypassed (by the editor), edited while it
// rests, and switched on again by the host; the distortion comes in late and leaves again.
Script bypassMidNote() {
    return [](int block, zorvalinth::ParameterRig& rig, Events& in) {
        switch (block) {
        case 20:
            rig.setValue(param::effectBypass(1), 1.0);
            break;
        case 40:
            rig.setValue(param::kMurlRegen, -3.0);
            rig.setValue(param::kMurlTimeL, 90.0);
            rig.setValue(param::kVerbTime, 1.5);
            break;
        case 60:
            in.add(clap::helpers::paramValueEvent(param::effectBypass(1), 0.0, 77));
            in.add(clap::helpers::paramValueEvent(param::effectBypass(4), 0.0, 200));
            break;
        case 80:
            rig.setValue(param::effectBypass(4), 1.0);
            break;
        default:
            break;
        }
    };
}

// The editor's edits while nothing plays, then the chord, then more edits under the held notes:
// continuous values, discrete choices (algorithm, ratio, filter type), envelope times, detune.
Script editsWhileIdle() {
    return [](int block, zorvalinth::ParameterRig& rig, Events&) {
        switch (block) {
        case 10:
            rig.setValue(param::level(1), 70.0);
            rig.setValue(param::kAlgorithm, 4.0);
            rig.setValue(param::freqRatio(1), 7.0);
            rig.setValue(param::kFilterType, 1.0);
            rig.setValue(param::kFilterFreq, 1500.0);
            break;
        case 25:
            rig.setValue(param::kEgAttack1, 40.0);
            rig.setValue(param::kDetune, 30.0);
            rig.setValue(param::kPortamento, 80.0);
            break;
        case 60:
            rig.setValue(param::kFilterFreq, 700.0);
            rig.setValue(param::freqRatio(0), 3.0);
            rig.setValue(param::kMaster, 70.0);
            break;
        default:
            break;
        }
    };
}

// A gesture override and host modulation under held notes, and host MIDI (wheel routed to the
// filter, pitch bend, pressure) while idle.
Script gesturesAndModulation() {
    return [](int block, zorvalinth::ParameterRig& rig, Events& in) {
        switch (block) {
        case 5:
            in.add(clap::helpers::midiEvent(10, 0xB0, 1, 100));
            in.add(clap::helpers::midiEvent(20, 0xE0, 0, 80));
            in.add(clap::helpers::midiEvent(30, 0xD0, 90, 0));
            break;
        case 40:
            rig.find(param::kFilterFreq)->setGestureOverride(0.3f);
            break;
        case 50:
            in.add(clap::helpers::paramModEvent(param::level(0), -30.0));
            break;
        case 70:
            rig.find(param::kFilterFreq)->setGestureOverride(std::nanf(""));
            in.add(clap::helpers::paramModEvent(param::level(0), 0.0));
            break;
        default:
            break;
        }
    };
}

std::vector<std::pair<param::ParamId, double>> equalWork() {
    std::vector<std::pair<param::ParamId, double>> s{
        {param::kAlgorithm, 9.0}, {param::kXmod, 50.0}, {param::kRegen, 30.0}};
    for (int op = 0; op < 4; ++op)
        s.emplace_back(param::level(op), 80.0);
    return s;
}

std::vector<std::pair<param::ParamId, double>> heavy() {
    std::vector<std::pair<param::ParamId, double>> s{
        {param::kAlgorithm, 3.0},    {param::kXmod, 40.0},         {param::kRegen, 40.0},
        {param::kFold, 50.0},        {param::kSpread, 100.0},      {param::kSubLevel, 50.0},
        {param::kSubWarp, 30.0},     {param::kNoiseLevel, 20.0},   {param::kNoiseWidth, 50.0},
        {param::kFilterType, 4.0},   {param::kFilterFreq, 2000.0}, {param::kFilterQ, 50.0},
        {param::kFilterDrive, 30.0}, {param::kOutputStage, 2.0}};
    for (int op = 0; op < 4; ++op) {
        s.emplace_back(param::level(op), 80.0);
        s.emplace_back(param::warp(op), op % 2 ? -50.0 : 50.0);
    }
    return s;
}

// Filter at high resonance and drive, fed by operators whose levels follow envelope 2: it falls to
// nothing in 30 ms and holds there, so the filters get exact zeros from then on while the voices
// stay open and their tails ring out to the smallest numbers.
std::vector<std::pair<param::ParamId, double>>
ringingOut(double filterType, std::vector<std::pair<param::ParamId, double>> more = {}) {
    std::vector<std::pair<param::ParamId, double>> s{
        {param::kFilterType, filterType}, {param::kFilterFreq, 2000.0}, {param::kFilterQ, 80.0},
        {param::kFilterDrive, 40.0},      {param::kEgDecay2, 30.0},     {param::kEgSustain2, 0.0}};
    for (int op = 0; op < 4; ++op)
        s.emplace_back(param::level(op), 0.0);
    s.insert(s.end(), more.begin(), more.end());
    return s;
}

std::vector<Route> levelsFollowEnvelope2() {
    std::vector<Route> routes;
    for (int op = 0; op < 4; ++op)
        routes.push_back({ModSource::Env2, param::level(op), 1.0});
    return routes;
}

const std::vector<int> kEightKeys = {36, 43, 48, 52, 55, 60, 64, 67};
// The four keys first, then four more: the voices are taken in this order.
const std::vector<int> kFeedbackKeys = {48, 55, 60, 64, 36, 43, 67, 72};

// FNV-1a over the bits of every sample, left then right per block.
struct Digest {
    std::uint64_t value = 1469598103934665603ull;
    void add(const std::vector<float>& samples) {
        for (float x : samples) {
            std::uint32_t bits;
            std::memcpy(&bits, &x, sizeof bits);
            for (int b = 0; b < 4; ++b) {
                value ^= (bits >> (8 * b)) & 0xFFu;
                value *= 1099511628211ull;
            }
        }
    }
};

// Operator 4 feeding back on itself with its warp swept through zero, and spread over the
// keys, so that at any moment some voices warp one way and some the other.
std::vector<std::pair<param::ParamId, double>> warpedFeedback() {
    auto s = equalWork();
    s.emplace_back(param::kRegen, 60.0);
    s.emplace_back(param::warp(3), -40.0);
    return s;
}
const std::vector<Route> kWarpSweep{{ModSource::Note, param::warp(3), 0.8},
                                    {ModSource::Lfo1, param::warp(3), 0.5}};

// The effects with memory ringing out to a rest: the delay and the reverb on short settings.
std::vector<std::pair<param::ParamId, double>> shortTails() {
    return {{param::effectBypass(1), 0.0}, {param::effectBypass(2), 0.0},
            {param::kMurlTimeL, 180.0},    {param::kMurlTimeR, 240.0},
            {param::kMurlRegen, -12.0},    {param::kVerbTime, 0.8}};
}

// Two notes at `block` (after the rest), released 40 blocks later.
Script notesAt(int block) {
    return [block](int b, zorvalinth::ParameterRig&, Events& in) {
        if (b != block && b != block + 40) return;
        for (int16_t key : {60, 67})
            in.add(clap::helpers::noteEvent(b == block ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF,
                                            0, -1, 0, 0, key, 0.7));
    };
}

// Settings, then a reactivation (the oversampling takes effect there), the idle blocks, then a
// chord (four notes unless the case names its keys) held for half a second unless the case holds
// it longer, released, and a quarter second of tail unless the case asks for more, in blocks of
// 256 frames. `firstSleep` is the first block after the chord's start that asked to sleep. With
// `samples`, every channel's blocks are appended there; `neverRest` keeps the effects from
// resting (they wait longer for their tails than any render lasts).
std::uint64_t render(const DigestCase& c, float& peak, int& firstSleep,
                     std::vector<float>* samples = nullptr, bool neverRest = false) {
    zvtest::PluginHarness h;
    zorvalinth::ParameterRig& rig = h.object().rig();
    rig.setValue(param::kOversampling, c.oversampling);
    for (int slot = 0; slot < 6; ++slot)
        rig.setValue(param::effectBypass(slot), c.effects ? 0.0 : 1.0);
    for (const auto& [id, value] : c.settings)
        rig.setValue(id, value);
    for (const Route& r : c.routes) {
        rig.addRouting(static_cast<std::uint8_t>(r.source), r.target);
        rig.setRoutingDepth(static_cast<std::uint8_t>(r.source), r.target, r.depth);
    }
    rig.publishRoutings();
    h.reactivate(48000.0, 256);
    if (neverRest)
        for (zorvalinth::dsp::Effect* effect : h.object().effectChain().effects)
            effect->holdFrames = 1 << 30;

    Digest digest;
    peak = 0.0f;
    firstSleep = -1;
    int blocks = 0;
    // Notes (0 none, 1 on, -1 off) at frame 0, then the idle moves or the script's events.
    const auto block = [&](int notes, bool idleMoves) {
        Events in;
        for (int k : c.keys) {
            if (notes != 0)
                in.add(clap::helpers::noteEvent(
                    notes > 0 ? CLAP_EVENT_NOTE_ON : CLAP_EVENT_NOTE_OFF, 0, -1, 0, 0,
                    static_cast<int16_t>(k), notes > 0 ? 0.8 : 0.0));
        }
        if (idleMoves) {
            in.add(clap::helpers::paramValueEvent(param::kMaster, 60.0, 17));
            in.add(clap::helpers::paramValueEvent(param::level(0), 40.0, 130));
        }
        if (c.script) c.script(blocks, rig, in);
        const bool asleep = h.run(256, in) == CLAP_PROCESS_SLEEP;
        if (asleep && firstSleep < 0 && blocks > c.idleBlocks) firstSleep = blocks;
        ++blocks;
        for (const auto& channel : h.buffers) {
            digest.add(channel);
            if (samples != nullptr) samples->insert(samples->end(), channel.begin(), channel.end());
            for (float x : channel)
                peak = std::fmax(peak, std::fabs(x));
        }
    };
    for (int i = 0; i < c.idleBlocks; ++i)
        block(0, i == c.idleBlocks / 2);
    block(1, false);
    for (int i = 0; i < c.heldBlocks; ++i)
        block(0, false);
    block(-1, false);
    for (int i = 0; i < c.tailBlocks; ++i)
        block(0, false);
    return digest.value;
}

// The effects' tails ring out and the instance rests; a note then wakes it. An LFO that moves
// the compressor's settings lets it rest; one that moves the delay's time or the chorus depth
// keeps it from resting.
std::vector<DigestCase> restCases() {
    return {
        {"an LFO on the compressor's settings through a rest",
         0,
         false,
         {{param::effectBypass(0), 0.0},
          {param::effectBypass(2), 0.0},
          {param::kPressaDepth, 70.0},
          {param::kVerbTime, 0.8},
          {param::kLfoRate1, 0.2}},
         {{ModSource::Lfo1, param::kPressaUp, -0.4}, {ModSource::Lfo2, param::kPressaDepth, 0.3}},
         0x582882d3cdb0e7f2ull,
         0,
         kFourKeys,
         20,
         notesAt(1650),
         1750,
         1650},
        {"delay and reverb tails ringing out to a rest",
         0,
         false,
         shortTails(),
         {},
         0xdad45cc38306aa57ull,
         0,
         kFourKeys,
         20,
         nullptr,
         1700,
         1650},
        {"a note after the effects' rest",
         0,
         false,
         shortTails(),
         {},
         0x167b197d84b6ffb9ull,
         0,
         kFourKeys,
         20,
         notesAt(1650),
         1750,
         1650},
        {"chorus and an LFO on the delay time through a rest",
         0,
         false,
         {{param::effectBypass(1), 0.0},
          {param::effectBypass(3), 0.0},
          {param::kMurlRegen, -18.0},
          {param::kMesqMode, 1.0},
          {param::kChorusDepth, 60.0}},
         {{ModSource::Lfo1, param::kMurlTimeL, 0.3}, {ModSource::Lfo2, param::kChorusDepth, 0.5}},
         0xe749fce7213a39ebull,
         0,
         kFourKeys,
         20,
         notesAt(1650),
         1750},
    };
}

TEST(RenderDigest, PatchesSoundAsBefore) {
    const DigestCase cases[] = {
        {"default", 0, false, {}, {}, 0xf601f6a0eb27998bull},
        {"default, 8x, all effects", 3, true, {}, {}, 0x23210a5a7409444ull},
        {"equal work", 0, false, equalWork(), {}, 0x2df4e7df2ccdb8b3ull},
        {"equal work, 8x", 3, false, equalWork(), {}, 0x45a19a90aa390e1full},
        {"heavy, 2x", 1, false, heavy(), {}, 0xe82e70184158ad93ull},
        {"heavy, 8x, all effects", 3, true, heavy(), {}, 0x25b83b79bea2d4e7ull},
        {"wobble bass: LFO on the filter and Xmod",
         0,
         false,
         {{param::kAlgorithm, 6.0},
          {param::level(0), 15.0},
          {param::level(3), 85.0},
          {param::kXmod, 30.0},
          {param::kRegen, 55.0},
          {param::kSubLevel, 25.0},
          {param::kFilterType, 4.0},
          {param::kFilterFreq, 300.0},
          {param::kFilterQ, 50.0},
          {param::kFilterDrive, 30.0}},
         {{ModSource::Lfo1, param::kFilterFreq, 0.4}, {ModSource::Lfo1, param::kXmod, 0.3}},
         0x57b6ca4d33ab3d6bull},
        {"bell pad through delay and reverb",
         1,
         false,
         {{param::kAlgorithm, 2.0},
          {param::level(1), 70.0},
          {param::level(2), 60.0},
          {param::kOutputStage, 1.0},
          {param::effectBypass(1), 0.0},
          {param::effectBypass(2), 0.0}},
         {{ModSource::Env2, param::level(1), 0.5}, {ModSource::Velocity, param::kXmod, 0.4}},
         0x1ccbc5bb9de58fe7ull},
        {"wobble bass after two seconds of idle with the LFO running",
         0,
         false,
         {{param::kAlgorithm, 6.0},
          {param::level(3), 85.0},
          {param::kXmod, 30.0},
          {param::kFilterType, 4.0},
          {param::kFilterFreq, 300.0},
          {param::kFilterQ, 50.0}},
         {{ModSource::Lfo1, param::kFilterFreq, 0.4}, {ModSource::Lfo2, param::kXmod, 0.3}},
         0x33e9ef618304dc1bull,
         375},
        {"bell pad, delay bypassed mid-note and switched on again",
         0,
         false,
         {{param::kAlgorithm, 2.0},
          {param::level(1), 70.0},
          {param::effectBypass(1), 0.0},
          {param::effectBypass(2), 0.0}},
         {},
         0xa9661bcfe96727d2ull,
         0,
         kFourKeys,
         93,
         bypassMidNote()},
        {"editor edits while idle and under the chord",
         0,
         false,
         {},
         {},
         0xfa40776839ee3ca7ull,
         30,
         kFourKeys,
         93,
         editsWhileIdle()},
        {"gesture override, host modulation and MIDI controllers",
         0,
         false,
         {{param::kFilterType, 4.0}, {param::kFilterFreq, 3000.0}},
         {{ModSource::Wheel, param::kFilterFreq, -0.3}},
         0xbbe6f952f43c76ebull,
         20,
         kFourKeys,
         93,
         gesturesAndModulation()},
        // Eight held voices whose operators fall silent in 30 ms: the resonant filters ring on
        // with no input until their states underflow (the diode's resonance is four times as
        // strong: 20 % rings like the ladder's 80 %).
        {"ladder at high resonance ringing out, 8 voices", 0, false, ringingOut(4.0),
         levelsFollowEnvelope2(), 0x72ecf1a5f19c4f6bull, 0, kEightKeys, 375},
        {"diode ladder at high resonance ringing out, 8 stereo voices, 2x", 1, false,
         ringingOut(
             7.0, {{param::kFilterFreq, 500.0}, {param::kFilterQ, 20.0}, {param::kSpread, 100.0}}),
         levelsFollowEnvelope2(), 0xa6dcb911fd7072d0ull, 0, kEightKeys, 375},
        {"eight voices of warped feedback", 0, false, warpedFeedback(), kWarpSweep,
         0x590feb4521332823ull, 0, kFeedbackKeys},
        {"eight voices of warped feedback, 4x", 2, false, warpedFeedback(), kWarpSweep,
         0x814701f113cd1863ull, 0, kFeedbackKeys},
        {"eight voices of warped feedback, 8x", 3, false, warpedFeedback(), kWarpSweep,
         0xd1a15c467ab7b577ull, 0, kFeedbackKeys},
    };
    std::vector<DigestCase> all(std::begin(cases), std::end(cases));
    for (const DigestCase& c : restCases())
        all.push_back(c);
    for (const DigestCase& c : all) {
        float peak = 0.0f;
        int firstSleep = -1;
        const std::uint64_t digest = render(c, peak, firstSleep);
        EXPECT_GT(peak, 0.01f) << c.name << ": silent";
        EXPECT_EQ(digest, c.digest) << c.name << ": 0x" << std::hex << digest << "ull";
        if (c.asleepBy > 0) {
            EXPECT_GE(firstSleep, 0) << c.name << ": never slept";
            EXPECT_LT(firstSleep, c.asleepBy) << c.name;
        }
    }
}

// Resting costs nothing of the sound: a tail that rings out, a note after the rest, and one
// through effects whose own LFOs and sweeps ran on through the rest (the delay's LFO, a chorus,
// the reverb's modulated lines) play what an instance kept from resting plays, with the
// host calling process all through the rest. They differ only by what the rest stopped from
// dying away below the effects' quiet level.
TEST(RenderDigest, AfterARestTheEffectsPlayAsThoughTheyHadNeverRested) {
    std::vector<DigestCase> cases = restCases();
    cases.pop_back(); // kept awake by its LFO, below
    DigestCase swept = cases.back();
    swept.name = "a note after a rest through effects that sweep";
    swept.settings.insert(swept.settings.end(), {{param::effectBypass(3), 0.0},
                                                 {param::kMurlRate, 3.0},
                                                 {param::kMurlDepth, 30.0},
                                                 {param::kMesqMode, 1.0},
                                                 {param::kChorusDepth, 60.0}});
    cases.push_back(swept);
    // A steady shift down turns its oscillator through two minutes of rest as it would have
    // turned it playing.
    DigestCase shiftedDown = cases.back();
    shiftedDown.name = "a note after two minutes' rest through a steady shift down";
    shiftedDown.settings = {{param::effectBypass(3), 0.0},
                            {param::kMesqMode, 3.0},
                            {param::kShiftDepth, 0.0},
                            {param::kShiftAmount, -12.0},
                            {param::kShiftRegen, 45.0}};
    constexpr int kTwoMinutes = 2 * 60 * 48000 / 256;
    shiftedDown.script = notesAt(kTwoMinutes);
    shiftedDown.tailBlocks = kTwoMinutes + 100;
    cases.push_back(shiftedDown);
    for (const DigestCase& c : cases) {
        float peak = 0.0f;
        int firstSleep = -1;
        std::vector<float> rested, kept;
        render(c, peak, firstSleep, &rested);
        ASSERT_GE(firstSleep, 0) << c.name << ": never slept";
        EXPECT_LT(firstSleep, c.asleepBy) << c.name;
        render(c, peak, firstSleep, &kept, true);
        EXPECT_EQ(firstSleep, -1) << c.name << ": slept although kept from resting";
        ASSERT_EQ(rested.size(), kept.size());
        float worst = 0.0f;
        std::size_t at = 0;
        for (std::size_t i = 0; i < rested.size(); ++i)
            if (std::fabs(rested[i] - kept[i]) > worst) {
                worst = std::fabs(rested[i] - kept[i]);
                at = i;
            }
        EXPECT_LE(worst, zorvalinth::dsp::Effect::kQuiet) << c.name << ": at sample " << at;
    }

    float peak = 0.0f;
    int firstSleep = -1;
    render(restCases().back(), peak, firstSleep);
    EXPECT_EQ(firstSleep, -1) << "an LFO on effect settings keeps the instance awake";
}

} // namespace
