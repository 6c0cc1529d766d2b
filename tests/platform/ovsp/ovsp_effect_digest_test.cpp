// The sound of every effect processor in each of its modes, held to digests of renders made
// before their cost was cut: the work may be reorganised (blocks, vectors, memory), the samples
// may not. A failure prints the new digest; replace a reference only for an intended change.

#include "platform/ovsp/ovsp_Grindel.h"
#include "platform/ovsp/ovsp_Halvane.h"
#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "platform/ovsp/ovsp_Swirlane.h"
#include "platform/ovsp/ovsp_multiband_pressa_stereo.h"

#include "platform/ovsp/ovsp_kinds.h"

#include "effect_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <ios>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

using StereoProcess = std::function<void(float* left, float* right, int frames)>;
using Setting = std::pair<int, float>;

// Loud noise, then quiet noise, then silence: every stage of a tail, at the block lengths a host
// gives (16-frame sub-blocks cut at odd events).
constexpr int kFrames = 24000;
// Pieces are taken in turn, wrapping round. One pass covers 193 frames, so 124 passes reach frame
// 23932, and the last 68 frames go 16, 16, 5, 16, 11 and then a 16 cut to 4.
constexpr int kPieces[] = {16, 16, 5, 16, 11, 16, 16, 1, 16, 16, 16, 9, 16, 16, 7};

// Every call rebuilds the same input from seed 11, so each case at each rate is fed identical
// samples. The processor then works on the buffers in place, piece by piece, and the digest is
// taken from what it leaves behind.
std::uint64_t digestOf(const StereoProcess& process) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);
    std::vector<float> left(kFrames), right(kFrames);
    for (int i = 0; i < kFrames; ++i) {
        // Frames 0 to 7999 are at 0.8, frames 8000 to 11999 at 0.01, and the rest are silent. The
        // last 12000 frames (0.25 s at 48 kHz, about 0.54 s at 22.05 kHz) therefore hold only what
        // the effect still produces on its own.
        const float level = i < 8000 ? 0.8f : i < 12000 ? 0.01f : 0.0f;
        // Left and right draw alternately from one generator, so the two channels carry different
        // noise and the order of the draws is part of the recorded input.
        left[i] = level * noise(rng);
        right[i] = level * noise(rng);
    }
    for (int done = 0, piece = 0; done < kFrames; ++piece) {
        // The min only takes effect on the final piece, which keeps the total frame count exactly
        // kFrames.
        const int n = std::min(kPieces[piece % std::size(kPieces)], kFrames - done);
        process(&left[done], &right[done], n);
        done += n;
    }
    return effect_test::stereoDigest(left, right);
}

// Settings are applied in the order listed, after the sample rate. The shared pointer lets the
// returned closures keep the processor alive after this function returns.
template <class Processor>
std::shared_ptr<Processor> made(float rate, const std::vector<Setting>& settings) {
    auto p = std::make_shared<Processor>();
    p->setSampleRate(rate);
    for (const auto& [index, value] : settings)
        p->setParameter(index, value);
    return p;
}

template <class Processor> StereoProcess stereo(float rate, const std::vector<Setting>& settings) {
    auto p = made<Processor>(rate, settings);
    // The input and output pointers are the same buffers, so processStereo runs in place. Copies
    // of the closure share one processor and its state.
    return [p](float* l, float* r, int n) { p->processStereo(l, r, l, r, n); };
}

// Configured through named setters rather than indexed parameters, and driven one frame at a time
// whatever the piece length, so the piece lengths do not change how this processor is called.
StereoProcess compressor(float rate) {
    auto p = std::make_shared<ovsp_multiband_pressa_stereo>();
    p->setSampleRate(rate);
    p->setDepth(0.8f);
    p->setTime(0.3f);
    p->setBandGainDb(ovsp_multiband_pressa_stereo::kLow, 4.0f);
    return [p](float* l, float* r, int n) {
        for (int i = 0; i < n; ++i)
            p->processFrame(l[i], r[i]);
    };
}

// Two processors are built with the same settings, with the algorithm given as a float at index 0.
// They are handed together to processPair, with the left and right buffers as both input and
// output.
StereoProcess distortion(float rate, int algorithm) {
    const std::vector<Setting> settings = {
        {6, 1.0f}, {0, float(algorithm)}, {1, 0.6f}, {2, 0.4f}, {3, 0.7f}};
    auto a = made<ovsp_Grindel>(rate, settings);
    auto b = made<ovsp_Grindel>(rate, settings);
    return [a, b](float* l, float* r, int n) { ovsp_Grindel::processPair(*a, *b, l, r, l, r, n); };
}

