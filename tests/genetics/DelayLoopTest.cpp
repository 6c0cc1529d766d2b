// The guard's cap on the delay's regen against the delay itself: a child that breeding pushed to
// the top of the regen is repaired, and the real processor, run at the repaired regen with every
// row at its peak, the wow at its deepest and fastest and the widest band, lets its echoes die
// away at least 4 dB a pass. Under the former cap (-3 dB whatever the loop) they held.

#include "core/ParameterRig.h"
#include "genetics/EffectLoops.h"
#include "genetics/GenomeBridge.h"
#include "genetics/Guards.h"
#include "platform/ovsp/ovsp_Murkline.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace zorvalinth::genetics;
using namespace zorvalinth::genetics::detail;

constexpr double kRate = 48000.0;
constexpr double kTimeMs = 200.0;
constexpr double kLongestPassSeconds = (kTimeMs + 50.0) / 1000.0; // with the wow at its deepest

// The delay's output level, fully wet as the effect chain runs it, over two half seconds after a
// quiet burst of noise: its first echoes, from 0.25 s, and its echoes from 3.5 s on.
struct EchoLevels {
    double firstDb, lastDb;
};
constexpr double kFirstEchoes = 0.25;
constexpr double kLastEchoes = 3.5;
constexpr double kStretch = 0.5;

EchoLevels echoLevels(double regenDb, double saturation) {
    ovsp_Murkline delay;
    delay.setSampleRate(static_cast<float>(kRate));
    const std::pair<int, float> settings[] = {{ovsp_Murkline::kMix, 1.0f},
                                              {ovsp_Murkline::kTimeDoubling, 0.0f},
                                              {ovsp_Murkline::kPingPong, 0.0f},
                                              {ovsp_Murkline::kReverse, 0.0f},
                                              {ovsp_Murkline::kIndependentTimes, 1.0f},
                                              {ovsp_Murkline::kTimeLeft, float(kTimeMs)},
                                              {ovsp_Murkline::kTimeRight, float(kTimeMs)},
                                              {ovsp_Murkline::kRegenDb, float(regenDb)},
                                              {ovsp_Murkline::kSaturation, float(saturation)},
                                              {ovsp_Murkline::kLoCutHz, 100.0f},
                                              {ovsp_Murkline::kHiCutHz, 8000.0f},
                                              {ovsp_Murkline::kLfoRateHz, 5.0f},
                                              {ovsp_Murkline::kLfoDepth, 1.0f}};
    for (const auto& [index, value] : settings)
        delay.setParameter(index, value);
    delay.reset();

    constexpr int kBlock = 256;
    const auto frameAt = [](double seconds) { return static_cast<int>(seconds * kRate); };
    unsigned noise = 12345;
    double first = 0.0, last = 0.0;
    std::vector<float> inL(kBlock), inR(kBlock), outL(kBlock), outR(kBlock);
    for (int at = 0; at < frameAt(kLastEchoes + kStretch); at += kBlock) {
        for (int i = 0; i < kBlock; ++i) {
            noise = noise * 1664525u + 1013904223u;
            // -40 dBFS: well inside the saturator's limit and the shaper's straight part, where
            // the loop passes an echo at its highest gain.
            const float x =
                at + i < frameAt(0.05) ? 0.01f * (float(noise >> 8) / 8388608.0f - 1.0f) : 0.0f;
            inL[size_t(i)] = inR[size_t(i)] = x;
        }
        delay.processStereo(inL.data(), inR.data(), outL.data(), outR.data(), kBlock);
        for (int i = 0; i < kBlock; ++i) {
            const double e = double(outL[size_t(i)]) * outL[size_t(i)];
            const int frame = at + i;
            if (frame >= frameAt(kFirstEchoes) && frame < frameAt(kFirstEchoes + kStretch))
                first += e;
            if (frame >= frameAt(kLastEchoes)) last += e;
        }
    }
    const auto db = [](double energy) { return 10.0 * std::log10(std::max(energy, 1e-300)); };
    return {db(first), db(last)};
}

struct LoopCase {
    std::string name;
    double saturation; // percent
    std::vector<zorvalinth::ModRouting> rows;
};

TEST(DelayRegenCap, TheRealDelayAtTheCappedRegenLetsItsEchoesDieAway) {
    const LoopCase cases[] = {
        {"no saturation", 0.0, {}},
        {"saturation in the saturator's dip", 20.0, {}},
        {"saturation where the saturator drives hardest", 97.0, {}},
        {"full saturation", 100.0, {}},
        {"an LFO swinging the saturation from 30 to 90 %", 60.0, {{3, 5043, 0.3}}},
        {"velocity raising the regen up to 6 dB", 0.0, {{5, 5040, 0.2}}},
    };
    zorvalinth::ParameterRig rig;
    const Context context{&rig, {true, true, true, true, true, true, true, true}};
    for (const LoopCase& c : cases) {
        SCOPED_TRACE(c.name);
        Genome parent = captureGenome(rig);
        parent.set(5032, 0); // the delay on
        parent.set(5040, -20);
        parent.set(5043, c.saturation);
        parent.routings = c.rows;
        Genome child = parent;
        child.set(5040, 0); // as high as a move can take it
        GuardContext gc{child, parent, parent, context, scalesFor(1)};
        guardEffects(gc);
        ASSERT_LT(child.get(5040, 0.0), 0.0);

        // The delay run where the rows can take it: the regen at the rows' peak, the saturation
        // at points across their swing.
        double regenDb = child.get(5040, 0.0);
        double low = c.saturation, high = c.saturation;
        for (const zorvalinth::ModRouting& row : c.rows) {
            if (row.targetId == 5040) regenDb = std::min(regenDb + 30.0 * row.depth, 0.0);
            if (row.targetId == 5043) {
                low = std::max(c.saturation - 100.0 * row.depth, 0.0);
                high = std::min(c.saturation + 100.0 * row.depth, 100.0);
            }
        }
        constexpr int kPoints = 6;
        for (int k = 0; k <= kPoints; ++k) {
            const double saturation = low + (high - low) * k / kPoints;
            const EchoLevels levels = echoLevels(regenDb, saturation / 100.0);
            // At least 4 dB down every pass, and a pass takes at most 250 ms.
            const double passes = (kLastEchoes - kFirstEchoes) / kLongestPassSeconds;
            EXPECT_LT(levels.lastDb - levels.firstDb, kBredLoopDb * passes)
                << "regen " << regenDb << " dB, saturation " << saturation << " %";
        }
    }
}

} // namespace
