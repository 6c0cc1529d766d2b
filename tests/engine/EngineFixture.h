#pragma once

#include "engine/FmNetwork.h"
#include "engine/VoiceEngine.h"

#include <cmath>
#include <memory>
#include <vector>

namespace zorvalinth::dsp::test {

// A prepared engine with a plain patch (one audible sine operator unless a test changes it),
// rendering in the plug-in's 16-frame sub-blocks.
struct EngineFixture {
    static constexpr int kSubBlock = 16;

    explicit EngineFixture(int factor = 1, double rate = 48000.0) {
        engine = std::make_unique<VoiceEngine>();
        engine->prepare(rate, kSubBlock, factor);
        VoiceParams& p = engine->params;
        p.routingWord = algorithmRouting(0);
        p.opAmplitude[0] = 1.0f;
        p.opLevel[0] = 1.0f;
        p.master = 1.0f;
    }

    // Plays keys first .. first + count - 1 at full velocity.
    void holdKeys(int first, int count) {
        for (int key = first; key < first + count; ++key)
            engine->noteOn(-1, 0, 0, key, 1.0);
    }

    // Renders frames (a multiple of 16 is not required) and appends them to left/right.
    void render(int frames) {
        float l[kSubBlock];
        float r[kSubBlock];
        for (int done = 0; done < frames; done += kSubBlock) {
            const int n = std::min(kSubBlock, frames - done);
            engine->render(l, r, n);
            left.insert(left.end(), l, l + n);
            right.insert(right.end(), r, r + n);
            for (int i = 0; i < engine->noteEndCount; ++i)
                ended.push_back(engine->noteEnds[static_cast<std::size_t>(i)]);
            engine->noteEndCount = 0;
        }
    }

    [[nodiscard]] std::vector<int> endedKeys() const {
        std::vector<int> keys;
        for (const NoteEnd& e : ended)
            keys.push_back(e.key);
        return keys;
    }

    std::unique_ptr<VoiceEngine> engine;
    std::vector<float> left;
    std::vector<float> right;
    std::vector<NoteEnd> ended;
};

// Frequency from the mean spacing of rising zero crossings between from and to.
inline double zeroCrossingHz(const std::vector<float>& x, std::size_t from, std::size_t to,
                             double rate) {
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (x[i - 1] < 0.0f && x[i] >= 0.0f) {
            const double t = (i - 1) + x[i - 1] / (x[i - 1] - x[i]);
            if (first < 0.0)
                first = t;
            else
                ++crossings;
            last = t;
        }
    }
    return crossings > 0 ? rate * crossings / (last - first) : 0.0;
}

inline float peak(const std::vector<float>& x, std::size_t from, std::size_t to) {
    float m = 0.0f;
    for (std::size_t i = from; i < to && i < x.size(); ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

} // namespace zorvalinth::dsp::test