// Recorded digests: at 48 kHz, at 22.05 kHz.
using Digests = std::pair<std::uint64_t, std::uint64_t>;

// An effect's kinds each have their recorded digests, so a kind added to its vocabulary fails to
// compile here until its sound is recorded.
template <class Kind> struct KindDigests {
    Kind kind;
    Digests recorded;
};

constexpr auto kReverbDigests = std::to_array<KindDigests<ovsp_halvane::Algorithm>>({
    {ovsp_halvane::kPlate, {0x8f0706d3e6c05fdcull, 0xb3043542cc9d8bacull}},
    {ovsp_halvane::kAmbience, {0x8a3776712e2542ceull, 0x3d6d08ba2d27d06eull}},
    {ovsp_halvane::kHall, {0xddf748ab77e62aa0ull, 0xb4b5b65f548ef42ull}},
});
static_assert(ovsp_one_row_per_kind(kReverbDigests, &KindDigests<ovsp_halvane::Algorithm>::kind,
                                    ovsp_halvane::kAlgorithmCount),
              "kReverbDigests needs a row for each reverb algorithm, in order");

constexpr auto kModulationDigests = std::to_array<KindDigests<ovsp_meshtide::Mode>>({
    {ovsp_meshtide::kFlanger, {0x72d6ba340281c1efull, 0x837b32ea97b13d49ull}},
    {ovsp_meshtide::kChorus, {0x27ccc7171c13210eull, 0x5c39e63b40145cd9ull}},
    {ovsp_meshtide::kDiffusor, {0xbf3e4a696dc9ca0full, 0x2e56e8ac595ab5deull}},
    {ovsp_meshtide::kFreqShift, {0x62d87373eaa743a7ull, 0x9b09f7576777c113ull}},
});
static_assert(ovsp_one_row_per_kind(kModulationDigests, &KindDigests<ovsp_meshtide::Mode>::kind,
                                    ovsp_meshtide::kModeCount),
              "kModulationDigests needs a row for each modulation mode, in order");

// Most algorithms render identically at both rates, so their two digests match. Ringmod, XNoise
// and TubeClip are the rows whose output changes with the sample rate.
constexpr auto kDistortionDigests = std::to_array<KindDigests<ovsp_grindel::Algorithm>>({
    {ovsp_grindel::kThru, {0x645193d7692b42d3ull, 0x645193d7692b42d3ull}},
    {ovsp_grindel::kFuzz, {0xbc3c4ca5b69e3d6dull, 0xbc3c4ca5b69e3d6dull}},
    {ovsp_grindel::kSaturate, {0x9e96eb4e45c0d5e3ull, 0x9e96eb4e45c0d5e3ull}},
    {ovsp_grindel::kDistort, {0x4727a5a461709cb8ull, 0x4727a5a461709cb8ull}},
    {ovsp_grindel::kClip, {0x1ca1e79622454026ull, 0x1ca1e79622454026ull}},
    {ovsp_grindel::kWarp, {0xace682c969be2730ull, 0xace682c969be2730ull}},
    {ovsp_grindel::kDegrade, {0x50a11ca3aa36cd83ull, 0x50a11ca3aa36cd83ull}},
    {ovsp_grindel::kRingmod, {0x8031e7ad46c8cf5ull, 0x5fce9412ea081e11ull}},
    {ovsp_grindel::kXNoise, {0x7c75af5b72c92519ull, 0x8e3f186c957b7e8ull}},
    {ovsp_grindel::kOctaver, {0x5e3d560798dc5479ull, 0x5e3d560798dc5479ull}},
    {ovsp_grindel::kWavy, {0x169791465ac51051ull, 0x169791465ac51051ull}},
    {ovsp_grindel::kRectify, {0x4f4389c5cdb6b0f6ull, 0x4f4389c5cdb6b0f6ull}},
    {ovsp_grindel::kTubeClip, {0x57f157970e134c71ull, 0x95c62be63e97caefull}},
    {ovsp_grindel::kNerdRage, {0x6197c0d68235876eull, 0x6197c0d68235876eull}},
});
static_assert(ovsp_one_row_per_kind(kDistortionDigests, &KindDigests<ovsp_grindel::Algorithm>::kind,
                                    ovsp_grindel::kAlgorithmCount),
              "kDistortionDigests needs a row for each distortion algorithm, in order");

