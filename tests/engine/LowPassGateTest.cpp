#include "engine/LowPassGate.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace zorvalinth::dsp {
namespace {

TEST(LowPassGate, StaticGainFollowsTheCellResistance) {
    // cv 0: dark cell (10 megohm); cv 10: 40 mA, about 1450 ohm.
    EXPECT_NEAR(lpgStaticGain(0.0, 1e7), 5000.0 / (2e7 + 5000.0), 1e-12);
    const double lit = 3.464 / std::pow(0.04, 1.4) + 1136.212;
    EXPECT_NEAR(lit, 1450.0, 10.0);
    EXPECT_NEAR(lpgStaticGain(10.0, 1e7), 5000.0 / (2.0 * lit + 5000.0), 1e-12);
}

// Runs a gate with a constant control voltage over a 1 kHz sine and returns the output.
std::vector<float> run(LowPassGate& gate, float cv, int n, double rate = 48000.0) {
    std::vector<float> in(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        in[static_cast<std::size_t>(i)] =
            static_cast<float>(std::sin(2.0 * M_PI * 1000.0 * i / rate));
    std::vector<float> control(static_cast<std::size_t>(n), cv);
    std::vector<float> out(static_cast<std::size_t>(n));
    gate.processBlock(in.data(), control.data(), out.data(), n);
    return out;
}

float peakOf(const std::vector<float>& x, std::size_t from) {
    float m = 0.0f;
    for (std::size_t i = from; i < x.size(); ++i)
        m = std::max(m, std::fabs(x[i]));
    return m;
}

TEST(LowPassGate, DarkGateIsClosedAndLitGatePasses) {
    for (int type : {LpgConfig::kBoth, LpgConfig::kGate}) {
        LowPassGate gate;
        gate.prepare(48000.0);
        LpgConfig config;
        config.type = type;
        gate.configure(config);
        gate.reset();
        EXPECT_NEAR(gate.conductance(), 1e-7, 1e-12);
        EXPECT_LT(peakOf(run(gate, 0.0f, 4800), 2400), 0.01f) << type;
        EXPECT_GT(peakOf(run(gate, 10.0f, 9600), 4800), 0.3f) << type;
    }
}

TEST(LowPassGate, ReleaseDecaysWithoutDenormalsAndFasterWithShorterResponse) {
    auto tailLevel = [](double response) {
        LowPassGate gate;
        gate.prepare(48000.0);
        LpgConfig config;
        config.response = response;
        gate.configure(config);
        gate.reset();
        (void)run(gate, 10.0f, 9600);
        const auto tail = run(gate, 0.0f, 4800); // 100 ms after the control voltage drops
        for (float x : tail)
            EXPECT_TRUE(std::isfinite(x) && (x == 0.0f || std::fabs(x) > 1e-30f));
        return peakOf(tail, 4320);
    };
    EXPECT_LT(tailLevel(0.5), tailLevel(2.0));
}

// A gate keeps the decays' exp of its last settings; new settings must not reuse it. With no
// memory the decays' argument varies only with the settings, so a kept value would be taken.
TEST(LowPassGate, NewSettingsDecayAsAFreshGate) {
    for (double memory : {0.0, 0.5}) {
        LpgConfig before;
        before.memory = memory;
        LpgConfig after = before;
        after.response = 0.25;
        const auto phrase = [](LowPassGate& gate) {
            std::vector<float> out = run(gate, 10.0f, 4800);
            const std::vector<float> tail = run(gate, 0.0f, 4800);
            out.insert(out.end(), tail.begin(), tail.end());
            return out;
        };
        LowPassGate used;
        used.prepare(48000.0);
        used.configure(before);
        used.reset();
        (void)phrase(used);
        used.configure(after);
        used.reset();
        LowPassGate fresh;
        fresh.prepare(48000.0);
        fresh.configure(after);
        fresh.reset();
        const std::vector<float> heard = phrase(used);
        const std::vector<float> expected = phrase(fresh);
        ASSERT_EQ(heard.size(), expected.size());
        EXPECT_EQ(std::memcmp(heard.data(), expected.data(), heard.size() * sizeof(float)), 0)
            << "memory " << memory;
    }
}

} // namespace
} // namespace zorvalinth::dsp
