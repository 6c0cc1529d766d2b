#include "engine/Voice.h"
#include "engine/VoiceEngine.h"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <memory>
#include <vector>

namespace zorvalinth::dsp {
namespace {

constexpr int kMostVoices = 8;

// Voice settings that differ in what pairing depends on: the edges and which operators are
// heard, the warps' shapes (each of the three, and a mix), and operator 4's feedback.
struct Kind {
    int algorithm;
    float warps[4];
    float regen;
};
constexpr Kind kKinds[] = {
    {9, {0.5f, -0.5f, 0.0f, 0.3f}, 0.4f},  // a chain whose operator 4 feeds back
    {6, {0.0f, 0.0f, 0.0f, 0.0f}, 0.0f},   // plain sines
    {0, {-0.7f, 0.6f, 0.0f, -0.2f}, 0.0f}, // every operator a carrier
    {6, {0.4f, 0.4f, -0.2f, 0.0f}, 0.0f},  // the edges of the second, other shapes
};

VoiceParams paramsOf(const Kind& kind, double rate) {
    VoiceParams p;
    p.routingWord = algorithmRouting(kind.algorithm);
    p.phaseScale = 4294967296.0 / rate;
    for (int i = 0; i < 4; ++i) {
        p.opAmplitude[i] = p.opLevel[i] = 0.7f;
        p.opWarp[i] = p.opWarpSmoothed[i] = kind.warps[i];
    }
    p.xmod = 0.6f;
    p.regen = kind.regen;
    p.subLevel = 0.3f; // clocked by operator 1 from each stretch's start
    p.env1.attack = 0.002f;
    p.env1.release = 0.003f; // ends within a sub-block
    return p;
}

// Voices whose Waiting blocks leave their operators to runOperatorsTogether, as the engine's do,
// and copies of them that run their own at once; each sub-block goes through the engine's
// steps after the voices' blocks.
class OperatorPairs {
public:
    OperatorPairs(double rate, int n, int count) : n_(n), count_(count) {
        for (int k = 0; k < static_cast<int>(std::size(kKinds)); ++k)
            params_[k] = paramsOf(kKinds[k], rate);
        for (int v = 0; v < count; ++v)
            for (const bool wait : {true, false}) {
                Voice& voice = wait ? paired_[v] : alone_[v];
                voice.prepare(params_[v % std::size(kKinds)], rate, n, rate / 16.0, v);
                voice.operatorsWait = wait;
                NoteEnd note;
                note.key = static_cast<std::int16_t>(40 + 5 * v);
                voice.startNote(note, 40.0 + 5.0 * v, 0.5f + 0.06f * static_cast<float>(v),
                                static_cast<std::uint64_t>(v + 1));
            }
    }

    // Applies f to both copies of voice v.
    template <class F> void both(int v, F f) {
        f(paired_[v]);
        f(alone_[v]);
    }

    // One sub-block of both sets; false, with a failure, where they part.
    bool render(int block) {
        std::vector<Voice::BlockState> states[2];
        for (const bool wait : {true, false}) {
            std::array<Voice, kMostVoices>& set = wait ? paired_ : alone_;
            Voice* waiting[kMostVoices];
            int waitingCount = 0;
            float mix[2][VoiceBlock::kMaxSamples] = {};
            for (int v = 0; v < count_; ++v) {
                Voice& voice = set[v];
                if (!voice.sounding()) {
                    states[wait].push_back(Voice::BlockState::Mixed);
                    continue;
                }
                states[wait].push_back(voice.renderBlock(mix[0], mix[1], n_, block % 2 == 0));
                if (states[wait].back() == Voice::BlockState::Waiting)
                    waiting[waitingCount++] = &voice;
            }
            VoiceEngine::finishWaiting(waiting, waitingCount, n_);
        }
        for (int v = 0; v < count_; ++v) {
            EXPECT_EQ(states[0][v], states[1][v]) << "voice " << v;
            const VoiceBlock& a = paired_[v].block;
            const VoiceBlock& b = alone_[v].block;
            EXPECT_EQ(a.length, b.length) << "voice " << v;
            for (int s = 0; s < b.length; ++s)
                if (std::bit_cast<std::uint32_t>(a.left[s]) !=
                        std::bit_cast<std::uint32_t>(b.left[s]) ||
                    std::bit_cast<std::uint32_t>(a.right[s]) !=
                        std::bit_cast<std::uint32_t>(b.right[s])) {
                    ADD_FAILURE() << "voice " << v << " sample " << s;
                    return false;
                }
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(paired_[v].ops[i].phase, alone_[v].ops[i].phase);
        }
        return !testing::Test::HasFailure();
    }

private:
    int n_;
    int count_;
    VoiceParams params_[std::size(kKinds)];
    std::array<Voice, kMostVoices> paired_;
    std::array<Voice, kMostVoices> alone_;
};

// Voices side by side give the bits of voices alone: at every rate and sub-block length (one
// stretch or two at 8x), however many voices (an odd one left over), while notes are stolen and
// start mid-block and envelopes end mid-block, which split a voice's block into stretches of
// other lengths than its neighbour's.
TEST(VoiceOperatorPairs, VoicesSideBySideGiveTheBitsOfVoicesAlone) {
    struct Case {
        double rate;
        int n;
    };
    constexpr Case kCases[] = {{48000.0, 16}, {22050.0, 7},   {44100.0, 1},
                               {96000.0, 32}, {192000.0, 16}, {384000.0, 128}};
    for (const Case c : kCases)
        for (const int count : {1, 2, 3, 5, 8}) {
            SCOPED_TRACE(testing::Message()
                         << c.rate << " Hz, " << c.n << " samples, " << count << " voices");
            auto voices = std::make_unique<OperatorPairs>(c.rate, c.n, count);
            for (int block = 0; block < 240; ++block) {
                for (int v = 0; v < count; ++v) {
                    if (block == 60 + 3 * v && v % 3 == 1)
                        voices->both(v, [&](Voice& voice) {
                            voice.setPending(NoteEnd{}, 52.0 + v, 0.9f, 100 + v);
                        });
                    if (block == 120 + 2 * v && v % 3 != 1)
                        voices->both(v, [](Voice& voice) { voice.release(); });
                }
                ASSERT_TRUE(voices->render(block)) << "block " << block;
            }
        }
}

} // namespace
} // namespace zorvalinth::dsp
