// The effects that work out a block of frames ahead (delay-line readings, LFO values) or run
// their recursions stage by stage or side by side against digests of their frame-by-frame forms:
// every host block length, from single frames to long blocks, must give those very samples.
// Settings change half way, where the heads glide, jump or turn round. A failure prints the new
// digest; replace one only for an intended change.

#include "platform/ovsp/ovsp_Meshtide.h"
#include "platform/ovsp/ovsp_Murkline.h"
#include "platform/ovsp/ovsp_Swirlane.h"

#include "effect_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ios>
#include <memory>
#include <random>
#include <utility>
#include <vector>

namespace {

using Settings = std::vector<std::pair<int, float>>;

// Block lengths from single frames up: 7 and 33 are odd lengths that split internal 16-frame work
// unevenly, and 256 spans many of them.
constexpr int kBlockLengths[] = {1, 7, 16, 33, 256};

struct BlockLengthCase {
    const char* name;
    float rate;
    Settings first;  // from the start
    Settings second; // from half way
    // The digest that every block length must reproduce for this case.
    std::uint64_t digest;
};

// Noise for the first half and into the second, then silence for the tail.
std::vector<float> blockLengthInput(int frames, unsigned seed) {
    // A fixed seed makes the input the same on every run, so a digest depends only on the effect's
    // code.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> noise(-0.7f, 0.7f);
    std::vector<float> x(static_cast<std::size_t>(frames), 0.0f);
    // Only the first three quarters are noise. At 48 kHz, with 24000 frames, noise fills frames 0
    // to 17999, the settings change at 12000, and the last 6000 frames are the silent tail.
    std::generate_n(x.begin(), frames * 3 / 4, [&] { return noise(rng); });
    return x;
}

template <class Effect>
std::uint64_t renderedDigest(const BlockLengthCase& c, int block, int frames) {
    // Each block length gets a new effect, so no state carries from one length to the next.
    auto fx = std::make_unique<Effect>();
    fx->setSampleRate(c.rate);
    // Seeds 3 and 4 give the two channels different noise, so a crossed channel changes the
    // digest.
    std::vector<float> left = blockLengthInput(frames, 3), right = blockLengthInput(frames, 4);
    const auto run = [&](const Settings& settings, int from, int to) {
        // Settings are applied before the half's first call, so a change always falls between two
        // process calls whatever the block length.
        for (const auto& [index, value] : settings)
            fx->setParameter(index, value);
        for (int i = from; i < to; i += block) {
            // The last call of a half is shortened to end exactly at its bound. For example, 12000
            // frames in blocks of 33 give 363 full calls covering 11979 frames, then one call of
            // 21.
            const int n = std::min(block, to - i);
            // Processing runs in place, with input and output pointers the same, so the effect
            // must read each frame before writing it.
            fx->processStereo(&left[i], &right[i], &left[i], &right[i], n);
        }
    };
    // The half-way point always begins a new call, because each run starts its own loop at from.
    run(c.first, 0, frames / 2);
    run(c.second, frames / 2, frames);
    return effect_test::stereoDigest(left, right);
}

template <class Effect> void expectDigestsAtEveryBlockLength(const BlockLengthCase& c) {
    // Half a second at each case's rate, which is 500 frames at 1000 Hz and 96000 at 192 kHz.
    const int frames = static_cast<int>(c.rate / 2.0f);
    for (const int block : kBlockLengths) {
        const std::uint64_t digest = renderedDigest<Effect>(c, block, frames);
        // The message prints the digest in hex with its ull suffix, ready to paste into the case
        // after an intended change.
        EXPECT_EQ(digest, c.digest) << c.name << " at " << c.rate << " Hz in blocks of " << block
                                    << ": 0x" << std::hex << digest << "ull";
    }
}

using M = ovsp_Murkline;

// Delay cases cover changing modulated times, ping-pong turning to reverse, the shortest times at
// low rates going into sound-on-sound, and tempo-synced note values that jump.
TEST(BlockLengths, DelaySoundsAsFrameByFrame) {
    const BlockLengthCase cases[] = {
        {"modulated times that change",
         48000.0f,
         {{M::kMix, 1.0f},
          {M::kIndependentTimes, 1.0f},
          {M::kTimeLeft, 35.0f},
          {M::kTimeRight, 50.0f},
          {M::kRegenDb, -6.0f},
          {M::kSaturation, 0.3f},
          {M::kLfoRateHz, 0.5f},
          {M::kLfoDepth, 0.2f}},
         {{M::kTimeLeft, 12.0f}},
         0x24110d0aa08f6252ull},
        {"ping-pong that turns round",
         44100.0f,
         {{M::kMix, 0.6f},
          {M::kPingPong, 1.0f},
          {M::kWidth, 0.4f},
          {M::kTimeLeft, 20.0f},
          {M::kRegenDb, -2.0f},
          {M::kLfoRateHz, 3.0f},
          {M::kLfoDepth, 0.8f}},
         {{M::kReverse, 1.0f}},
         0xa5f51498dd4203eaull},
        {"shortest times at a low rate into sound-on-sound",
         8000.0f,
         {{M::kMix, 1.0f},
          {M::kIndependentTimes, 1.0f},
          {M::kTimeLeft, 4.0f},
          {M::kTimeRight, 5.0f},
          {M::kRegenDb, -1.0f},
          {M::kSaturation, 0.8f}},
         {{M::kLoop, 1.0f}, {M::kTimeRight, 9.0f}},
         0x872c3845fefae349ull},
        {"heads a few samples apart at the lowest rate",
         1000.0f,
         {{M::kMix, 1.0f},
          {M::kIndependentTimes, 1.0f},
          {M::kTimeLeft, 4.0f},
          {M::kTimeRight, 13.0f},
          {M::kRegenDb, -1.0f},
          {M::kLfoRateHz, 7.0f},
          {M::kLfoDepth, 0.05f}},
         {{M::kTimeLeft, 30.0f}, {M::kLoop, 1.0f}},
         0xb147ff56ce62c8e5ull},
        {"synced, a new note value jumps",
         96000.0f,
         {{M::kMix, 0.5f},
          {M::kSync, 1.0f},
          {M::kIndependentTimes, 1.0f},
          {M::kTimeLeft, 0.125f},
          {M::kTimeRight, 0.0625f},
          {M::kTimeDoubling, 1.0f},
          {M::kRegenDb, -3.0f},
          {M::kLfoRateHz, 1.0f},
          {M::kLfoDepth, 0.1f}},
         {{M::kTimeLeft, 0.0625f}},
         0x16f6ee85be209bb5ull},
    };
    // Each case is checked at every length in kBlockLengths against its one digest.
    for (const BlockLengthCase& c : cases)
        expectDigestsAtEveryBlockLength<M>(c);
}

// Flanger cases run Meshtide in mode 0 with sweeps, inversion, the manual delay at both ends, and
// offsets, at rates from 22050 to 192000 Hz.
TEST(BlockLengths, FlangerSoundsAsFrameByFrame) {
    // Indexes: 0 mode, 1 depth, 2 rate Hz, 3 manual ms, 4 offset, 5 regen dB, 6 invert.
    const BlockLengthCase cases[] = {
        {"swept, then inverted and still",
         48000.0f,
         {{0, 0.0f}, {1, 0.6f}, {2, 0.3f}, {5, -10.0f}},
         {{6, 1.0f}, {1, 0.0f}},
         0x1384d3d5a51ce52aull},
        {"fast and offset, then slow",
         22050.0f,
         {{0, 0.0f}, {1, 1.0f}, {2, 5.0f}, {3, 2.0f}, {4, 0.5f}, {5, -3.0f}},
         {{2, 0.05f}},
         0x8d41c0590aea9717ull},
        {"shortest manual delay, then the longest",
         96000.0f,
         {{0, 0.0f}, {1, 0.2f}, {2, 1.0f}, {3, -5.0f}, {5, -40.0f}},
         {{3, 5.0f}, {4, 1.0f}},
         0xbee3e9a4a845b68eull},
        {"deep and fast at the highest rate with an offset, then without one",
         192000.0f,
         {{0, 0.0f}, {1, 1.0f}, {2, 8.0f}, {3, -1.0f}, {4, 0.3f}, {5, -2.0f}, {6, 1.0f}},
         {{4, 0.0f}, {2, 0.5f}},
         0x9c7dc1e822a33f02ull},
    };
    for (const BlockLengthCase& c : cases)
        expectDigestsAtEveryBlockLength<ovsp_Meshtide>(c);
}

// Chorus cases run Meshtide in mode 1 and switch between fluid and ensemble.
TEST(BlockLengths, ChorusSoundsAsFrameByFrame) {
    // Indexes: 0 mode, 7 depth, 8 rate Hz, 9 time ms, 10 regen dB, 11 mix, 12 ensemble. Times
    // from long, where every line reads behind a block's writes, to a few samples, where the
    // lines and taps read what the block itself wrote.
    const BlockLengthCase cases[] = {
        {"fluid, then the shortest time",
         48000.0f,
         {{0, 1.0f}, {7, 0.7f}, {8, 0.5f}, {9, 15.0f}, {10, -6.0f}, {11, 0.8f}},
         {{9, 0.1f}},
         0x72408d57cf4acf1dull},
        {"short fluid at a low rate, then the longest time and full feedback",
         22050.0f,
         {{0, 1.0f}, {7, 1.0f}, {8, 4.0f}, {9, 0.6f}, {10, -3.0f}, {11, 1.0f}},
         {{9, 40.0f}, {10, 0.0f}},
         0x32fe6500e949d202ull},
        {"ensemble, then half mix and a short time",
         44100.0f,
         {{0, 1.0f}, {12, 1.0f}, {7, 1.0f}, {8, 3.0f}, {9, 20.0f}, {10, -1.0f}, {11, 1.0f}},
         {{11, 0.3f}, {9, 0.4f}},
         0xc1796119134296daull},
        {"ensemble at the highest rate, then fluid and still",
         192000.0f,
         {{0, 1.0f}, {12, 1.0f}, {7, 0.4f}, {8, 0.2f}, {9, 40.0f}, {10, 0.0f}, {11, 0.7f}},
         {{12, 0.0f}, {7, 0.0f}},
         0x7d3815711acee823ull},
        {"fluid into ensemble with feedback, times near a block",
         96000.0f,
         {{0, 1.0f}, {7, 0.9f}, {8, 1.0f}, {9, 0.3f}, {10, -2.0f}, {11, 0.9f}},
         {{12, 1.0f}, {9, 0.25f}},
         0x983bcc6759c97cc3ull},
    };
    // Every chorus case reuses the same Meshtide check as the flanger, at every block length.
    for (const BlockLengthCase& c : cases)
        expectDigestsAtEveryBlockLength<ovsp_Meshtide>(c);
}

// Diffusor cases run Meshtide in mode 2, from one-sample stages at 1000 Hz to the longest swept
// time at 192 kHz.
TEST(BlockLengths, DiffusorSoundsAsFrameByFrame) {
    // Indexes: 0 mode, 13 depth, 14 rate Hz, 15 time, 16 diffusion, 17 mix, 18 low cut.
    const BlockLengthCase cases[] = {
        {"swept, then the low cut and a shorter time",
         48000.0f,
         {{0, 2.0f}, {13, 0.8f}, {14, 2.0f}, {15, 0.5f}, {16, 0.7f}, {17, 0.6f}},
         {{18, 1.0f}, {15, 0.1f}},
         0x5a3b9c73dcb16bd9ull},
        {"one-sample stages at the lowest rate, then dry and still",
         1000.0f,
         {{0, 2.0f}, {13, 1.0f}, {14, 5.0f}, {15, 0.0f}, {16, 1.0f}, {17, 1.0f}},
         {{17, 0.0f}, {13, 0.0f}},
         0x8d85cb98dab7ef93ull},
        {"short swept stages at a low rate, then the low cut",
         8000.0f,
         {{0, 2.0f}, {13, 1.0f}, {14, 3.0f}, {15, 0.1f}, {16, 0.9f}, {17, 0.8f}},
         {{18, 1.0f}, {15, 0.3f}},
         0x404de2af452b4cb9ull},
        {"longest time with the low cut, then it goes off",
         96000.0f,
         {{0, 2.0f}, {13, 0.3f}, {14, 0.2f}, {15, 1.0f}, {16, 1.0f}, {17, 0.5f}, {18, 1.0f}},
         {{18, 0.0f}, {16, 0.2f}},
         0x5eafd4c6918f7dceull},
        {"a moderate sweep at a low host rate, then denser, wetter and shallower",
         22050.0f,
         {{0, 2.0f}, {13, 0.6f}, {14, 1.0f}, {15, 0.3f}, {16, 0.5f}, {17, 0.4f}},
         {{16, 0.9f}, {17, 0.9f}, {13, 0.2f}},
         0x64aa6c0f01054494ull},
        {"deepest sweep of the longest time at the highest rate, the stages' memory wrapping",
         192000.0f,
         {{0, 2.0f}, {13, 1.0f}, {14, 4.0f}, {15, 1.0f}, {16, 0.8f}, {17, 0.7f}},
         {{15, 0.6f}, {18, 1.0f}},
         0x2050e29663bf1dd6ull},
        {"little diffusion at the highest rate, then still: the stages' ringing sinks below the "
         "normal range",
         192000.0f,
         {{0, 2.0f}, {13, 0.5f}, {14, 3.0f}, {15, 0.0116f}, {16, 0.1f}, {17, 1.0f}},
         {{13, 0.0f}},
         0xd257b3125dc7fbb1ull},
    };
    for (const BlockLengthCase& c : cases)
        expectDigestsAtEveryBlockLength<ovsp_Meshtide>(c);
}

// Frequency-shifter cases run Meshtide in mode 3, with sweeps in one direction or both.
TEST(BlockLengths, FreqShifterSoundsAsFrameByFrame) {
    // Indexes: 0 mode, 19 depth, 20 rate Hz, 21 amount, 22 regen, 23 wet, 24 both directions.
    const BlockLengthCase cases[] = {
        {"swept downwards in both directions, then steady upwards",
         48000.0f,
         {{0, 3.0f}, {19, 0.3f}, {20, 2.0f}, {21, 0.3f}, {22, 0.7f}, {23, 1.0f}, {24, 1.0f}},
         {{19, 0.0f}, {21, 0.8f}},
         0x6082caa7db6b64c0ull},
        {"swept through the dead zone at a low rate, then held at the top",
         22050.0f,
         {{0, 3.0f}, {19, 0.5f}, {20, 5.0f}, {21, 0.5f}, {22, 0.4f}, {23, 0.6f}},
         {{19, 0.4f}, {21, 1.0f}},
         0xb05ce5d523d21532ull},
        {"deepest sweep at the highest rate, then faster",
         192000.0f,
         {{0, 3.0f}, {19, 1.0f}, {20, 0.5f}, {21, 0.1f}, {22, 1.0f}, {23, 0.8f}},
         {{20, 8.0f}, {24, 1.0f}},
         0x0e52eb6cff6e30e9ull},
    };
    for (const BlockLengthCase& c : cases)
        expectDigestsAtEveryBlockLength<ovsp_Meshtide>(c);
}

// Phaser cases run Swirlane with both sections in series, each on its own input, or on one side,
// at six or twelve stages. Sections switch on or off half way.
TEST(BlockLengths, PhaserSoundsAsFrameByFrame) {
    // Indexes: 0-4 generators, 5-9 section A (on, twelve stages, depth, regen, from generator
    // 1), 10-16 section B (on, twelve stages, topology, depth, regen, source, direction), 17
    // fixed position.
    const BlockLengthCase cases[] = {
        {"both on the left input, twelve and six stages, then B goes off",
         48000.0f,
         {{17, 0.3f},
          {1, 1.0f},
          {0, 5.0f},
          {3, 4.0f},
          {4, 1.0f},
          {9, 1.0f},
          {5, 1.0f},
          {6, 1.0f},
          {7, 8.0f},
          {8, 6.0f},
          {10, 1.0f},
          {12, 0.0f},
          {13, 6.0f},
          {14, 3.0f},
          {15, 1.0f}},
         {{10, 0.0f}},
         0x4a2d9993aae37c66ull},
        {"each on its own input, B off until A turns to twelve stages",
         44100.0f,
         {{12, 2.0f},
          {5, 1.0f},
          {7, 10.0f},
          {8, 9.0f},
          {13, 5.0f},
          {15, 2.0f},
          {16, 1.0f},
          {17, 0.8f}},
         {{10, 1.0f}, {6, 1.0f}, {17, 0.1f}},
         0x55fb8ed46d081b7cull},
        {"B after A, then on the right input",
         22050.0f,
         {{12, 1.0f},
          {5, 1.0f},
          {10, 1.0f},
          {11, 1.0f},
          {7, 5.0f},
          {8, 4.0f},
          {13, 7.0f},
          {14, 8.0f},
          {0, 8.0f},
          {1, 1.0f},
          {2, 1.0f},
          {9, 1.0f}},
         {{12, 2.0f}},
         0x7d2cd3ad8317fe82ull},
        {"fast full sweeps at a low rate, then A off and B to twelve stages",
         8000.0f,
         {{12, 0.0f},
          {5, 1.0f},
          {10, 1.0f},
          {0, 10.0f},
          {1, 1.0f},
          {9, 1.0f},
          {7, 10.0f},
          {8, 10.0f},
          {13, 10.0f},
          {14, 10.0f}},
         {{5, 0.0f}, {11, 1.0f}},
         0x72190f0c88390504ull},
        {"twelve stages each at the highest rate, triangle sweeps, then B to six stages",
         192000.0f,
         {{12, 2.0f},
          {5, 1.0f},
          {6, 1.0f},
          {10, 1.0f},
          {11, 1.0f},
          {0, 9.0f},
          {1, 1.0f},
          {2, 1.0f},
          {3, 7.0f},
          {4, 1.0f},
          {9, 1.0f},
          {7, 9.0f},
          {8, 10.0f},
          {13, 7.0f},
          {14, 9.0f},
          {15, 1.0f}},
         {{11, 0.0f}, {8, 2.0f}, {3, 3.0f}},
         0xa53b0adf9dd8babcull},
        {"six against twelve on the left input at 96 kHz, then A to twelve and B reversed",
         96000.0f,
         {{12, 0.0f},
          {5, 1.0f},
          {10, 1.0f},
          {11, 1.0f},
          {0, 6.0f},
          {1, 1.0f},
          {9, 1.0f},
          {7, 7.0f},
          {8, 8.0f},
          {13, 10.0f},
          {14, 6.0f}},
         {{6, 1.0f}, {16, 1.0f}, {17, 0.9f}},
         0x40ee428efd77d6daull},
    };
    // Swirlane has no mode index, so its settings alone choose the topology of each case.
    for (const BlockLengthCase& c : cases)
        expectDigestsAtEveryBlockLength<ovsp_Swirlane>(c);
}

} // namespace
