/*
 * Checks the DC blocker in three ways. A constant 0.5 input is driven to zero within one second at
 * 44.1 kHz. Its gain at 5, 20 and 1000 Hz matches the one-pole, one-zero response. Finally, reset
 * and setSampleRate leave its stored previous input and output untouched.
 */
#include "platform/ovsp/ovsp_filter_dc_blocker.h"
#include "signal_probe.h"

#include <gtest/gtest.h>

#include <complex>
#include <numbers>

namespace {

TEST(DcBlocker, RemovesOffsetAndFollowsOnePoleResponse) {
    ovsp_filter_dc_blocker blocker;
    float y = 0.0f;
    for (int n = 0; n < 44100; ++n)
        y = blocker.process(0.5f);
    EXPECT_NEAR(y, 0.0f, 1e-6f);

    // H(z) = (1 - z^-1) / (1 - 0.995 z^-1)
    for (double f : {5.0, 20.0, 1000.0}) {
        // A fresh filter for each frequency keeps the previous tone's state out of the
        // measurement.
        ovsp_filter_dc_blocker fresh;
        const std::complex<double> z1 = std::polar(1.0, -2.0 * std::numbers::pi * f / 44100.0);
        const double expected = std::abs((1.0 - z1) / (1.0 - 0.995 * z1));
        const double measured =
            probe::sineGain([&](float x) { return fresh.process(x); }, f, 44100.0, 0.5, 2.0);
        EXPECT_NEAR(measured, expected, 2e-3) << f << " Hz";
    }
}

TEST(DcBlocker, StateSurvivesResetAndRateChange) {
    ovsp_filter_dc_blocker blocker;
    blocker.process(1.0f);
    blocker.process(1.0f);
    const float x1 = blocker.x1;
    const float y1 = blocker.y1;
    blocker.reset();
    blocker.setSampleRate(96000);
    EXPECT_EQ(blocker.x1, x1);
    EXPECT_EQ(blocker.y1, y1);
}

} // namespace