// One named render. make is called once per rate, so each rate gets a freshly built processor;
// recorded holds the 48 kHz digest first and the 22.05 kHz digest second.
struct DigestCase {
    std::string name;
    std::function<StereoProcess(float rate)> make;
    Digests recorded;
};

// Builds the case list afresh on each call. Table-driven cases are named with the processor's own
// modeName, so a failure names the mode the way the processor does.
std::vector<DigestCase> cases() {
    std::vector<DigestCase> all;
    all.push_back({"compressor", compressor, {0x1c6f588d1071c3d8ull, 0xe259bccd108d623full}});
    all.push_back({"delay",
                   [](float rate) {
                       return stereo<ovsp_Murkline>(rate, {{11, 1.0f},
                                                           {16, 1.0f},
                                                           {0, 180.0f},
                                                           {1, 260.0f},
                                                           {3, -4.0f},
                                                           {8, 0.4f},
                                                           {9, 1.5f},
                                                           {10, 0.5f},
                                                           {15, 0.6f}});
                   },
                   {0x2db68d4b84a8aef2ull, 0xe6a6eb4057a4d708ull}});
    // One case per reverb row, with the algorithm passed as a float at parameter 11. The lambda
    // captures the algorithm by value, so each case keeps its own.
    for (const auto& [algorithm, recorded] : kReverbDigests)
        all.push_back({std::string("reverb ") + ovsp_Halvane::modeName(algorithm),
                       [algorithm](float rate) {
                           return stereo<ovsp_Halvane>(rate, {{8, 1.0f},
                                                              {11, float(algorithm)},
                                                              {1, 1.2f},
                                                              {2, 70.0f},
                                                              {0, 20.0f},
                                                              {6, 2.0f},
                                                              {5, 1.0f},
                                                              {3, 2.0f}});
                       },
                       recorded});
    // One case per modulation row, with the mode passed as a float at parameter 0; all rows share
    // the remaining settings.
    for (const auto& [mode, recorded] : kModulationDigests)
        all.push_back({std::string("modulation ") + ovsp_Meshtide::modeName(mode),
                       [mode](float rate) {
                           return stereo<ovsp_Meshtide>(rate, {{11, 1.0f},
                                                               {17, 1.0f},
                                                               {23, 1.0f},
                                                               {0, float(mode)},
                                                               {1, 0.6f},
                                                               {5, -10.0f},
                                                               {7, 0.7f},
                                                               {10, -20.0f},
                                                               {13, 0.5f},
                                                               {19, 0.6f},
                                                               {21, 0.7f}});
                       },
                       recorded});
    // A second chorus render outside the mode table, with 1 at parameter 0 and a different set of
    // settings, so its digests are written inline.
    all.push_back({"modulation Chorus Ensemble",
                   [](float rate) {
                       return stereo<ovsp_Meshtide>(
                           rate, {{11, 1.0f}, {0, 1.0f}, {12, 1.0f}, {7, 0.7f}, {10, -6.0f}});
                   },
                   {0x6cdd3396ae2a9336ull, 0xcc7b046f7fd7f49ull}});
    all.push_back({"phaser",
                   [](float rate) {
                       return stereo<ovsp_Swirlane>(rate, {{17, 0.0f},
                                                           {1, 1.0f},
                                                           {9, 1.0f},
                                                           {0, 3.0f},
                                                           {5, 1.0f},
                                                           {6, 8.0f},
                                                           {7, 6.0f},
                                                           {8, 5.0f},
                                                           {10, 1.0f},
                                                           {14, 4.0f}});
                   },
                   {0xc29dca2292d56b92ull, 0x8ad08ba76a985a33ull}});
    // Each distortion row goes through distortion(), which builds the pair of processors for that
    // algorithm.
    for (const auto& [algorithm, recorded] : kDistortionDigests)
        all.push_back({std::string("distortion ") + ovsp_Grindel::modeName(algorithm),
                       [algorithm](float rate) { return distortion(rate, algorithm); }, recorded});
    return all;
}

TEST(EffectDigest, EveryProcessorSoundsAsBefore) {
    for (const DigestCase& c : cases()) {
        const std::uint64_t at48k = digestOf(c.make(48000.0f));
        const std::uint64_t at22k = digestOf(c.make(22050.0f));
        // The failure message prints the new digest in hex with an ull suffix, in the form the
        // tables use.
        EXPECT_EQ(at48k, c.recorded.first)
            << c.name << " at 48 kHz: 0x" << std::hex << at48k << "ull";
        EXPECT_EQ(at22k, c.recorded.second)
            << c.name << " at 22.05 kHz: 0x" << std::hex << at22k << "ull";
    }
}

} // namespace
